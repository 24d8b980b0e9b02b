/*
 * Replays a laid-out document into a PDF, page by page, with one painter kept open throughout.
 * Failure is reported if the painter cannot start or cannot finish.
 */
#include "printing/render/pdfexport.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>

namespace kvitor::render {

using namespace Qt::Literals::StringLiterals;

Status writePdf(const RenderedDocument& document, const QString& path, int resolution) {
    // The renderer paints from the paper's corner, not from the margins'.
    auto fullPage = [&](int page) {
        QPageLayout layout = document.pageLayout(page);
        layout.setMode(QPageLayout::FullPageMode);
        return layout;
    };
    QPdfWriter writer(path);
    writer.setResolution(resolution);
    writer.setCreator(u"Квитор"_s);
    // Beginning to paint opens the first page, so its layout must be set before that. Later pages
    // set theirs just before newPage for the same reason.
    if (document.pageCount() > 0)
        writer.setPageLayout(fullPage(0));
    QPainter painter;
    if (!painter.begin(&writer))
        return Error{u"Не удалось записать файл PDF «%1»."_s.arg(QFileInfo(path).fileName())};
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0) {
            writer.setPageLayout(fullPage(page));
            writer.newPage();
        }
        painter.resetTransform();
        // Items are in points: at 1200 dpi one point becomes about 16.67 dots.
        painter.scale(resolution / 72.0, resolution / 72.0);
        document.drawPage(page, painter);
    }
    if (!painter.end())
        return Error{u"Не удалось записать файл PDF «%1»."_s.arg(QFileInfo(path).fileName())};
    return {};
}

} // namespace kvitor::render
