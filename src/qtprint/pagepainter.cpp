/*
 * Paints laid-out pages onto a QPrinter as one job, for real printing and the preview alike.
 * paintPages() sets the first page's layout, begins the painter, and for each further page asks
 * whether to stop, adjusts the paper and starts a new sheet before drawing. Giving up is a
 * successful result of its own, while a refusal by the printer is an error with text for the user.
 */
#include "qtprint/pagepainter.h"

#include <QPainter>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

PrintablePages::~PrintablePages() = default;

namespace {

// A PDF printer is named in messages by its output file.
QString printerName(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                         : printer.printerName();
}

} // namespace

QPageLayout fullPage(QPageLayout layout) {
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

Result<PaintOutcome> paintPages(const PrintablePages& pages, QPrinter& printer,
                                const std::function<bool()>& givenUp) {
    if (pages.pageCount() <= 0) {
        return Error{u"В заполненном бланке нет ни одной страницы: печатать нечего."_s};
    }
    if (givenUp && givenUp()) {
        return PaintOutcome::GivenUp;
    }
    // Set before begin(), so that the first sheet already has the right paper.
    printer.setPageLayout(fullPage(pages.pageLayout(0)));
    QPainter painter;
    if (!painter.begin(&printer)) {
        return Error{u"Принтер «%1» не принял бланк: не удалось начать печать. Проверьте "
                     u"принтер и повторите печать."_s.arg(printerName(printer))};
    }
    for (int page = 0; page < pages.pageCount(); ++page) {
        if (page > 0) {
            // Where the print system cannot take a job back (CUPS), the job already begun is
            // finished whole rather than sent with pages missing.
            if (givenUp && givenUp() && printer.abort()) {
                painter.end();
                return PaintOutcome::GivenUp;
            }
            // A new layout applies from the next sheet, so it is set before newPage(), and only
            // where it differs from the current one.
            if (const QPageLayout layout = fullPage(pages.pageLayout(page));
                !layout.isEquivalentTo(printer.pageLayout())) {
                // A preview keeps the first page's paper for all (Qt does not change it there).
                (void)printer.setPageLayout(layout);
            }
            if (!printer.newPage()) {
                printer.abort();
                painter.end();
                return Error{u"Принтер «%1» не принял страницу %2 бланка. Проверьте принтер и "
                             u"повторите печать."_s.arg(printerName(printer))
                                 .arg(page + 1)};
            }
        }
        painter.save();
        // Pages draw in points, 72 to the inch: at 600 dpi the scale is about 8.33 device dots a
        // point. The save() and restore() around it keep the scales of successive pages from
        // multiplying.
        const qreal scale = printer.resolution() / 72.0;
        painter.scale(scale, scale);
        pages.draw(painter, page);
        painter.restore();
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        return Error{u"Принтер «%1» не принял бланк. Проверьте принтер и повторите печать."_s.arg(
            printerName(printer))};
    }
    return PaintOutcome::Done;
}

} // namespace kvitor
