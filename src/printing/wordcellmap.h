#pragma once

#include "printing/printvalues.h"

#include <QList>
#include <QString>

#include <span>

namespace kvitor {

// One write into the word template: the text replaces the whole content of cell
// (row, column) of table `table`, all counted from 1, columns as the word processor
// counts the cells of that row.
struct WordCellWrite {
    int table = 1;
    int row = 0;
    int column = 0;
    QString text;
    friend bool operator==(const WordCellWrite&, const WordCellWrite&) = default;
};

// The cells of the word template "pd4n.pd4" that take the values of a payment document.
class WordCellMap {
public:
    // Rows of the lower half lie this far below those of the upper half.
    static constexpr int lowerHalfOffset = 23;

    struct Item {
        CellSource source;
        bool perCharacter; // one character per cell along the row, from `column` on
        int row;           // in the upper half
        int column;        // the cell of a whole value, the first cell of a per-character one
    };

    // The items in the order they are written.
    static std::span<const Item> items();

    // The writes of every item in order. A whole item gives the upper cell, then the
    // lower one, even for an empty value; a per-character item of n characters gives,
    // for each character in turn, the upper cell and then the lower one (2n writes,
    // none for an empty value). Values go as they are: nothing is trimmed or reformatted.
    static QList<WordCellWrite> writes(const PrintValues& values);
};

} // namespace kvitor
