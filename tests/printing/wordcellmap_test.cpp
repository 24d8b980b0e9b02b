/*
 * Checks which table cells of the word-processor form a payment document is written to, in what
 * order and with what text. One sample document feeds the tests: the first compares the full list
 * of writes with one built item by item, the second compares only the set of cells touched, and
 * the last two change single values to show the effect of empty and short ones. Throughout, a cell
 * of the upper half has its twin 23 rows lower.
 */
#include "printing/wordcellmap.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace kvitor {

// Stands in the namespace of WordCellWrite because GoogleTest looks it up through the argument's
// type; in the unnamed namespace below it would not be found.
void PrintTo(const WordCellWrite& write, std::ostream* out) {
    *out << "(" << write.table << ", " << write.row << ", " << write.column << ", \""
         << write.text.toStdString() << "\")";
}

} // namespace kvitor

namespace {

using Text = PaymentText;

// A document whose per-character values have the lengths the directory editors demand
// (INN 10, OKATO 11, account 20, BIK 9, correspondent account 20) and a 12-character
// payer INN and a 20-character payer account.
PrintValues fullDocument() {
    PrintValues values;
    // The lists are read by index: 1 is the name, 2 the OKATO, 3 the INN and 4 the account. The
    // lengths fix the number of writes, so changing one here also changes the totals and column
    // ranges expected below.
    values.recipient = {u"1"_s, u"УФК по г. Москве"_s, u"45286555000"_s, u"7707329152"_s,
                        u"40101810800000010041"_s};
    values.bank = {u"1"_s, u"ГУ Банка России по ЦФО"_s, u"044525000"_s, u"30101810400000000225"_s};
    values.paymentType = {u"1"_s, u"Налог на имущество"_s, u"18210601010031000110"_s};
    values.setText(Text::PayerName, u"Иванов Иван Иванович"_s);
    values.setText(Text::PayerAddress, u"ул. Полевая, д. 5\r\nкв. 12"_s);
    values.setText(Text::PayerInn, u"772345678901"_s);
    values.setText(Text::PayerAccount, u"12345678901234567890"_s);
    values.setText(Text::PaymentTerm, u"01.12.2024"_s);
    values.setText(Text::TaxAmount, u"250,5"_s);
    values.setText(Text::Penalty, u"0"_s);
    values.setText(Text::Fine, u"0"_s);
    values.setText(Text::Total, u"250,50"_s);
    return values;
}

// The writes one item gives, built the long way from the item's place and value.
void expectItem(QList<WordCellWrite>& out, int row, int column, bool perCharacter,
                const QString& value) {
    // A whole value gives its two writes even when it is empty.
    if (!perCharacter) {
        out.append({1, row, column, value});
        out.append({1, row + 23, column, value});
        return;
    }
    // One character goes to each cell, moving right from the item's first column. An empty value
    // never enters the loop and so gives no write.
    for (int k = 0; k < value.size(); ++k) {
        out.append({1, row, column + k, QString(value[k])});
        out.append({1, row + 23, column + k, QString(value[k])});
    }
}

TEST(WordCellMap, fullDocument_gives226WritesInTheMapsOrder) {
    const PrintValues v = fullDocument();
    QList<WordCellWrite> expected;
    expectItem(expected, 2, 3, false, v.recipient[1]);
    expectItem(expected, 4, 3, true, v.recipient[3]);
    expectItem(expected, 4, 16, true, v.recipient[2]);
    expectItem(expected, 6, 3, true, v.recipient[4]);
    expectItem(expected, 6, 24, false, v.bank[1]);
    expectItem(expected, 8, 4, true, v.bank[2]);
    expectItem(expected, 8, 14, true, v.bank[3]);
    expectItem(expected, 10, 3, false, v.paymentType[1]);
    expectItem(expected, 10, 5, false, v.paymentType[2]);
    expectItem(expected, 12, 4, false, v.text(Text::PayerName));
    expectItem(expected, 14, 4, false, v.text(Text::PayerAddress));
    expectItem(expected, 16, 4, true, v.text(Text::PayerInn));
    expectItem(expected, 16, 17, true, v.text(Text::PayerAccount));
    expectItem(expected, 18, 4, false, v.text(Text::PaymentTerm));
    expectItem(expected, 18, 6, false, v.text(Text::TaxAmount));
    expectItem(expected, 20, 4, false, v.text(Text::Penalty));
    expectItem(expected, 20, 6, false, v.text(Text::Fine));
    expectItem(expected, 20, 8, false, v.text(Text::Total));

    const QList<WordCellWrite> writes = WordCellMap::writes(v);
    // Eleven items are written whole. The per-character ones have 10 + 11 + 20 + 9 + 20 + 12 + 20
    // = 102 characters, and both halves together make 2 * 113 = 226 writes.
    EXPECT_EQ(writes.size(), 2 * (11 + 102));
    EXPECT_EQ(writes, expected);
    // The first writes of the recipient's INN alternate upper and lower cell.
    ASSERT_GE(writes.size(), 7);
    // Writes 0 and 1 are the recipient's name, so the INN "7707329152" begins at index 2.
    EXPECT_EQ(writes[2], (WordCellWrite{1, 4, 3, u"7"_s}));
    EXPECT_EQ(writes[3], (WordCellWrite{1, 27, 3, u"7"_s}));
    EXPECT_EQ(writes[4], (WordCellWrite{1, 4, 4, u"7"_s}));
    EXPECT_EQ(writes[5], (WordCellWrite{1, 27, 4, u"7"_s}));
    EXPECT_EQ(writes[6], (WordCellWrite{1, 4, 5, u"0"_s}));
}

// The cells of the upper half that a document of the demanded lengths writes, row by
// row, and the same cells 23 rows lower in the lower half.
TEST(WordCellMap, fullDocument_writesExactlyTheCellsOfTheTemplate) {
    auto range = [](int from, int to) {
        std::set<int> cells;
        for (int c = from; c <= to; ++c)
            cells.insert(c);
        return cells;
    };
    auto join = [](std::set<int> a, const std::set<int>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const std::map<int, std::set<int>> upper{
        {2, {3}},
        {4, join(range(3, 12), range(16, 26))},
        {6, join(range(3, 22), {24})},
        {8, join(range(4, 12), range(14, 33))},
        {10, {3, 5}},
        {12, {4}},
        {14, {4}},
        {16, join(range(4, 15), range(17, 36))},
        {18, {4, 6}},
        {20, {4, 6, 8}},
    };
    // Sets drop repeats, so a cell written twice would not show here; the exact list in the test
    // above covers that.
    std::map<int, std::set<int>> written;
    for (const WordCellWrite& write : WordCellMap::writes(fullDocument())) {
        EXPECT_EQ(write.table, 1);
        written[write.row].insert(write.column);
    }
    std::map<int, std::set<int>> expected = upper;
    // The loop walks upper and inserts into its copy. Rows 2 to 20 become 25 to 43, so the two
    // halves do not overlap.
    for (const auto& [row, cells] : upper)
        expected[row + 23] = cells;
    EXPECT_EQ(written, expected);
}

TEST(WordCellMap, emptyPerCharacterValue_writesNothing_emptyWholeValue_isStillWritten) {
    PrintValues values = fullDocument();
    values.setText(Text::PayerAccount, QString());
    values.setText(Text::Penalty, QString());
    const QList<WordCellWrite> writes = WordCellMap::writes(values);
    // The 20 digits of the account fall away in both halves, which makes 40; the empty penalty
    // keeps its two writes.
    EXPECT_EQ(writes.size(), 226 - 40);
    for (const WordCellWrite& write : writes) {
        // Row 39 is row 16 in the lower half. The payer's INN ends at cell 15 and the account
        // would start at 17, so a column from 17 on means that part of the account was written.
        if (write.row == 16 || write.row == 39) {
            EXPECT_LT(write.column, 17) << write.row << ", " << write.column;
        }
    }
    EXPECT_TRUE(writes.contains(WordCellWrite{1, 20, 4, QString()}));
    EXPECT_TRUE(writes.contains(WordCellWrite{1, 43, 4, QString()}));
}

TEST(WordCellMap, valuesAreWrittenAsTheyStand) {
    PrintValues values = fullDocument();
    // The three digits take cells 3 to 5. Each item starts at a fixed column, so what follows does
    // not move up.
    values.recipient[3] = u"123"_s; // a short INN: the OKATO still starts at cell 16
    const QList<WordCellWrite> writes = WordCellMap::writes(values);
    for (const WordCellWrite& expected : {
             WordCellWrite{1, 18, 6, u"250,5"_s},
             WordCellWrite{1, 41, 6, u"250,5"_s},
             WordCellWrite{1, 10, 5, u"18210601010031000110"_s},
             WordCellWrite{1, 33, 5, u"18210601010031000110"_s},
             WordCellWrite{1, 14, 4, u"ул. Полевая, д. 5\r\nкв. 12"_s},
             WordCellWrite{1, 37, 4, u"ул. Полевая, д. 5\r\nкв. 12"_s},
             WordCellWrite{1, 4, 5, u"3"_s},
             WordCellWrite{1, 4, 16, u"4"_s},
             WordCellWrite{1, 27, 26, u"0"_s},
         })
        EXPECT_TRUE(writes.contains(expected))
            << expected.row << ", " << expected.column << ": " << qPrintable(expected.text);
    // The full INN has "7" as its fourth digit, which would stand in cell 6; the short one must
    // not reach that far.
    EXPECT_FALSE(writes.contains(WordCellWrite{1, 4, 6, u"7"_s}));
}

} // namespace
