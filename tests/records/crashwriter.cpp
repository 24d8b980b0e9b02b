// Writes record files without end until it is killed, for the crash tests:
//   records_crash_writer rewrite PATH A B     rewrites PATH with rewriteAll(), taking the
//                                             lines of the files A and B by turns
//   records_crash_writer overwrite PATH A B   the same by writing PATH in place, the way
//                                             that tears: it shows that the test would see it
//   records_crash_writer append PATH FIRST    appends the lines FIRST, FIRST + 1, ...
//   records_crash_writer appendlong PATH FIRST  the same with lines longer than two pages
//   records_crash_writer appendsplit PATH FIRST the long lines, each in two writes, the way
//                                             that cuts lines: it shows that the test sees it
// Sends one byte on its standard output when it starts writing; exits with 2 when a
// write fails and with 1 on wrong arguments.

#include "crashfixture.h"
#include "records/cp1251.h"
#include "records/recordfile.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>

using namespace kvitor;

namespace {

bool sayReady() {
    const char ready = 'r';
    return write(STDOUT_FILENO, &ready, 1) == 1;
}

int rewriteByTurns(const QString& path, const QString& fileA, const QString& fileB, bool inPlace) {
    const Result<FileLines> a = readAll(fileA);
    const Result<FileLines> b = readAll(fileB);
    if (!a.ok() || !b.ok() || !a->exists || !b->exists)
        return 1;
    const QStringList contents[] = {a->lines, b->lines};
    const QByteArray bytes[] = {serializeLines(a->lines).value(), serializeLines(b->lines).value()};
    if (!sayReady())
        return 1;
    for (int round = 1;; ++round) {
        if (inPlace) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(bytes[round % 2]) != bytes[round % 2].size())
                return 2;
        } else if (!rewriteAll(path, contents[round % 2]).ok()) {
            return 2;
        }
    }
}

int appendFrom(const QString& path, int first, QString (*lineAt)(int)) {
    if (!sayReady())
        return 1;
    // Bounded, so that a writer nobody kills ends by itself.
    for (int index = first; index < first + 1000000; ++index) {
        if (!appendLine(path, lineAt(index)).ok())
            return 2;
    }
    return 0;
}

} // namespace

int appendInTwoWrites(const QString& path, int first) {
    if (!sayReady())
        return 1;
    for (int index = first; index < first + 1000000; ++index) {
        const QByteArray bytes = cp1251::encode(test::crash::appendedLongLine(index)) + "\r\n";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
            file.write(bytes.first(bytes.size() / 2)) != bytes.size() / 2 ||
            file.write(bytes.sliced(bytes.size() / 2)) != bytes.size() - bytes.size() / 2)
            return 2;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 4)
        return 1;
    const std::string_view mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (mode == "append")
        return appendFrom(path, std::atoi(argv[3]), test::crash::appendedLine);
    if (mode == "appendsplit")
        return appendInTwoWrites(path, std::atoi(argv[3]));
    if (mode == "appendlong")
        return appendFrom(path, std::atoi(argv[3]), test::crash::appendedLongLine);
    if (argc < 5 || (mode != "rewrite" && mode != "overwrite"))
        return 1;
    return rewriteByTurns(path, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                          mode == "overwrite");
}
