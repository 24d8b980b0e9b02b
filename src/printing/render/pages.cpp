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

QImage drawableImage(const QImage& image) {
    // A PDF takes a bitmap as it is only when its index 0 is black and 1 white; otherwise
    // the picture is compressed as a photograph, slowly, and its sharp edges blur.
    const QList<QRgb> blackWhite{qRgb(0, 0, 0), qRgb(255, 255, 255)};
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        const QList<QRgb> table = image.colorTable();
        if (table == blackWhite)
            return image;
        if (table == QList<QRgb>{blackWhite[1], blackWhite[0]}) {
            QImage swapped = image.convertToFormat(QImage::Format_Mono);
            swapped.invertPixels();
            swapped.setColorTable(blackWhite);
            return swapped;
        }
    }
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = line[x];
            const QRgb colour = pixel & 0xffffff;
            if (qAlpha(pixel) != 255 || (colour != 0 && colour != 0xffffff))
                return image;
        }
    }
    QImage mono = rgb.convertToFormat(QImage::Format_Mono, blackWhite, Qt::ThresholdDither);
    return mono;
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
    const QTransform base = painter.worldTransform();
    const FontSpec* current = nullptr;
    for (const TextItem& text : page.texts) {
        const bool clipped = !text.clip.isEmpty();
        if (clipped) {
            painter.save();
            painter.setWorldTransform(base); // the clip is in the page's coordinates
            painter.setClipRect(text.clip, Qt::IntersectClip);
        }
        if (clipped || current == nullptr || !(*current == text.font)) {
            FontSpec large = text.font;
            large.sizePt *= magnified;
            painter.setFont(fontForDevice(large, dpi));
            painter.setPen(text.font.color);
            current = clipped ? nullptr : &text.font;
        }
        painter.setWorldTransform(QTransform(1.0 / magnified, 0, 0, 1.0 / magnified,
                                             text.baseline.x(), text.baseline.y()) *
                                  base);
        painter.drawText(QPointF(0, 0), text.text);
        if (clipped)
            painter.restore();
    }
    painter.setWorldTransform(base);

    for (const LineItem& line : page.lines) {
        // Solid lines reach half their width past their ends, so that borders meeting at a
        // corner close it; dashes end where they end.
        QPen pen(line.color, line.widthPt, line.style,
                 line.style == Qt::SolidLine ? Qt::SquareCap : Qt::FlatCap);
        if (line.style == Qt::CustomDashLine)
            pen.setDashPattern({8.0, 4.0});
        painter.setPen(pen);
        painter.drawLine(line.line);
    }
    painter.restore();
}

} // namespace kvitor::render
