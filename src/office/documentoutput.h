#pragma once

#include "common/result.h"

#include <QString>

namespace kvitor {

// Where a filled copy goes once the built-in engine has written it: to the printer or
// onto the screen. On Linux, LibreOffice does both; tests use a fake.
class DocumentOutput {
public:
    virtual ~DocumentOutput();

    // Prints the file on the default printer and returns once the job has been handed
    // to the printing system.
    virtual Status print(const QString& path) = 0;
    // Opens the file in a window for the user and returns at once; the program keeps
    // no link to that window.
    virtual Status show(const QString& path) = 0;
    // Converts a template in an older binary format (.doc or .xls content) into an
    // OOXML copy (.docx or .xlsx, as `extension` says) inside outDir; gives its path.
    virtual Result<QString> convert(const QString& path, const QString& outDir,
                                    const QString& extension) = 0;
};

} // namespace kvitor
