#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <vector>

class QPainter;

// Laid-out pages as lists of what to draw, in points from the paper's top-left corner:
// the layouts of the word processor's and of the spreadsheet's documents make them, the
// renderer replays them.
namespace kvitor::render {

// A font as documents name it: the family, looked up through the system's font
// substitution as an office application does, and its size in points.
struct FontSpec {
    QString family;
    double sizePt = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    bool operator==(const FontSpec&) const = default;
};

struct TextItem {
    QPointF baseline; // the left end of the text's baseline
    QString text;
    FontSpec font;
    QRectF clip; // nothing outside it is drawn; an empty one clips nothing
};

struct LineItem {
    QLineF line;
    double widthPt = 0.5;
    Qt::PenStyle style = Qt::SolidLine; // CustomDashLine: dashes of 8 and gaps of 4 widths
    QColor color = Qt::black;
};

struct FillItem {
    QRectF rect;
    QColor color;
};

struct ImageItem {
    QRectF rect;
    QImage image;
};

struct Page {
    QPageLayout layout;
    // Maps the coordinates of the items to the paper's (a sheet's scaling to fit the page).
    QTransform transform;
    std::vector<FillItem> fills;
    std::vector<ImageItem> images;
    std::vector<TextItem> texts;
    std::vector<LineItem> lines;
};

struct Pages {
    std::vector<Page> pages;
};

// The area inside the layout's margins in points, from the paper's exact size: a named
// paper's points are rounded (A4 is 595.28 pt wide, not 595).
QRectF exactPaintRect(const QPageLayout& layout);

// The picture as it is best drawn: one of black and white pixels only (a QR code) as a
// bitmap, which a PDF or a printer takes as it is; any other unchanged.
QImage drawableImage(const QImage& image);

// Draws the page's items in the order fills, pictures, text, lines: a border is never
// covered by a cell's shading.
void drawPage(const Page& page, QPainter& painter);

} // namespace kvitor::render
