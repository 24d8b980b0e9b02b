/*
 * Prints or previews a filled copy through Qt, with the pages supplied by the loader in the
 * settings. print() prepares the printer, loads the pages and runs paintPages() on the calling
 * thread, then turns its outcome into a Status. show() loads the pages the same way but queues the
 * window for the application's thread. Cancellation is read from the calling thread's side, before
 * the work and between its steps.
 */
#include "qtprint/qtprintoutput.h"

#include "common/cancellation.h"
#include "common/platform.h"
#include "qtprint/logging.h"
#include "qtprint/pagepainter.h"
#include "qtprint/printpreview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

namespace {

// Names both the print job and the preview window, whichever copy is shown.
const QString documentTitle = u"ПД-4сб (налог)"_s;

} // namespace

QtPrintOutput::QtPrintOutput(Settings settings)
    : m_settings(std::move(settings)) {}

QString QtPrintOutput::conversionMessage(const QString& templateName) {
    // The advice is joined on after arg(), so its text is not searched for place markers.
    return u"Шаблон %1 сохранён в старом формате Microsoft Office (.doc или .xls), а прочитать "
           u"такой файл может только Microsoft Office или LibreOffice, которых на этом "
           u"компьютере нет. Сохраните шаблон в формате .docx или .xlsx под тем же именем. "_s.arg(
               templateName) +
           libreOfficeInstallAdvice();
}

Status QtPrintOutput::print(const QString& path) {
    // Asks afresh at each call, which lets paintPages() notice a cancellation between pages.
    const auto givenUp = [] { return Cancellation::currentCancelled(); };
    if (givenUp()) {
        return Error{u"Печать отменена."_s};
    }
    QElapsedTimer clock;
    clock.start();
    // Made for the default printer; without one Qt leaves it without a name.
    QPrinter printer(QPrinter::HighResolution);
    // A PDF file is looked at first, so it needs no default printer. The printer is checked before
    // the pages are loaded, so no layout is done in vain.
    if (!m_settings.pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_settings.pdfFile);
    } else if (printer.printerName().isEmpty()) {
        return Error{noDefaultPrinterMessage()};
    }
    printer.setDocName(documentTitle);
    printer.setCopyCount(1);
    // Both marks count from the same start, so the log subtracts them: marks at 40 and 240 ms and
    // an end at 300 are logged as 40, 200 and 60.
    const qint64 printerMade = clock.elapsed();
    const Result<std::shared_ptr<const PrintablePages>> pages = m_settings.load(path);
    if (!pages) {
        return Error{pages.error()};
    }
    const qint64 laidOut = clock.elapsed();
    qCInfo(lcQtPrint).noquote() << "printing" << pages.value()->pageCount() << "page(s) on"
                                << (m_settings.pdfFile.isEmpty() ? printer.printerName()
                                                                 : m_settings.pdfFile);
    const Result<PaintOutcome> painted = paintPages(*pages.value(), printer, givenUp);
    qCDebug(lcQtPrint) << "printer set up in" << printerMade << "ms, laid out in"
                       << laidOut - printerMade << "ms, drawn and handed over in"
                       << clock.elapsed() - laidOut << "ms";
    if (!painted) {
        qCWarning(lcQtPrint).noquote() << "the print failed:" << painted.error();
        return Error{painted.error()};
    }
    // GivenUp arrives as a value, not an error, so without this test a cancelled print would be
    // reported as done.
    if (painted.value() == PaintOutcome::GivenUp) {
        return Error{u"Печать отменена."_s};
    }
    return {};
}

Status QtPrintOutput::show(const QString& path) {
    auto* application = QCoreApplication::instance();
    if (application == nullptr) {
        return Error{u"Просмотр бланка невозможен: программа работает без окон."_s};
    }
    Result<std::shared_ptr<const PrintablePages>> pages = m_settings.load(path);
    if (!pages) {
        return Error{pages.error()};
    }
    // The last chance to cancel: once queued, the window opens without asking again.
    if (Cancellation::currentCancelled()) {
        return Error{u"Просмотр отменён."_s};
    }
    // The call comes from the print worker; windows live on the interface thread.
    QMetaObject::invokeMethod(
        application,
        [shown = std::move(pages.value())]() mutable {
            openPrintPreview(std::move(shown), documentTitle);
        },
        Qt::QueuedConnection);
    // Success means only that the window has been queued; it may not be open yet.
    return {};
}

Result<QString> QtPrintOutput::convert(const QString& path, const QString&, const QString&) {
    return Error{conversionMessage(QFileInfo(path).fileName())};
}

} // namespace kvitor
