/*
 * Connects the COM wrappers to the engine interfaces used by the rest of the program. The create
 * methods start an application, translate a failure into the common Error and otherwise wrap the
 * application in its adapter; makeWindowsOfficeEngine() combines this engine with the built-in one
 * behind a chooser.
 */
#include "printing/com/comofficeengine.h"

#include "printing/com/comapplication.h"
#include "printing/com/comspreadsheet.h"
#include "printing/com/comwordprocessor.h"
#include "printing/com/enginechoice.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace kvitor {

// Only the message crosses over; `kind` and `code` are dropped, so whatever the user needs must
// already be in the text.
Error toError(const com::ComError& error) {
    return Error{QString::fromStdWString(error.message)};
}

Status toStatus(const com::ComStatus& status) {
    if (!status)
        return toError(status.error());
    return {};
}

// Resolves against this process's current folder, as Office has its own: with C:/app current,
// "forms/a.xlsx" becomes C:\app\forms\a.xlsx.
std::wstring windowsPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
}

Result<std::unique_ptr<WordProcessor>> ComOfficeEngine::createWordProcessor() {
    com::ComResult<com::WordApplication> word = com::WordApplication::start();
    if (!word)
        return toError(word.error());
    return std::unique_ptr<WordProcessor>(
        std::make_unique<ComWordProcessor>(std::move(word).value()));
}

Result<std::unique_ptr<Spreadsheet>> ComOfficeEngine::createSpreadsheet() {
    com::ComResult<com::ExcelApplication> excel = com::ExcelApplication::start();
    if (!excel)
        return toError(excel.error());
    return std::unique_ptr<Spreadsheet>(std::make_unique<ComSpreadsheet>(std::move(excel).value()));
}

std::unique_ptr<OfficeEngine> makeWindowsOfficeEngine(OfficeEngine& builtIn,
                                                      std::function<bool()> libreOfficeFound) {
    // The probe owns its copy of the callback, so it can run after this function returns.
    auto probe = [found = std::move(libreOfficeFound)] {
        OfficeAvailability available;
        available.word = com::isRegistered(L"Word.Application");
        available.excel = com::isRegistered(L"Excel.Application");
        // An empty callback counts as not found; calling it would throw.
        available.libreOffice = found && found();
        return available;
    };
    return std::make_unique<ChoosingOfficeEngine>(std::move(probe),
                                                  std::make_unique<ComOfficeEngine>(), builtIn);
}

} // namespace kvitor
