#pragma once

#include <QString>

namespace kvitor::test {

// The repository's folder (KVITOR_SOURCE_DIR) and the folder the program and the tests are
// built into (KVITOR_PROGRAM_DIR), as CTest sets them. When a variable is not set, as when a
// test program is run by hand, the test ends with one line that names it and what to do.
QString sourceDir();
QString programDir();

// A file of the repository's templates folder.
QString templatePath(const QString& name);

} // namespace kvitor::test
