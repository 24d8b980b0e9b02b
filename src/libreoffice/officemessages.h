#pragma once

#include "common/result.h"

#include <QProcessEnvironment>
#include <QString>

#include <chrono>

namespace kvitor {

// What the user is told when LibreOffice fails, in Russian words only; LibreOffice's own
// English text (its "Error:" line, an exception's message naming its source file) goes to
// the log. `goal` says what failed, as in "не удалось <goal>".

// LibreOffice did not open the file: type detection failed, the load failed.
Error cannotOpenMessage(const QString& path, const QString& goal);
// LibreOffice ran past its time limit and was ended.
Error timedOutMessage(std::chrono::milliseconds limit, const QString& goal);

// A file's path as the URL LibreOffice is handed: percent-encoded UTF-8, so that it does not
// depend on the locale.
QString officeUrl(const QString& path);

// The environment LibreOffice runs in. LibreOffice turns file URLs into paths in the
// character set of its locale; where that locale is not installed (LANG=ru_RU.UTF-8 with
// only C.UTF-8 generated) it falls back to ASCII and no path with a Cyrillic letter opens.
// Where the locale that sets the character type is missing or not UTF-8, the office gets
// LC_CTYPE=C.UTF-8 (LC_ALL, which would override it, becomes LANG); the other parts of the
// locale stay. Unchanged on Windows.
QProcessEnvironment officeEnvironment(QProcessEnvironment environment);

} // namespace kvitor
