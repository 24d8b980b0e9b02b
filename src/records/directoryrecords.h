#pragma once

#include "common/result.h"

#include <QString>
#include <QStringView>

#include <optional>

// The three reference directories and the numbering of their records. The first
// field of every directory record is its key.
namespace kvitor {

// Keys run from 1 to this; a directory holds at most this many lines.
inline constexpr int maxKey = 32767;

struct BankRecord {
    static constexpr QStringView fileName = u"bank.pd4";
    enum Field { Key, BankName, Bik, CorrAccount, FieldCount };
};

struct RecipientRecord {
    static constexpr QStringView fileName = u"polplat.pd4";
    // The file keeps the territory code before the taxpayer number.
    enum Field { Key, RecipientName, Okato, Inn, Account, FieldCount };
};

struct PaymentTypeRecord {
    static constexpr QStringView fileName = u"vidplat.pd4";
    enum Field { Key, PaymentName, Kbk, FieldCount };
};

// A key as stored: a whole number from 1 to maxKey in the decimal digits 0-9, leading
// zeros tolerated ("007" is 7). Nothing for any other text: empty, a sign ("+5", "-1"),
// a blank anywhere (" 5"), any other character ("5a", "abc"), 0, or more than maxKey.
std::optional<int> parseKey(QStringView field);

// The key for a new record from the last line of the directory's list (an empty text
// for an empty list). Only that line is looked at, not the largest key in the file, so
// the key of a deleted last line is given again.
// - An empty line (no fields): 1.
// - A first field that parseKey() accepts and that is below maxKey: that key plus one.
// - A first field that parseKey() refuses (a hand-edited file: "abc", "0", "-1",
//   "32768", an empty first field as in ";name"): a refusal whose message shows the
//   field and asks to correct or delete the last line.
// - A last key of maxKey: a refusal saying the directory is full, since the next key
//   would pass the limit.
// A refusal gives no key at all, so a hand-edited last line never yields a wrong key.
Result<int> nextKey(const QString& lastLine);

} // namespace kvitor
