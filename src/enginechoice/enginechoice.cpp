/*
 * Decides, at the moment of each request, who fills and prints a template. ChoosingOfficeEngine
 * turns a fresh probe into an EngineKind and passes the request to the COM engine or the built-in
 * one, or returns a message saying what to install. ChoosingDocumentOutput makes the second
 * choice, between LibreOffice and the program's own output, for documents handed to it. Neither
 * class remembers an earlier answer, so two calls in a row may go to different places.
 */
#include "enginechoice/enginechoice.h"

#include <utility>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

// Which engine fills and prints a template.
enum class EngineKind {
    Com,     // Microsoft Word or Excel through COM automation (Windows)
    BuiltIn, // the program fills the template itself; LibreOffice or its own renderer prints
    None     // nothing on this computer can print it
};

// An installed application wins even when the built-in output is there too: (true, true) gives
// Com, (false, true) gives BuiltIn and (false, false) gives None.
EngineKind choose(bool applicationInstalled, bool builtInOutput) {
    if (applicationInstalled)
        return EngineKind::Com;
    return builtInOutput ? EngineKind::BuiltIn : EngineKind::None;
}

EngineKind chooseWordProcessorEngine(const OfficeAvailability& available) {
    return choose(available.word, available.builtInOutput);
}

EngineKind chooseSpreadsheetEngine(const OfficeAvailability& available) {
    return choose(available.excel, available.builtInOutput);
}

} // namespace

QString noWordProcessorMessage(Platform platform) {
    if (platform != Platform::Windows)
        return u"Для печати нужен LibreOffice, но на этом компьютере его нет. "_s +
               libreOfficeInstallAdvice(platform);
    return u"Для печати нужен Microsoft Word или LibreOffice, но на этом компьютере нет ни той, "
           u"ни другой программы. Установите одну из них и повторите печать."_s;
}

QString noSpreadsheetMessage(Platform platform) {
    if (platform != Platform::Windows)
        return u"Для печати нужен LibreOffice, но на этом компьютере его нет. "_s +
               libreOfficeInstallAdvice(platform);
    return u"Для печати нужен Microsoft Excel или LibreOffice, но на этом компьютере нет ни той, "
           u"ни другой программы. Установите одну из них и повторите печать."_s;
}

ChoosingOfficeEngine::ChoosingOfficeEngine(Probe probe, std::unique_ptr<OfficeEngine> com,
                                           OfficeEngine& builtIn)
    : m_probe(std::move(probe))
    , m_com(std::move(com))
    , m_builtIn(builtIn) {}

OfficeAvailability ChoosingOfficeEngine::available() const {
    // An empty probe counts as nothing installed, so a create call then ends in its message.
    OfficeAvailability found = m_probe ? m_probe() : OfficeAvailability{};
    // Clearing both flags is what lets the create methods dereference m_com unchecked: without a
    // COM engine, choose() cannot return Com.
    if (!m_com) {
        found.word = false;
        found.excel = false;
    }
    return found;
}

Result<std::unique_ptr<WordProcessor>> ChoosingOfficeEngine::createWordProcessor() {
    switch (chooseWordProcessorEngine(available())) {
    case EngineKind::Com:
        return m_com->createWordProcessor();
    case EngineKind::BuiltIn:
        return m_builtIn.createWordProcessor();
    case EngineKind::None:
        break;
    }
    return Error{noWordProcessorMessage()};
}

std::optional<TemplateRows> ChoosingOfficeEngine::readWordTemplateRows(const QString& path,
                                                                       const QList<int>& rows) {
    // This skips available(), so rows can be read even where nothing can print.
    return m_builtIn.readWordTemplateRows(path, rows);
}

Result<std::unique_ptr<Spreadsheet>> ChoosingOfficeEngine::createSpreadsheet() {
    switch (chooseSpreadsheetEngine(available())) {
    case EngineKind::Com:
        return m_com->createSpreadsheet();
    case EngineKind::BuiltIn:
        return m_builtIn.createSpreadsheet();
    case EngineKind::None:
        break;
    }
    return Error{noSpreadsheetMessage()};
}

// Both outputs are held by reference and not owned, so they must outlive this object.
ChoosingDocumentOutput::ChoosingDocumentOutput(std::function<bool()> libreOfficeFound,
                                               DocumentOutput& libreOffice, DocumentOutput& own)
    : m_libreOfficeFound(std::move(libreOfficeFound))
    , m_libreOffice(libreOffice)
    , m_own(own) {}

DocumentOutput& ChoosingDocumentOutput::chosen() const {
    // An empty function counts as LibreOffice not found and leads to m_own.
    return m_libreOfficeFound && m_libreOfficeFound() ? m_libreOffice : m_own;
}

Status ChoosingDocumentOutput::print(const QString& path) {
    return chosen().print(path);
}

Status ChoosingDocumentOutput::show(const QString& path) {
    return chosen().show(path);
}

Result<QString> ChoosingDocumentOutput::convert(const QString& path, const QString& outDir,
                                                const QString& extension) {
    return chosen().convert(path, outDir, extension);
}

} // namespace kvitor
