// Renders a filled copy with the built-in renderer into a PDF file, one PDF page a page,
// to look at it or to compare it with what an office application prints:
//     kvitor_render_pages <filled .docx or .xlsx> <output .pdf>
#include "printing/render/rendereddocument.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DOCUMENT OUTPUT_PDF\n", argv[0]);
        return 2;
    }
    kvitor::Result<kvitor::render::RenderedDocument> document =
        kvitor::render::RenderedDocument::load(QString::fromLocal8Bit(argv[1]));
    if (!document) {
        std::fprintf(stderr, "%s\n", qPrintable(document.error()));
        return 1;
    }
    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setResolution(1200);
    // The renderer paints from the paper's corner, not from the margins'.
    auto fullPage = [&](int page) {
        QPageLayout layout = document->pageLayout(page);
        layout.setMode(QPageLayout::FullPageMode);
        return layout;
    };
    writer.setPageLayout(fullPage(0));
    QPainter painter(&writer);
    for (int page = 0; page < document->pageCount(); ++page) {
        if (page > 0) {
            writer.setPageLayout(fullPage(page));
            writer.newPage();
        }
        painter.resetTransform();
        painter.scale(writer.resolution() / 72.0, writer.resolution() / 72.0);
        document->drawPage(page, painter);
    }
    return painter.end() ? 0 : 1;
}
