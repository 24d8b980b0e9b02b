#pragma once

#include "render/pages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <memory>
#include <vector>

namespace kvitor::render {

// The QFont of a wanted, to draw on a device of `dpi` dots per inch through a painter whose
// unit is a point.
QFont fontForDevice(const TextFont& wanted, double dpi);

// Measures text in points. Each layout has its own (it is not shared between threads);
// the metrics of every font asked for are kept.
class TextMeasure {
public:
    TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    double width(const TextFont& font, const QString& text);
    double ascent(const TextFont& font);
    double descent(const TextFont& font);
    // The font's line gap: a line of text is ascent, descent and this high.
    double leading(const TextFont& font);
    // The widest of the digits 0 to 9.
    double maxDigitWidth(const TextFont& font);

private:
    const QFontMetricsF& metrics(const TextFont& font);

    // The device text is measured on.
    QImage m_device;
    std::vector<std::pair<TextFont, std::unique_ptr<QFontMetricsF>>> m_metrics;
};

} // namespace kvitor::render
