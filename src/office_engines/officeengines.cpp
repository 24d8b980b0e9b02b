#include "office_engines/officeengines.h"

#include "enginechoice/enginechoice.h"
#include "libreoffice/libreofficeoutput.h"
#include "libreoffice/privatefolder.h"
#include "ooxml/ooxmlengine.h"
#include "qtprint/qtprintoutput.h"
#include "qtprint/renderedpages.h"

#ifdef Q_OS_WIN
#include "com/comapplication.h"
#include "com/comofficeengine.h"
#endif

#include <QDateTime>

namespace kvitor {

struct OfficeEngines::Parts {
#ifdef Q_OS_WIN
    // COM is initialised once, on the user-interface thread, before any engine exists.
    com::ComApartment apartment;
#endif
    PrivateFolder folder = PrivateFolder::ofUser();
    // This run's filled copies, told from a running copy's and a crashed one's.
    RunFolder run{folder};
    // One LibreOffice kept running for the program's prints; ended with the engines.
    std::shared_ptr<WarmOffice> warm = std::make_shared<WarmOffice>();
    LibreOfficeOutput libreOffice{[this] {
        LibreOfficeOutput::Settings settings;
        settings.warm = warm;
        return settings;
    }()};
    // Where no LibreOffice is found: the program's own renderer, Qt's printing and preview.
    QtPrintOutput ownOutput{{.load = loadRenderedPages, .pdfFile = {}}};
    ChoosingDocumentOutput output{[this] { return !libreOffice.findLibreOffice().isEmpty(); },
                                  libreOffice, ownOutput};
    OoxmlEngine builtIn{output, run.path()};
    std::unique_ptr<OfficeEngine> chosen;

    Parts() {
        folder.removeStale(QDateTime::currentDateTime());
        // The built-in engine prints everywhere: through LibreOffice or its own renderer.
#ifdef Q_OS_WIN
        chosen = makeWindowsOfficeEngine(builtIn);
#else
        chosen = std::make_unique<ChoosingOfficeEngine>(
            [] {
                OfficeAvailability available;
                available.builtInOutput = true;
                return available;
            },
            nullptr, builtIn);
#endif
    }
};

OfficeEngines::OfficeEngines()
    : m_parts(std::make_unique<Parts>()) {}

OfficeEngines::~OfficeEngines() = default;

void OfficeEngines::prewarm() {
    m_parts->libreOffice.prewarm();
}

std::shared_ptr<void> OfficeEngines::prepareThread() {
#ifdef Q_OS_WIN
    return std::make_shared<com::ComApartment>();
#else
    return nullptr;
#endif
}

OfficeEngine& OfficeEngines::engine() {
    return *m_parts->chosen;
}

} // namespace kvitor
