// Writes record files without end until it is killed, for the crash tests:
//   records_crash_writer rewrite PATH A B     rewrites PATH with rewriteAll(), taking the
//                                             lines of the files A and B by turns
//   records_crash_writer overwrite PATH A B   the same by writing PATH in place, the way
//                                             that tears: it shows that the test would see it
//   records_crash_writer append PATH FIRST    appends the lines FIRST, FIRST + 1, ...
// Sends one byte on its standard output when it starts writing; exits with 2 when a
// write fails and with 1 on wrong arguments.

#include "crashfixture.h"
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

int appendFrom(const QString& path, int first) {
    if (!sayReady())
        return 1;
    // Bounded, so that a writer nobody kills ends by itself.
    for (int index = first; index < first + 1000000; ++index) {
        if (!appendLine(path, test::crash::appendedLine(index)).ok())
            return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return 1;
    const std::string_view mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (mode == "append")
        return appendFrom(path, std::atoi(argv[3]));
    if (argc < 5 || (mode != "rewrite" && mode != "overwrite"))
        return 1;
    return rewriteByTurns(path, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                          mode == "overwrite");
}
