#include "printing/render/pages.h"

#include "printing/render/fonts.h"

#include <QPainter>
#include <QPen>

namespace kvitor::render {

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

    // Fonts are sized in points of the device; the painter's transform already maps a unit
    // to a point, so the size is given in device points per unit.
    const double dpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : 72.0;
    for (const TextItem& text : page.texts) {
        painter.save();
        if (!text.clip.isEmpty())
            painter.setClipRect(text.clip, Qt::IntersectClip);
        painter.setFont(fontForDevice(text.font, dpi));
        painter.setPen(text.font.color);
        painter.drawText(text.baseline, text.text);
        painter.restore();
    }

    for (const LineItem& line : page.lines) {
        QPen pen(line.color, line.widthPt, line.style, Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(line.line);
    }
    painter.restore();
}

} // namespace kvitor::render
