/*
 * Joins file names to one cleaned directory path.
 */
#include "common/programdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kvitor {

ProgramDir::ProgramDir(QString path)
    : m_path(QDir::cleanPath(std::move(path))) {}

ProgramDir ProgramDir::ofApplication() {
    // Needs an existing QCoreApplication object; without one Qt returns an empty path and the
    // program directory would be lost.
    return ProgramDir(QCoreApplication::applicationDirPath());
}

QString ProgramDir::filePath(QStringView fileName) const {
    return QString(m_path).append(u'/').append(fileName);
}

bool ProgramDir::fileExists(QStringView fileName) const {
    return QFileInfo::exists(filePath(fileName));
}

} // namespace kvitor
