// Spreads a fuzzed name over the two cells of a spreadsheet item. A short text goes
// whole into the first upper and lower cells; a longer one goes word by word: every
// word lands exactly once in an upper and once in the matching lower cell, in order,
// the words of the first cells are a prefix whose length stays within the limit, and
// the cells, filled as a worksheet fills them, give back the text.
#include "printing/sheetcellmap.h"

#include <QMap>

#include <cstdint>
#include <cstdlib>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int limit = data[0] % 40;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString first = u"l2"_s, second = u"c3"_s, lowerFirst = u"l15"_s, lowerSecond = u"c16"_s;
    const QList<SheetCellWrite> writes =
        spreadWords(text, limit, first, second, lowerFirst, lowerSecond);
    using Mode = SheetCellWrite::Mode;

    if (text.size() <= limit) {
        const QList<SheetCellWrite> whole{{first, Mode::Set, text}, {lowerFirst, Mode::Set, text}};
        if (writes != whole)
            std::abort();
        return 0;
    }

    const QStringList words = text.split(u' ');
    if (writes.size() != 2 * words.size())
        std::abort();
    QMap<QString, QString> cells;
    qsizetype firstLength = 0;
    bool inSecond = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const SheetCellWrite& upper = writes[2 * i];
        const SheetCellWrite& lower = writes[2 * i + 1];
        if (upper.mode != Mode::Append || lower.mode != Mode::Append || upper.asTextEntry ||
            upper.text != words[i] || lower.text != words[i])
            std::abort();
        const bool toFirst = upper.address == first;
        if (!toFirst && upper.address != second)
            std::abort();
        if (lower.address != (toFirst ? lowerFirst : lowerSecond))
            std::abort();
        if (toFirst) {
            if (inSecond)
                std::abort(); // the first cells hold a prefix of the words
            firstLength += words[i].size();
        } else {
            inSecond = true;
        }
        for (const SheetCellWrite* write : {&upper, &lower})
            cells[write->address] += u' ' + write->text;
    }
    if (firstLength > limit)
        std::abort();
    if (cells.value(first) != cells.value(lowerFirst) ||
        cells.value(second) != cells.value(lowerSecond))
        std::abort();
    // Each cell starts with the space an empty cell gets; together they hold the text.
    const QString together = cells.value(first) + cells.value(second);
    if (together.mid(1) != text)
        std::abort();
    return 0;
}
