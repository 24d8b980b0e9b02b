/*
 * Checks before printing whether values written one character to a cell fit the boxes of the word
 * template. boxRows() names the table rows to be read, and boxProblems() takes their cells and
 * compares each value's length with what boxCount() finds in both halves. The positions come from
 * WordCellMap, the same table that places the characters, so check and output can't drift apart.
 * Nothing here changes the template.
 */
#include "printing/templateboxes.h"

#include "printing/wordcellmap.h"
#include "taxform/taxform.h"

#include <algorithm>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

// The caption that names a per-character value in a message.
QString captionOf(CellSource source) {
    switch (source.kind) {
    case CellSource::Kind::Recipient:
        switch (source.index) {
        case 2:
            return u"Код ОКАТО получателя платежа"_s;
        case 3:
            return u"ИНН получателя платежа"_s;
        case 4:
            return u"Номер счета получателя платежа"_s;
        }
        // Column 1, the recipient's name, is written whole and never needs a caption here; it
        // would get the empty string.
        break;
    case CellSource::Kind::Bank:
        return source.index == 2 ? u"БИК банка"_s : u"Корсчет банка"_s;
    case CellSource::Kind::PaymentType:
        return u"Код КБК"_s;
    case CellSource::Kind::Text:
        return boxCaption(PaymentText(source.index));
    }
    return {};
}

// The first cells of the map's other items in the row.
QList<int> startsInRow(int row, const WordCellMap::Item& except) {
    QList<int> starts;
    for (const WordCellMap::Item& item : WordCellMap::items()) {
        // Items are told apart by address, so `except` must be a reference into
        // WordCellMap::items() and not a copy; a copy would list the item's own start too.
        if (item.row == row && &item != &except)
            starts.append(item.column);
    }
    return starts;
}

} // namespace

QList<int> boxRows() {
    QList<int> rows;
    for (const WordCellMap::Item& item : WordCellMap::items()) {
        if (!item.perCharacter)
            continue;
        for (const int row : {item.row, item.row + WordCellMap::lowerHalfOffset}) {
            // Two items may share a row, as ИНН and ОКАТО do in row 4, and each row is wanted
            // once.
            if (!rows.contains(row))
                rows.append(row);
        }
    }
    return rows;
}

int boxCount(const QList<TemplateCell>& row, int first, const QList<int>& otherStarts) {
    if (first < 1 || first > row.size())
        return 0;
    // The first cell sets the pattern. If it holds text itself, the loop stops at once and the
    // count is 0.
    const QString& look = row[first - 1].look;
    int count = 0;
    for (int column = first; column <= row.size(); ++column) {
        const TemplateCell& cell = row[column - 1];
        // A neighbour's boxes may look just the same, so its start has to end the run: from cell 3
        // with another item at 16, at most 13 boxes are counted.
        if (column > first && otherStarts.contains(column))
            break;
        if (!cell.text.trimmed().isEmpty() || cell.look != look)
            break;
        ++count;
    }
    return count;
}

QStringList boxProblems(const TemplateRows& rows, const PrintValues& values,
                        QStringView templateName) {
    QStringList problems;
    for (const WordCellMap::Item& item : WordCellMap::items()) {
        if (!item.perCharacter)
            continue;
        // The length is in QString units, the same ones WordCellMap::writes() spreads over the
        // cells. An empty value takes no cell and can't fail.
        const qsizetype length = values.value(item.source).size();
        if (length == 0)
            continue;
        const int lowerRow = item.row + WordCellMap::lowerHalfOffset;
        // Both halves must hold the value, so the smaller count decides. The other starts are
        // looked up by the upper row for both, since the halves use the same columns.
        const int boxes =
            std::min(boxCount(rows.value(item.row), item.column, startsInRow(item.row, item)),
                     boxCount(rows.value(lowerRow), item.column, startsInRow(item.row, item)));
        if (length > boxes)
            problems.append(u"«%1» не помещается в шаблон «%2»: знаков в нём %3, а клеток для "
                            u"него %4 (без пробелов и других знаков между цифрами)."_s
                                .arg(captionOf(item.source), templateName)
                                .arg(length)
                                .arg(boxes));
    }
    return problems;
}

} // namespace kvitor
