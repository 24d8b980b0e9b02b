#pragma once

#include "printing/printvalues.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <span>

namespace kvitor {

// One operation on a cell of the active worksheet. Set: the text becomes the cell's
// content. Append: the cell's current content as text, one space and the text become
// its content, so an empty cell ends up with the word after one space.
struct SheetCellWrite {
    enum class Mode { Set, Append };
    QString address; // column letter in lower case, then the row: "l2"
    Mode mode = Mode::Set;
    QString text;
    // The content is stored as a text entry: the driver puts the apostrophe in front
    // of what it stores, so that a name is never read as a number, a date or a formula.
    // Set for name items; prefixed items carry their apostrophe in `text`.
    bool asTextEntry = false;
    friend bool operator==(const SheetCellWrite&, const SheetCellWrite&) = default;
};

// Places a name that may be too long for one cell. A text of at most `limit`
// characters is set into `first`, then `lowerFirst`. A longer one is split at every
// single space (two spaces give an empty word, a line break stays inside its word);
// one running count adds up the words' lengths without the spaces, and each word is
// appended to `first` then `lowerFirst` while the count is at most `limit`, else to
// `second` then `lowerSecond`.
QList<SheetCellWrite> spreadWords(const QString& text, int limit, const QString& first,
                                  const QString& second, const QString& lowerFirst,
                                  const QString& lowerSecond);

// The cells of one worksheet of the spreadsheet template "pd4.pd4".
class SheetCellMap {
public:
    struct Item {
        CellSource source;
        int limit; // a name item's limit; 0 for a prefixed item
        QStringView first;
        QStringView second; // empty for a prefixed item
        QStringView lowerFirst;
        QStringView lowerSecond;

        bool isName() const { return limit > 0; }
    };

    // The front side, worksheet "lic": the recipient's, the bank's and the kind of
    // payment's requisites.
    static const SheetCellMap& front();
    // The back side, worksheet "obor": the payer's data and the amounts.
    static const SheetCellMap& back();

    const QString& worksheet() const { return m_worksheet; }
    std::span<const Item> items() const { return m_items; }

    // The operations of every item in order: a name item gives those of spreadWords,
    // stored as text entries; a prefixed item sets "'" and the text into the upper cell,
    // then the lower one ("'" alone for an empty text).
    QList<SheetCellWrite> writes(const PrintValues& values) const;

private:
    SheetCellMap(QString worksheet, std::span<const Item> items);

    QString m_worksheet;
    std::span<const Item> m_items;
};

} // namespace kvitor
