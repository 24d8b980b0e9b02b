#pragma once

#include "common/result.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <utility>

// Reading the payload of a payment code in the format of ГОСТ Р 56042-2014, as a tax
// notice carries it: "ST", the version "0001", the encoding digit, the separator, then
// Key=Value pairs joined by the separator.
namespace kvitor::paycode {

enum class Encoding {
    Windows1251 = 1,
    Utf8 = 2,
    Koi8r = 3,
};

// The largest payload read, in bytes (a QR symbol holds at most 2953), and the most
// Key=Value pairs: the format knows fewer than seventy keys.
inline constexpr qsizetype maxPayloadBytes = 4096;
inline constexpr int maxFields = 200;

// The keys a payment code must hold.
inline constexpr std::array<QStringView, 5> mandatoryKeys{u"Name", u"PersonalAcc", u"BankName",
                                                          u"BIC", u"CorrespAcc"};

// A payload read: its encoding, its separator and its pairs in the order of the code,
// each value trimmed.
struct Payment {
    Encoding encoding = Encoding::Windows1251;
    QChar separator;
    QList<std::pair<QString, QString>> fields;

    // The value of the key, compared without regard to case; empty when absent.
    QString value(QStringView key) const;
    bool has(QStringView key) const;
};

// Whether the bytes start as a payment code of this format does ("ST0001"); a picture
// may hold other codes beside it.
bool looksLikePaymentCode(QByteArrayView bytes);

// Reads the payload. Fails, with a Russian sentence for the user, when the bytes are no
// payment code of this format (another header or version), name an unknown encoding, do
// not decode in theirs, are longer than maxPayloadBytes, hold more than maxFields pairs,
// a part that is not Key=Value, the same key twice with different values, or lack a
// mandatory key or its value. Trailing blanks, line ends and NULs are ignored, as are
// empty parts (a separator at the end).
Result<Payment> parsePayment(QByteArrayView bytes);

// The text of KOI8-R bytes.
QString decodeKoi8r(QByteArrayView bytes);

} // namespace kvitor::paycode
