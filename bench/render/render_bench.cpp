// The built-in renderer on the program's filled templates: reading and laying out each
// copy, drawing its page into a PDF in memory (as printing hands it on) and onto a 150 dpi
// picture (as a preview shows it), and the three together:
//     kvitor_render_bench [benchmark options]
// The templates are filled first, with the example values, from KVITOR_SOURCE_DIR/templates.
#include "filledcopies.h"
#include "printing/render/rendereddocument.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using kvitor::render::RenderedDocument;

namespace {

// Set once in main before a benchmark runs and left alone after that, since pathOf returns
// references into it.
std::vector<kvitor::test::FilledCopy> g_copies;

const QString& pathOf(const char* name) {
    for (const auto& copy : g_copies) {
        if (copy.name == QLatin1StringView(name))
            return copy.path;
    }
    std::fprintf(stderr, "no filled copy %s\n", name);
    std::abort();
}

// Reads the copy afresh on each call, with no cache. A failure ends the process, so no time is
// reported for a document that did not load.
RenderedDocument loaded(const char* name) {
    kvitor::Result<RenderedDocument> document = RenderedDocument::load(pathOf(name));
    if (!document) {
        std::fprintf(stderr, "%s\n", qPrintable(document.error()));
        std::abort();
    }
    return std::move(document).value();
}

void drawToPdf(const RenderedDocument& document) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Must agree with the painter's scale below: pages are drawn in points, 72 to the inch, so one
    // point becomes 1200 / 72 = 16.67 device units.
    writer.setResolution(1200);
    QPageLayout layout = document.pageLayout(0);
    // Puts the origin at the corner of the paper instead of the margins. The layout has to be set
    // before the painter opens the first page.
    layout.setMode(QPageLayout::FullPageMode);
    writer.setPageLayout(layout);
    QPainter painter(&writer);
    painter.scale(1200 / 72.0, 1200 / 72.0);
    document.drawPage(0, painter);
    // Ends the PDF, which writes its closing part into the buffer; the size taken before this
    // would be of an incomplete file.
    painter.end();
    benchmark::DoNotOptimize(bytes.size());
}

void drawToImage(const RenderedDocument& document, QImage& image) {
    // The picture is reused between turns and starts out uninitialised, so each turn clears it
    // before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(150 / 72.0, 150 / 72.0);
    document.drawPage(0, painter);
}

// The temporary document is destroyed within the turn, so its release is timed along with its
// loading.
void BM_Load(benchmark::State& state, const char* name) {
    for (auto _ : state)
        benchmark::DoNotOptimize(loaded(name).pageCount());
}

void BM_DrawPdf(benchmark::State& state, const char* name) {
    const RenderedDocument document = loaded(name);
    for (auto _ : state)
        drawToPdf(document);
}

void BM_DrawImage(benchmark::State& state, const char* name) {
    const RenderedDocument document = loaded(name);
    const QSizeF paper = document.pageLayout(0).fullRect(QPageLayout::Point).size();
    // Points to pixels at 150 dpi: a page of 595 x 842 points gives 1240 x 1754 pixels. Allocated
    // once, outside the timed loop.
    QImage image((paper * 150 / 72).toSize(), QImage::Format_RGB32);
    for (auto _ : state)
        drawToImage(document, image);
}

// What a print through the renderer costs: the copy read, laid out and drawn into a PDF.
void BM_LoadAndDrawPdf(benchmark::State& state, const char* name) {
    for (auto _ : state)
        drawToPdf(loaded(name));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Lives until main returns, because the benchmarks read the filled copies from it.
    QTemporaryDir folder;
    kvitor::Result<std::vector<kvitor::test::FilledCopy>> copies =
        kvitor::test::fillTemplates(kvitor::test::exampleValues(), folder.path(), u"bench"_s);
    if (!copies) {
        std::fprintf(stderr, "%s\n", qPrintable(copies.error()));
        return 1;
    }
    g_copies = copies.value();
    for (const char* name : {"word", "lic", "obor"}) {
        // The name is passed on as a pointer, which stays valid because it points to a string
        // literal. Each of the three copies gets four benchmarks, such as "load/word".
        benchmark::RegisterBenchmark((std::string("load/") + name).c_str(), BM_Load, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("drawPdf/") + name).c_str(), BM_DrawPdf, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("drawImage150/") + name).c_str(), BM_DrawImage,
                                     name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("loadAndDrawPdf/") + name).c_str(),
                                     BM_LoadAndDrawPdf, name)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
