#include "printing/render/fonts.h"

namespace kvitor::render {

namespace {

// Text is measured as set on a fine device and scaled back to points: on a 72 dpi one the
// font engine rounds sizes to whole pixels (7.5 pt would be measured as 8).
constexpr double measuringDpi = 720.0;
constexpr double pointsPerDot = 72.0 / measuringDpi;

QFont baseFont(const FontSpec& spec) {
    QFont font(spec.family);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    // Pairs kerned, as the office application sets its text by default.
    font.setKerning(true);
    // Outlines as designed, at any size: what is measured is what is drawn.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

} // namespace

QFont fontForDevice(const FontSpec& spec, double dpi) {
    QFont font = baseFont(spec);
    font.setPointSizeF(spec.sizePt * 72.0 / dpi);
    return font;
}

TextMeasure::TextMeasure()
    : m_device(1, 1, QImage::Format_ARGB32_Premultiplied) {
    const int dotsPerMetre = qRound(measuringDpi / 0.0254);
    m_device.setDotsPerMeterX(dotsPerMetre);
    m_device.setDotsPerMeterY(dotsPerMetre);
}

const QFontMetricsF& TextMeasure::metrics(const FontSpec& spec) {
    for (const auto& [known, metrics] : m_metrics) {
        if (known.family == spec.family && known.sizePt == spec.sizePt && known.bold == spec.bold &&
            known.italic == spec.italic)
            return *metrics;
    }
    QFont font = baseFont(spec);
    font.setUnderline(false);
    font.setPointSizeF(spec.sizePt);
    m_metrics.emplace_back(spec, std::make_unique<QFontMetricsF>(font, &m_device));
    return *m_metrics.back().second;
}

double TextMeasure::width(const FontSpec& font, const QString& text) {
    return metrics(font).horizontalAdvance(text) * pointsPerDot;
}

double TextMeasure::ascent(const FontSpec& font) {
    return metrics(font).ascent() * pointsPerDot;
}

double TextMeasure::leading(const FontSpec& font) {
    return std::max(0.0, metrics(font).leading() * pointsPerDot);
}

double TextMeasure::descent(const FontSpec& font) {
    return metrics(font).descent() * pointsPerDot;
}

double TextMeasure::maxDigitWidth(const FontSpec& font) {
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics(font).horizontalAdvance(QChar(digit)));
    return widest * pointsPerDot;
}

} // namespace kvitor::render
