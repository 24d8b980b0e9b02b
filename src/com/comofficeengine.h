#pragma once

#include "com/comerror.h"
#include "common/result.h"
#include "office/office.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace kvitor {

// Word and Excel through COM automation: each call starts a new instance as a local
// server. Needs a ComApartment on the calling thread.
class ComOfficeEngine final : public OfficeEngine {
public:
    Result<std::unique_ptr<WordProcessor>> createWordProcessor() override;
    Result<std::unique_ptr<Spreadsheet>> createSpreadsheet() override;
};

// The engine the Windows program prints with: Word or Excel where registered, else
// builtIn, which prints through LibreOffice or the program's own renderer
// (ChoosingOfficeEngine). builtIn must outlive the result.
std::unique_ptr<OfficeEngine> makeWindowsOfficeEngine(OfficeEngine& builtIn);

// The failure of a COM layer call as the user reads it.
Error toError(const com::ComError& error);
Status toStatus(const com::ComStatus& status);
// A path as Windows applications want it: absolute, with backslashes.
std::wstring windowsPath(const QString& path);

// Millimetres as the Office object models measure: points, 72 to the inch.
double pointsOf(double millimetres);

// Writes the picture's PNG into a new private temporary folder for an application to
// read, runs `insert` with the file's Windows path and removes the folder again.
Result<PictureOutcome>
withPictureFile(const Picture& picture,
                const std::function<com::ComResult<bool>(const std::wstring& path)>& insert);

} // namespace kvitor
