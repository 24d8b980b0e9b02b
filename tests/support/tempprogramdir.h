#pragma once

#include "common/programdir.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kvitor::test {

// A fresh, empty program directory for one test, removed afterwards.
class TempProgramDir {
public:
    TempProgramDir();

    ProgramDir dir() const { return ProgramDir(m_dir.path()); }
    QString path(const QString& fileName) const { return m_dir.filePath(fileName); }

    // Writes the bytes as the named file, replacing it.
    void write(const QString& fileName, const QByteArray& bytes) const;
    // Writes Windows-1251 lines, each ended by CR LF.
    void writeLines(const QString& fileName, const QStringList& lines) const;
    // The file's bytes; empty when it does not exist.
    QByteArray read(const QString& fileName) const;
    bool exists(const QString& fileName) const;

private:
    QTemporaryDir m_dir;
};

} // namespace kvitor::test
