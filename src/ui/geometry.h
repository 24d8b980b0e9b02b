#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Designed sizes are in twips (1/1440 inch): 15 twips a pixel at 96 DPI, scaled
// with the screen's logical DPI.
namespace kvitor::twips {

// The logical DPI of the primary screen (96 where there is none).
qreal screenDpi();

int toPixels(int twips, qreal dpi = screenDpi());
int fromPixels(int pixels, qreal dpi = screenDpi());
QSize size(int width, int height, qreal dpi = screenDpi());
QRect rect(int left, int top, int width, int height, qreal dpi = screenDpi());

// Places a widget at its designed place and size inside its parent.
void place(QWidget* widget, int left, int top, int width, int height);

} // namespace kvitor::twips
