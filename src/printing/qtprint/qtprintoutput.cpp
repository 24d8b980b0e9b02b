/*
 * Prints or previews a document through Qt, without an office program. Both paths load the file
 * into shared laid-out pages with the loader from the settings; printing then paints them on the
 * calling thread, while the preview hands them to the application's thread. Conversion is always
 * refused with advice on what to install. Failures and cancellation come back as sentences to
 * show.
 */
#include "printing/qtprint/qtprintoutput.h"

#include "common/cancellation.h"
#include "common/platform.h"
#include "printing/qtprint/logging.h"
#include "printing/qtprint/pagepainter.h"
#include "printing/qtprint/printpreview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

namespace {

const QString documentTitle = u"ПД-4сб (налог)"_s;

} // namespace

QtPrintOutput::QtPrintOutput(Settings settings)
    : m_settings(std::move(settings)) {}

QString QtPrintOutput::conversionMessage(const QString& templateName) {
    // The advice is appended after arg has run, so a percent sign in it is not taken for a
    // placeholder.
    return u"Шаблон %1 сохранён в старом формате Microsoft Office (.doc или .xls), а прочитать "
           u"такой файл может только Microsoft Office или LibreOffice, которых на этом "
           u"компьютере нет. Сохраните шаблон в формате .docx или .xlsx под тем же именем либо "
           u"установите офисный пакет. "_s.arg(templateName) +
           libreOfficeInstallAdvice();
}

Status QtPrintOutput::print(const QString& path) {
    // Asked once before any work and then handed to the painting, so a cancelled job can also stop
    // part way.
    const auto givenUp = [] { return Cancellation::currentCancelled(); };
    if (givenUp()) {
        return Error{u"Печать отменена."_s};
    }
    QPrinterInfo printerInfo;
    // The default printer is looked up before loading, so its absence is reported without laying
    // out the document. With a PDF file set, no printer is needed and printerInfo stays null.
    if (m_settings.pdfFile.isEmpty()) {
        printerInfo = QPrinterInfo::defaultPrinter();
        if (printerInfo.isNull()) {
            return Error{noDefaultPrinterMessage()};
        }
    }
    const Result<std::shared_ptr<const PrintablePages>> pages = m_settings.load(path);
    if (!pages) {
        return Error{pages.error()};
    }
    QPrinter printer(QPrinter::HighResolution);
    if (m_settings.pdfFile.isEmpty()) {
        printer.setPrinterName(printerInfo.printerName());
    } else {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_settings.pdfFile);
    }
    printer.setDocName(documentTitle);
    printer.setCopyCount(1);
    printer.setCollateCopies(false);
    printer.setColorMode(QPrinter::GrayScale);
    qCInfo(lcQtPrint).noquote() << "printing" << pages.value()->pageCount() << "page(s) on"
                                << (m_settings.pdfFile.isEmpty() ? printerInfo.printerName()
                                                                 : m_settings.pdfFile);
    const Result<PaintOutcome> painted = paintPages(*pages.value(), printer, givenUp);
    if (!painted) {
        qCWarning(lcQtPrint).noquote() << "the print failed:" << painted.error();
        return Error{painted.error()};
    }
    // Giving up is a successful result with its own outcome, not an error, so it needs this second
    // check to reach the caller as a failure.
    if (painted.value() == PaintOutcome::GivenUp) {
        return Error{u"Печать отменена."_s};
    }
    return {};
}

Status QtPrintOutput::show(const QString& path) {
    // A window needs an application object, which also serves below as the target of the queued
    // call.
    auto* application = QCoreApplication::instance();
    if (application == nullptr) {
        return Error{u"Просмотр бланка невозможен: программа работает без окон."_s};
    }
    Result<std::shared_ptr<const PrintablePages>> pages = m_settings.load(path);
    if (!pages) {
        return Error{pages.error()};
    }
    // Loading may take a while, so a cancellation made meanwhile is caught here, before a window
    // is queued.
    if (Cancellation::currentCancelled()) {
        return Error{u"Просмотр отменён."_s};
    }
    // The call comes from the print worker; windows live on the interface thread.
    QMetaObject::invokeMethod(
        application,
        [shown = std::move(pages.value())]() mutable {
            // The lambda is mutable so that the pages can be moved on to the preview, which then
            // holds them.
            openPrintPreview(std::move(shown), documentTitle);
        },
        Qt::QueuedConnection);
    // Success means the preview has been queued; the window may not be open yet.
    return {};
}

Result<QString> QtPrintOutput::convert(const QString& path, const QString&, const QString&) {
    return Error{conversionMessage(QFileInfo(path).fileName())};
}

} // namespace kvitor
