#pragma once

#include "office/documentoutput.h"
#include "qtprint/printablepages.h"

#include <QString>

namespace kvitor {

// The program's own printer and viewer of filled copies, for a computer without an office
// suite: the copy is laid out by the loader (the built-in renderer) and drawn through Qt's
// print support, on Linux through CUPS, on Windows through the Windows print system.
class QtPrintOutput final : public DocumentOutput {
public:
    struct Settings {
        // Reads and lays out the copy: loadRenderedPages() in the program.
        PagesLoader load;
        // Where print() goes instead of the default printer: a PDF file of this name.
        // Empty: the default printer.
        QString pdfFile;
    };

    explicit QtPrintOutput(Settings settings);

    // Draws the copy on the default printer, one copy, without a dialog, and returns once the
    // job has been handed to the system. Fails with noDefaultPrinterMessage() when there is
    // no default printer. A print given up (Cancellation) before its last page
    // sends nothing and says "Печать отменена.". Any thread.
    Status print(const QString& path) override;
    // Lays the copy out on the calling thread, then opens the program's preview window with
    // it on the interface thread (openPrintPreview()) and returns at once; prints nothing.
    // Fails when the copy cannot be laid out or there is no interface thread.
    Status show(const QString& path) override;
    // The older binary formats need an office application to be read: always fails, saying so.
    Result<QString> convert(const QString& path, const QString& outDir,
                            const QString& extension) override;

    // Why a template in the older binary format cannot be used without an office suite.
    static QString conversionMessage(const QString& templateName);

private:
    Settings m_settings;
};

} // namespace kvitor
