#include "printing/render/pages.h"

#include "printing/render/fonts.h"

#include <QPageSize>
#include <QPainter>
#include <QPen>

namespace kvitor::render {

QRectF exactPaintRect(const QPageLayout& layout) {
    QSizeF paper = layout.pageSize().size(QPageSize::Millimeter) * 72.0 / 25.4;
    if (layout.orientation() == QPageLayout::Landscape)
        paper.transpose();
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    return QRectF(QPointF(margins.left(), margins.top()),
                  QPointF(paper.width() - margins.right(), paper.height() - margins.bottom()));
}

void drawPage(const Page& page, QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setTransform(page.transform, true);

    painter.setPen(Qt::NoPen);
    for (const FillItem& fill : page.fills)
        painter.fillRect(fill.rect, fill.color);
    for (const ImageItem& image : page.images)
        painter.drawImage(image.rect, image.image);

    // Fonts are sized in points of the device, and the painter's transform already maps a
    // unit to a point. The font engine rounds sizes to whole device pixels, so the text is
    // set `magnified` times larger and drawn scaled down: 7.5 pt stays 7.5 pt, not 8.
    constexpr double magnified = 64.0;
    const double dpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : 72.0;
    for (const TextItem& text : page.texts) {
        painter.save();
        if (!text.clip.isEmpty())
            painter.setClipRect(text.clip, Qt::IntersectClip);
        FontSpec large = text.font;
        large.sizePt *= magnified;
        painter.setFont(fontForDevice(large, dpi));
        painter.setPen(text.font.color);
        painter.translate(text.baseline);
        painter.scale(1.0 / magnified, 1.0 / magnified);
        painter.drawText(QPointF(0, 0), text.text);
        painter.restore();
    }

    for (const LineItem& line : page.lines) {
        QPen pen(line.color, line.widthPt, line.style, Qt::FlatCap);
        if (line.style == Qt::CustomDashLine)
            pen.setDashPattern({8.0, 4.0});
        painter.setPen(pen);
        painter.drawLine(line.line);
    }
    painter.restore();
}

} // namespace kvitor::render
