/*
 * Fixture files are handled as raw bytes in a temporary directory; text lines are encoded first
 * and then take the same write path.
 */
#include "tempprogramdir.h"

#include "records/cp1251.h"

#include <QFile>
#include <QFileInfo>

namespace kvitor::test {

TempProgramDir::TempProgramDir() {
    m_dir.setAutoRemove(true);
}

void TempProgramDir::write(const QString& fileName, const QByteArray& bytes) const {
    QFile file(path(fileName));
    // A short write counts as a failure too, and qFatal ends the whole test program.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write test fixture %s", qPrintable(fileName));
}

void TempProgramDir::writeLines(const QString& fileName, const QStringList& lines) const {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1251::encode(line) + QByteArrayLiteral("\r\n");
    write(fileName, bytes);
}

QByteArray TempProgramDir::read(const QString& fileName) const {
    QFile file(path(fileName));
    // A file that can't be opened looks like an empty one here; exists() tells a missing file
    // apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TempProgramDir::exists(const QString& fileName) const {
    return QFileInfo::exists(path(fileName));
}

} // namespace kvitor::test
