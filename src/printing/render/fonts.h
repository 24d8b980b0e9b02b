#pragma once

#include "printing/render/pages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <memory>
#include <vector>

namespace kvitor::render {

// The QFont of a spec, to draw on a device of `dpi` dots per inch through a painter whose
// unit is a point.
QFont fontForDevice(const FontSpec& spec, double dpi);

// Measures text in points. Each layout has its own (it is not shared between threads);
// the metrics of every font asked for are kept.
class TextMeasure {
public:
    TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    double width(const FontSpec& font, const QString& text);
    double ascent(const FontSpec& font);
    double descent(const FontSpec& font);
    // The font's line gap: a line of text is ascent, descent and this high.
    double leading(const FontSpec& font);
    // The widest of the digits 0 to 9.
    double maxDigitWidth(const FontSpec& font);

private:
    const QFontMetricsF& metrics(const FontSpec& font);

    // The device text is measured on.
    QImage m_device;
    std::vector<std::pair<FontSpec, std::unique_ptr<QFontMetricsF>>> m_metrics;
};

} // namespace kvitor::render
