#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <optional>

// The payload of a payment QR code in the format of ГОСТ Р 56042-2014: the header
// "ST0001", the encoding digit, the separator, then Key=Value pairs.
namespace kvitor::qr {

// The requisites of one payment document as the form holds them, unformatted.
struct PaymentDetails {
    QString recipientName;        // Name
    QString recipientAccount;     // PersonalAcc
    QString bankName;             // BankName
    QString bik;                  // BIC
    QString correspondentAccount; // CorrespAcc
    QString recipientInn;         // PayeeINN
    QString kbk;                  // CBC
    QString territoryCode;        // OKTMO when it has 8 or 11 digits
    QString payerName;            // LastName, FirstName, MiddleName
    QString payerAddress;         // PayerAddress
    QString payerInn;             // PayerINN
    QString paymentName;          // Purpose, with the term
    QString paymentTerm;
    QString total; // Sum, read by the locale
};

// The payload as text and as the bytes the symbol carries.
struct PaymentPayload {
    QString text;
    QByteArray bytes;
    char encoding = '1'; // '1' Windows-1251, '2' UTF-8
    QChar separator;
};

// Field limits, in characters, and the limit of the mandatory block, in bytes.
inline constexpr int nameLimit = 160;
inline constexpr int accountLimit = 20;
inline constexpr int bankNameLimit = 45;
inline constexpr int bikLimit = 9;
inline constexpr int purposeLimit = 210;
inline constexpr int mandatoryBlockLimit = 300;

// The characters the builder may separate the fields with, in order of preference.
inline constexpr QStringView separators = u"|#;^~`@$%&*+!:";

// Builds the payload. Every value is trimmed and its line breaks become single spaces.
// Mandatory: Name, PersonalAcc, BankName, BIC, CorrespAcc ("0" when empty); then, each
// only when it has a value: PayeeINN, CBC, OKTMO, PayerINN, LastName, FirstName,
// MiddleName, PayerAddress, Purpose (cut to its limit), Sum in kopecks (only for a valid
// positive amount read by `locale`, rounded half away from zero), and TechCode "03".
// The payer's name: three words are last, first and middle name; one word the last
// name, two the last and first name, more than three the last, the first and the rest
// as the middle name. Windows-1251 (digit 1) unless a character needs UTF-8 (digit 2).
// The separator is the first of separators no value holds. Nothing when a mandatory
// field other than CorrespAcc is empty, a mandatory field is longer than its limit, the
// mandatory block (header included) exceeds its limit, or every separator is taken.
std::optional<PaymentPayload> buildPaymentPayload(const PaymentDetails& details,
                                                  const QLocale& locale);

} // namespace kvitor::qr
