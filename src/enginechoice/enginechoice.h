#pragma once

#include "common/platform.h"
#include "office/office.h"

#include <QString>

#include <functional>
#include <memory>

namespace kvitor {

// What is installed, as far as printing is concerned.
struct OfficeAvailability {
    bool word = false;        // "Word.Application" is registered
    bool excel = false;       // "Excel.Application" is registered
    bool libreOffice = false; // LibreOffice is there to print and show the built-in engine's copy
};

// Why "Печать" cannot print: neither Word nor LibreOffice is installed; where there is no
// Word to install (any platform but Windows), that LibreOffice is missing and what to
// install.
QString noWordProcessorMessage(Platform platform = currentPlatform());
// Why the older form's buttons cannot print: neither Excel nor LibreOffice.
QString noSpreadsheetMessage(Platform platform = currentPlatform());

// The engine that the print operations are given: each time an application is asked
// for, it looks at what is installed (probe) and hands the request to the COM engine
// where that application is installed, otherwise to the built-in engine if LibreOffice
// can print its copy, otherwise fails with the message above. `com` may be null (no COM
// on this platform): Word and Excel then count as missing whatever the probe says.
class ChoosingOfficeEngine final : public OfficeEngine {
public:
    using Probe = std::function<OfficeAvailability()>;

    ChoosingOfficeEngine(Probe probe, std::unique_ptr<OfficeEngine> com, OfficeEngine& builtIn);

    Result<std::unique_ptr<WordProcessor>> createWordProcessor() override;
    Result<std::unique_ptr<Spreadsheet>> createSpreadsheet() override;
    // The template file is the same whichever engine prints it: the built-in engine reads it.
    std::optional<TemplateRows> readWordTemplateRows(const QString& path,
                                                     const QList<int>& rows) override;

private:
    OfficeAvailability available() const;

    Probe m_probe;
    std::unique_ptr<OfficeEngine> m_com;
    OfficeEngine& m_builtIn;
};

} // namespace kvitor
