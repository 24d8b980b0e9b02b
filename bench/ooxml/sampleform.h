/*
 * Turns one fixed set of payment fields into flat lists of cell writes, one list for the word
 * table and one for each worksheet. wordWrites() expands a table of items over both halves of the
 * form, while sheetOperations() does the same through two helpers that add to its output vector.
 * The lists are meant to be replayed from first to last: on the worksheets an appending operation
 * builds on what earlier ones left in the cell. No state is kept between calls, so each call
 * builds its list anew.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// A complete sample payment document as the print operations would write it into the
// templates: the same cells, in the same order, for the benchmarks and the render tool.
namespace kvitor::sample {

struct WordWrite {
    int row;
    int column;
    QString text;
};

struct SheetOperation {
    QString address;
    // When true, the text is to be joined to the cell's present content, which the caller has to
    // read first; when false, it replaces that content.
    bool append;
    QString text;
};

// The 226 writes of the word template: whole items upper then lower, per-character items
// alternating upper and lower cell, lower row = upper row + 23.
inline std::vector<WordWrite> wordWrites() {
    struct Item {
        int row;
        int column;
        bool perCharacter;
        QString value;
    };
    using namespace Qt::Literals::StringLiterals;
    // The 11 whole items give 22 writes, and the 102 characters of the others give 204, together
    // 226. That number is repeated in the benchmark's labels, so a changed value here can make
    // them wrong.
    const std::vector<Item> items = {
        {2, 3, false, u"УФК по г. Москве (ИФНС России № 7 по г. Москве)"_s},
        {4, 3, true, u"7707329152"_s},
        {4, 16, true, u"45286555000"_s},
        {6, 3, true, u"40101810800000010041"_s},
        {6, 24, false, u"Отделение 1 Москва"_s},
        {8, 4, true, u"044583001"_s},
        {8, 14, true, u"30101810400000000225"_s},
        {10, 3, false, u"Налог на имущество физических лиц"_s},
        {10, 5, false, u"18210601020031000110"_s},
        {12, 4, false, u"Иванов Иван Иванович"_s},
        {14, 4, false, u"г. Москва, ул. Полевая, д. 5,\r\nкв. 12"_s},
        {16, 4, true, u"770712345678"_s},
        {16, 17, true, u"12345678901234567890"_s},
        {18, 4, false, u"01.12.2026"_s},
        {18, 6, false, u"1250,00"_s},
        {20, 4, false, u"12,50"_s},
        {20, 6, false, u"0,00"_s},
        {20, 8, false, u"1262,50"_s},
    };
    std::vector<WordWrite> out;
    for (const Item& item : items) {
        if (!item.perCharacter) {
            out.push_back({item.row, item.column, item.value});
            out.push_back({item.row + 23, item.column, item.value});
            continue;
        }
        // One character per cell, moving right: "7707329152" from column 3 fills columns 3 to 12
        // of row 4 and of row 27, which makes 20 writes.
        for (qsizetype k = 0; k < item.value.size(); ++k) {
            const int column = item.column + static_cast<int>(k);
            out.push_back({item.row, column, item.value.mid(k, 1)});
            out.push_back({item.row + 23, column, item.value.mid(k, 1)});
        }
    }
    return out;
}

// Word spreading of a name over a first and a second cell in each half.
inline void spreadWords(std::vector<SheetOperation>& out, const QString& text, int limit,
                        const QString& first, const QString& second, const QString& first2,
                        const QString& second2) {
    // A text that fits goes whole into the first cell of each half, replacing what is there; the
    // second cells are not touched.
    if (text.size() <= limit) {
        out.push_back({first, false, text});
        out.push_back({first2, false, text});
        return;
    }
    qsizetype count = 0;
    for (const QString& word : text.split(u' ')) {
        // Only letters of the words are counted, not the spaces between them. For "Иванов Иван
        // Иванович" with limit 11 the count runs 6, 10, 18, so two words go to the first cell and
        // the third to the second. The count never falls, so once a word has gone to the second
        // cell the rest follow it and the order of words is kept.
        count += word.size();
        const bool inFirst = count <= limit;
        out.push_back({inFirst ? first : second, true, word});
        out.push_back({inFirst ? first2 : second2, true, word});
    }
}

// By spreadsheet convention a leading apostrophe marks an entry as text. Read as a number,
// "044583001" would lose its first zero and a 20-digit account its last digits.
inline void prefixed(std::vector<SheetOperation>& out, const QString& text, const QString& upper,
                     const QString& lower) {
    out.push_back({upper, false, u'\'' + text});
    out.push_back({lower, false, u'\'' + text});
}

// The operations on the worksheet "lic" (front side) or "obor" (back side).
inline std::vector<SheetOperation> sheetOperations(const QString& sheet) {
    using namespace Qt::Literals::StringLiterals;
    std::vector<SheetOperation> out;
    // Any name other than "lic" gets the back side. In both branches a lower cell lies 13 rows
    // under its upper one, as i17 under i4.
    if (sheet == u"lic") {
        spreadWords(out, u"УФК по г. Москве (ИФНС России № 7 по г. Москве)"_s, 8, u"l2"_s, u"c3"_s,
                    u"l15"_s, u"c16"_s);
        prefixed(out, u"45286555000"_s, u"i4"_s, u"i17"_s);
        prefixed(out, u"7707329152"_s, u"e5"_s, u"e18"_s);
        prefixed(out, u"40101810800000010041"_s, u"k6"_s, u"k19"_s);
        spreadWords(out, u"Отделение 1 Москва ГУ Банка России"_s, 15, u"f7"_s, u"c8"_s, u"f20"_s,
                    u"c21"_s);
        prefixed(out, u"044583001"_s, u"d9"_s, u"d22"_s);
        prefixed(out, u"30101810400000000225"_s, u"l9"_s, u"l22"_s);
        spreadWords(out, u"Налог на имущество физических лиц"_s, 12, u"g10"_s, u"c11"_s, u"g23"_s,
                    u"c24"_s);
        prefixed(out, u"18210601020031000110"_s, u"j12"_s, u"j25"_s);
    } else {
        spreadWords(out, u"Иванов Иван Иванович"_s, 11, u"e1"_s, u"b2"_s, u"e14"_s, u"b15"_s);
        spreadWords(out, u"г. Москва, ул. Полевая, д. 5, кв. 12"_s, 15, u"d3"_s, u"b4"_s, u"d16"_s,
                    u"b17"_s);
        prefixed(out, u"770712345678"_s, u"d5"_s, u"d18"_s);
        prefixed(out, u"12345678901234567890"_s, u"g6"_s, u"g19"_s);
        prefixed(out, u"01.12.2026"_s, u"c7"_s, u"c20"_s);
        prefixed(out, u"1250,00"_s, u"f8"_s, u"f21"_s);
        prefixed(out, u"12,50"_s, u"e9"_s, u"e22"_s);
        prefixed(out, u"0,00"_s, u"e10"_s, u"e23"_s);
        prefixed(out, u"1262,50"_s, u"e11"_s, u"e24"_s);
    }
    return out;
}

} // namespace kvitor::sample
