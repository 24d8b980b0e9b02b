/*
 * Maps each printed value to its place in the word template's table and lists the cell texts to
 * write. The table below gives the source, the way of writing, and the row and column in the upper
 * half; the lower half is reached by adding lowerHalfOffset to the row. writes() turns it into
 * operations, and items() opens it to the code that checks the room in the template.
 */
#include "printing/wordcellmap.h"

#include <array>

namespace kvitor {

namespace {

using Source = CellSource;
using Text = PaymentText;

constexpr bool whole = false;
constexpr bool perCharacter = true;

// The last two numbers are row and column, counted from 1. For a per-character item the column is
// only the first cell, and the rest follow to its right.
constexpr std::array<WordCellMap::Item, 18> wordItems{{
    {Source::recipient(1), whole, 2, 3},         // recipientName
    {Source::recipient(3), perCharacter, 4, 3},  // inn
    {Source::recipient(2), perCharacter, 4, 16}, // okato
    {Source::recipient(4), perCharacter, 6, 3},  // account
    {Source::bank(1), whole, 6, 24},             // bankName
    {Source::bank(2), perCharacter, 8, 4},       // bik
    {Source::bank(3), perCharacter, 8, 14},      // corrAccount
    {Source::paymentType(1), whole, 10, 3},      // paymentName
    {Source::paymentType(2), whole, 10, 5},      // kbk, whole in one cell
    {Source::text(Text::PayerName), whole, 12, 4},
    {Source::text(Text::PayerAddress), whole, 14, 4},
    {Source::text(Text::PayerInn), perCharacter, 16, 4},
    {Source::text(Text::PayerAccount), perCharacter, 16, 17},
    {Source::text(Text::PaymentTerm), whole, 18, 4},
    {Source::text(Text::TaxAmount), whole, 18, 6},
    {Source::text(Text::Penalty), whole, 20, 4},
    {Source::text(Text::Fine), whole, 20, 6},
    {Source::text(Text::Total), whole, 20, 8},
}};

} // namespace

std::span<const WordCellMap::Item> WordCellMap::items() {
    return wordItems;
}

QList<WordCellWrite> WordCellMap::writes(const PrintValues& values) {
    QList<WordCellWrite> result;
    for (const Item& item : wordItems) {
        const QString value = values.value(item.source);
        const int lowerRow = item.row + lowerHalfOffset;
        if (!item.perCharacter) {
            // A whole value is written even when empty, unlike a per-character one, which then
            // gives no operation at all.
            result.append({1, item.row, item.column, value});
            result.append({1, lowerRow, item.column, value});
            continue;
        }
        const int length = int(value.size());
        for (int k = 0; k < length; ++k) {
            // Character k goes k cells to the right: a ten-digit ИНН from column 3 fills cells 3
            // to 12 of row 4, short of ОКАТО at 16. The room is not checked here; boxProblems()
            // does that.
            const QString character = value.mid(k, 1);
            result.append({1, item.row, item.column + k, character});
            result.append({1, lowerRow, item.column + k, character});
        }
    }
    return result;
}

} // namespace kvitor
