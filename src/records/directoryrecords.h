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

// A key as stored: a whole number from 1 to maxKey in decimal digits (leading zeros
// are tolerated). Nothing for any other text.
std::optional<int> parseKey(QStringView field);

// The key for a new record from the last line of the directory's list (an empty
// text for an empty list): 1 after an empty line, else the last key plus one.
// Refuses, with a message for the user, a last line whose key is not a whole number
// from 1 to maxKey (a hand-edited file) and a key that would pass maxKey.
Result<int> nextKey(const QString& lastLine);

} // namespace kvitor
