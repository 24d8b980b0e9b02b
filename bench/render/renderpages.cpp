// Renders a filled copy with the built-in renderer into a PDF file, one PDF page a page,
// to look at it or to compare it with what an office application prints:
//     kvitor_render_pages <filled .docx or .xlsx> <output .pdf>
#include "printing/render/pdfexport.h"
#include "printing/render/rendereddocument.h"

#include <QGuiApplication>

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
    const kvitor::Status written =
        kvitor::render::writePdf(document.value(), QString::fromLocal8Bit(argv[2]));
    if (!written)
        std::fprintf(stderr, "%s\n", qPrintable(written.error()));
    return written ? 0 : 1;
}
