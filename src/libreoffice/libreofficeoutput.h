#pragma once

#include "common/platform.h"
#include "libreoffice/privatefolder.h"
#include "libreoffice/warmoffice.h"
#include "office/documentoutput.h"

#include <QProcessEnvironment>

#include <chrono>
#include <memory>
#include <optional>

namespace kvitor {

// LibreOffice as the printer, viewer and converter of filled copies. Every call finds
// `soffice` (or `libreoffice`) on the PATH of the environment, starts it with an argument
// list (never a shell) and a profile of its own, and reports each failure in one Russian
// message: LibreOffice missing, no default printer, a non-zero exit, a time-out.
// The first of `registered` (the paths Windows' "App Paths" entries give for soffice.exe)
// that is a file, else LibreOffice's program in the install folders that the environment's
// ProgramFiles, ProgramW6432 and ProgramFiles(x86) name; empty when none is there.
QString installedLibreOffice(const QStringList& registered, const QProcessEnvironment& environment);

class LibreOfficeOutput final : public DocumentOutput {
public:
    struct Settings {
        // The environment of every call: PATH to find the programs, CUPS_SERVER, DISPLAY.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // How long a print or a conversion may take before it is killed.
        std::chrono::milliseconds timeLimit = std::chrono::seconds(60);
        // Holds the profiles of preview windows, which outlive the call.
        PrivateFolder folder = PrivateFolder::ofUser();
        // The office kept running between prints; without one, every print starts a
        // LibreOffice of its own.
        std::shared_ptr<WarmOffice> warm;
    };

    LibreOfficeOutput();
    explicit LibreOfficeOutput(Settings settings);

    // Prints on the default printer, once lpstat has confirmed that there is one: through
    // the warm office where there is one and UNO works, else `soffice --headless -p path`.
    // Returns after LibreOffice has handed the job to CUPS. Where `soffice -p` fails
    // (crashes, ends with an error, hangs) CUPS is asked first: a job of ours that came in
    // during the call means the office failed after handing it over, and the print counts
    // as done.
    Status print(const QString& path) override;
    // Starts the warm office in the background, so that the first print finds it ready;
    // returns at once. Nothing happens without a warm office or without LibreOffice.
    void prewarm();
    // Opens the file read-only in a LibreOffice window and returns at once.
    Status show(const QString& path) override;
    // `soffice --headless --convert-to extension`; the copy lands in outDir under the
    // input's base name, with a number added when that name is taken.
    Result<QString> convert(const QString& path, const QString& outDir,
                            const QString& extension) override;

    // As show(), and gives the process id of the window's LibreOffice; its process group
    // holds every process of that window.
    Result<qint64> startPreview(const QString& path);

    // The full path of LibreOffice on the environment's PATH; on Windows, where its installer
    // puts it otherwise (installedLibreOffice()). Empty when it is not there.
    QString findLibreOffice() const;

    // The message when LibreOffice is not installed.
    static QString missingMessage();
    // The message when the system has no default printer: CUPS's, or Windows' own.
    static QString noPrinterMessage(Platform platform = currentPlatform());

private:
    QString findProgram(const QString& name) const;
    Status checkDefaultPrinter() const;
    std::optional<qint64> lastJobOfOurs() const;

    Settings m_settings;
};

} // namespace kvitor
