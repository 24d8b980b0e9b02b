/*
 * Adapts the built-in renderer's document to the interface that printing and preview draw from.
 * loadRenderedPages() loads the file, passes a failure on with its message, and otherwise moves
 * the document into a RenderedPages that callers share as read-only.
 */
#include "qtprint/renderedpages.h"

#include "render/rendereddocument.h"

#include <utility>

namespace kvitor {

namespace {

class RenderedPages final : public PrintablePages {
public:
    explicit RenderedPages(render::RenderedDocument document)
        : m_document(std::move(document)) {}

    int pageCount() const override { return m_document.pageCount(); }
    QPageLayout pageLayout(int page) const override { return m_document.pageLayout(page); }
    // The renderer takes the page first and the painter second, the reverse of this interface.
    void draw(QPainter& painter, int page) const override { m_document.drawPage(page, painter); }

private:
    render::RenderedDocument m_document;
};

} // namespace

Result<std::shared_ptr<const PrintablePages>> loadRenderedPages(const QString& path) {
    Result<render::RenderedDocument> document = render::RenderedDocument::load(path);
    if (!document) {
        return Error{document.error()};
    }
    return std::shared_ptr<const PrintablePages>(
        std::make_shared<RenderedPages>(std::move(document.value())));
}

} // namespace kvitor
