/*
 * Turns two environment variables into the folders the tests work with; one helper reads both and
 * ends the process when a variable is unset or empty, so callers never get an empty path.
 */
#include "testfolders.h"

#include <QDir>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace kvitor::test {

namespace {

QString folderFrom(const char* variable) {
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty()) {
        std::fprintf(
            stderr,
            "%s is not set: run the tests through ctest, or set it as CTest does "
            "(KVITOR_SOURCE_DIR: the repository, KVITOR_PROGRAM_DIR: build/<preset>/bin)\n",
            variable);
        // This ends the whole test program, not only the running test.
        std::exit(2);
    }
    return value;
}

} // namespace

QString sourceDir() {
    return folderFrom("KVITOR_SOURCE_DIR");
}

QString programDir() {
    return folderFrom("KVITOR_PROGRAM_DIR");
}

QString templatePath(const QString& name) {
    return QDir(sourceDir()).filePath(QStringLiteral("templates/") + name);
}

} // namespace kvitor::test
