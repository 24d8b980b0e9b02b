#include "zbar.h"

#include <QProcess>
#include <QStandardPaths>

namespace kvitor::test {

using namespace Qt::Literals::StringLiterals;

bool zbarInstalled() {
    return !QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty();
}

Result<QList<QByteArray>> decodeQrCodes(const QString& imagePath) {
    QProcess zbar;
    // The symbol's bytes as they are: --raw alone still guesses a character set and
    // converts from it; binary mode keeps the bytes, one symbol per line.
    zbar.start(u"zbarimg"_s, {u"--raw"_s, u"-q"_s, u"--nodbus"_s, u"-Sqrcode.binary"_s, imagePath});
    if (!zbar.waitForFinished(60000))
        return Error{u"zbarimg did not finish: "_s + zbar.errorString()};
    // zbarimg exits with 4 when the image holds no symbol.
    if (zbar.exitStatus() != QProcess::NormalExit || (zbar.exitCode() != 0 && zbar.exitCode() != 4))
        return Error{u"zbarimg failed: "_s + QString::fromLocal8Bit(zbar.readAllStandardError())};
    QList<QByteArray> codes;
    for (const QByteArray& line : zbar.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            codes.append(line);
    }
    return codes;
}

} // namespace kvitor::test
