#pragma once

#include <QString>

namespace kvitor {

// The systems the program runs on, as far as what to install differs.
enum class Platform {
    Windows,
    Linux, // Debian and its derivatives: packages installed with apt
    Other
};

// The system this build runs on.
Platform currentPlatform();

// What to do to get LibreOffice for printing and preview, one sentence or two for the end
// of a message: the packages and the command on Linux, the program itself elsewhere.
QString libreOfficeInstallAdvice(Platform platform = currentPlatform());

// Why nothing can be printed when the system has no default printer, and how to set one up
// (CUPS's settings, or Windows' own).
QString noDefaultPrinterMessage(Platform platform = currentPlatform());

} // namespace kvitor
