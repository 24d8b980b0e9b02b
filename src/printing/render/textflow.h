#pragma once

#include "printing/render/fonts.h"
#include "printing/render/pages.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <vector>

namespace kvitor::render {

// One piece of a paragraph's content: text in one font, a line break, or an inline picture
// of a given size that stands on the baseline.
struct Piece {
    enum class Kind { Text, Break, Picture };
    Kind kind = Kind::Text;
    QString text;
    FontSpec font;
    QImage picture;
    QSizeF size;
};

// A laid-out line: its items at x offsets from the line's start, its height above (the
// fonts' line gap included) and below the baseline, and its natural width.
struct FlowLine {
    struct Item {
        double x = 0;
        const Piece* piece = nullptr;
        QString text; // the part of a text piece on this line
        double width = 0;
    };
    std::vector<Item> items;
    double ascent = 0;
    double descent = 0;
    double width = 0;
};

// Breaks the pieces into lines no wider than `width` at spaces (a word longer than a line
// is broken between characters), a line break piece ending a line. `mark`, the font of the
// paragraph mark, gives an empty line its height. The pieces must outlive the lines.
std::vector<FlowLine> flowLines(const std::vector<Piece>& pieces, double width,
                                const FontSpec& mark, TextMeasure& measure, bool wrap = true);

} // namespace kvitor::render
