#pragma once

#include <QString>
#include <QStringView>

namespace kvitor {

// The directory that holds the program's data files and templates: the directory of
// the executable in the running program, a temporary directory in tests. Every
// file name the program uses is joined to it here and nowhere else.
class ProgramDir {
public:
    explicit ProgramDir(QString path);

    // The directory of the running executable.
    static ProgramDir ofApplication();

    const QString& path() const { return m_path; }

    // The full path of a file that lies directly in the program directory.
    QString filePath(QStringView fileName) const;

    // Whether the named file exists in the program directory (the shell's
    // PathFileExists on Windows; a file-system query everywhere).
    bool fileExists(QStringView fileName) const;

private:
    QString m_path;
};

} // namespace kvitor
