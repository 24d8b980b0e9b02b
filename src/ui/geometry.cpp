/*
 * Converts between twips and pixels, rounding to the nearest whole number.
 */
#include "ui/geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace kvitor::twips {

qreal screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

int toPixels(int twips, qreal dpi) {
    // At 96 DPI, 100 twips give 6.67, so 7 pixels; fromPixels() turns those into 105, so a round
    // trip is not exact.
    return int(std::lround(twips * dpi / 1440.0));
}

int fromPixels(int pixels, qreal dpi) {
    return int(std::lround(pixels * 1440.0 / dpi));
}

QSize size(int width, int height, qreal dpi) {
    return {toPixels(width, dpi), toPixels(height, dpi)};
}

QRect rect(int left, int top, int width, int height, qreal dpi) {
    // Each value is rounded by itself: at 96 DPI, left 20 and width 20 give 1 and 1, though 40
    // twips alone give 3.
    return {toPixels(left, dpi), toPixels(top, dpi), toPixels(width, dpi), toPixels(height, dpi)};
}

void place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(rect(left, top, width, height));
}

} // namespace kvitor::twips
