#pragma once

#include "common/result.h"

#include <QPageLayout>
#include <QString>

#include <memory>

class QPainter;

namespace kvitor::render {

struct Pages;

// A filled DOCX or XLSX copy, as the built-in engine writes it, laid out into pages ready to draw.
class RenderedDocument {
public:
    // Reads and lays out the file (format by content, not by name: the copies are named .pd4 too).
    // Fails with whole Russian sentences when the file cannot be read or uses something the
    // renderer cannot draw (a text box, a shape, a field, a header ...): the message names what is
    // missing and says to install LibreOffice or Microsoft Office instead. Never draws a page with
    // parts left out. Needs a QGuiApplication (fonts); may be called from any thread.
    static Result<RenderedDocument> load(const QString& path);

    RenderedDocument(RenderedDocument&&) noexcept;
    RenderedDocument& operator=(RenderedDocument&&) noexcept;
    ~RenderedDocument();

    int pageCount() const;
    // Paper size, orientation and margins of that page, as the document sets them.
    QPageLayout pageLayout(int page) const;
    // Draws page `page` (0-based) with `painter` set up so that one unit is one point (1/72 inch)
    // and (0,0) is the paper's top-left corner (the caller sets the transform for its device's
    // resolution). Thread-safe to call from a non-GUI thread (QPainter on a
    // QImage/QPrinter/QPdfWriter; fonts via QFont/QFontMetricsF). The painter's state is restored
    // on return.
    void drawPage(int page, QPainter& painter) const;

private:
    explicit RenderedDocument(std::unique_ptr<Pages> pages);
    std::unique_ptr<Pages> m_pages;
};

} // namespace kvitor::render
