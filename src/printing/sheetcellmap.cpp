/*
 * Holds the cell addresses of both sides of the spreadsheet form and turns print values into an
 * ordered list of cell operations. front() and back() each give one shared map over a constant
 * table. writes() walks that table, sending names through spreadWords() and setting other values
 * directly, once for each half of the page. No spreadsheet is touched here. The operations must be
 * carried out in list order, because an append builds on what the cell already holds.
 */
#include "printing/sheetcellmap.h"

#include <array>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

QList<SheetCellWrite> spreadWords(const QString& text, int limit, const QString& first,
                                  const QString& second, const QString& lowerFirst,
                                  const QString& lowerSecond) {
    using Mode = SheetCellWrite::Mode;
    // This test counts the spaces, the running count below does not. A text over the limit only
    // because of its spaces is therefore appended word by word, yet all of it to the first cell.
    if (text.size() <= limit)
        return {{first, Mode::Set, text}, {lowerFirst, Mode::Set, text}};

    QList<SheetCellWrite> writes;
    qsizetype count = 0;
    // KeepEmptyParts: a double, leading or trailing space gives an empty word.
    const QStringList words = text.split(u' ', Qt::KeepEmptyParts);
    for (const QString& word : words) {
        // With limit 11, "Smith John Paul" (15 characters) gives counts 5, 9 and 13, so "Smith"
        // and "John" go to the first cell and "Paul" to the second. The count never falls, so
        // after one word goes to the second cell all later ones follow and the order is kept.
        count += word.size();
        const bool fits = count <= limit;
        writes.append({fits ? first : second, Mode::Append, word});
        writes.append({fits ? lowerFirst : lowerSecond, Mode::Append, word});
    }
    return writes;
}

namespace {

using Source = CellSource;
using Text = PaymentText;

// The limit 0 makes isName() false, which is how writes() tells these items from names.
constexpr int prefixed = 0;

// In both tables the lower address is the upper one's column thirteen rows further down, as l2 and
// l15; a cell moved in one half has to move in the other.
constexpr std::array<SheetCellMap::Item, 9> frontItems{{
    {Source::recipient(1), 8, u"l2", u"c3", u"l15", u"c16"},
    {Source::recipient(2), prefixed, u"i4", {}, u"i17", {}},
    {Source::recipient(3), prefixed, u"e5", {}, u"e18", {}},
    {Source::recipient(4), prefixed, u"k6", {}, u"k19", {}},
    {Source::bank(1), 15, u"f7", u"c8", u"f20", u"c21"},
    {Source::bank(2), prefixed, u"d9", {}, u"d22", {}},
    {Source::bank(3), prefixed, u"l9", {}, u"l22", {}},
    {Source::paymentType(1), 12, u"g10", u"c11", u"g23", u"c24"},
    {Source::paymentType(2), prefixed, u"j12", {}, u"j25", {}},
}};

constexpr std::array<SheetCellMap::Item, 9> backItems{{
    {Source::text(Text::PayerName), 11, u"e1", u"b2", u"e14", u"b15"},
    {Source::text(Text::PayerAddress), 15, u"d3", u"b4", u"d16", u"b17"},
    {Source::text(Text::PayerInn), prefixed, u"d5", {}, u"d18", {}},
    {Source::text(Text::PayerAccount), prefixed, u"g6", {}, u"g19", {}},
    {Source::text(Text::PaymentTerm), prefixed, u"c7", {}, u"c20", {}},
    {Source::text(Text::TaxAmount), prefixed, u"f8", {}, u"f21", {}},
    {Source::text(Text::Penalty), prefixed, u"e9", {}, u"e22", {}},
    {Source::text(Text::Fine), prefixed, u"e10", {}, u"e23", {}},
    {Source::text(Text::Total), prefixed, u"e11", {}, u"e24", {}},
}};

} // namespace

SheetCellMap::SheetCellMap(QString worksheet, std::span<const Item> items)
    : m_worksheet(std::move(worksheet))
    , m_items(items) {}

const SheetCellMap& SheetCellMap::front() {
    // The map keeps only a span, which stays valid because the table has static storage.
    static const SheetCellMap map(u"lic"_s, frontItems);
    return map;
}

const SheetCellMap& SheetCellMap::back() {
    static const SheetCellMap map(u"obor"_s, backItems);
    return map;
}

QList<SheetCellWrite> SheetCellMap::writes(const PrintValues& values) const {
    using Mode = SheetCellWrite::Mode;
    QList<SheetCellWrite> result;
    for (const Item& item : m_items) {
        const QString value = values.value(item.source);
        if (!item.isName()) {
            // The apostrophe makes the entry text, so that a long account number is not turned
            // into a rounded number. asTextEntry stays false here, or applySheetWrite() would add
            // a second apostrophe.
            const QString entry = u"'"_s + value;
            result.append({item.first.toString(), Mode::Set, entry});
            result.append({item.lowerFirst.toString(), Mode::Set, entry});
            continue;
        }
        QList<SheetCellWrite> spread =
            spreadWords(value, item.limit, item.first.toString(), item.second.toString(),
                        item.lowerFirst.toString(), item.lowerSecond.toString());
        // spreadWords() leaves the flag unset, so it is set on its result, for appended words as
        // well as whole texts.
        for (SheetCellWrite& write : spread)
            write.asTextEntry = true;
        result.append(spread);
    }
    return result;
}

} // namespace kvitor
