/*
 * Builds the text and bytes of a payment QR code from the form's values. The values are cleaned
 * first, then the mandatory ones are checked and the optional ones gathered. The finished field
 * list decides the encoding, and after it the separator. Both are needed before the mandatory
 * block can be measured in bytes, which is why that check comes last. A refusal at any step gives
 * nothing rather than a partial payload.
 */
#include "qr/paymentpayload.h"

#include "records/cp1251.h"
#include "common/amount.h"

#include <QList>
#include <QStringList>

#include <utility>

namespace kvitor::qr {

using namespace Qt::Literals::StringLiterals;

namespace {

// The value on one line, without blanks around it.
QString oneLine(const QString& value) {
    QString text = value;
    // The pair goes first; otherwise "a\r\nb" would get two spaces instead of one. Trimming comes
    // last so that breaks at the ends vanish too.
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text.trimmed();
}

// Accepts only 0 to 9, not the digits of other scripts, and refuses an empty text.
bool allDigits(const QString& text) {
    for (const QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return false;
    }
    return !text.isEmpty();
}

// The amount in kopecks, or nothing when the text is no positive amount.
std::optional<std::int64_t> kopecks(const QString& total, const QLocale& locale) {
    // The parsed value is in ten-thousandths: 12.3456 is 123456, which gives 1234 and, as the
    // remainder 56 is at least 50, 1235 kopecks. Negative values never reach the rounding.
    const Result<std::int64_t> parsed = amount::parse(total, locale);
    if (!parsed || parsed.value() <= 0)
        return std::nullopt;
    // Ten-thousandths to hundredths, half away from zero.
    return (parsed.value() / 100) + (parsed.value() % 100 >= 50 ? 1 : 0);
}

// With both parts empty the result is empty, and the caller then leaves the field out.
QString purposeOf(const QString& name, const QString& term) {
    if (term.isEmpty())
        return name;
    if (name.isEmpty())
        return u"Срок уплаты "_s + term;
    return name + u", срок уплаты "_s + term;
}

using Field = std::pair<QString, QString>;

QByteArray encoded(const QString& text, char encoding) {
    return encoding == '1' ? cp1251::encode(text) : text.toUtf8();
}

QString joined(const QList<Field>& fields, QChar separator, char encoding) {
    QString text = u"ST0001"_s + QChar::fromLatin1(encoding);
    // The separator precedes each field, so the header is followed by one and the text ends
    // without one: "ST00011|Name=A|BIC=1".
    for (const auto& [key, value] : fields)
        text += separator + key + u'=' + value;
    return text;
}

} // namespace

std::optional<PaymentPayload> buildPaymentPayload(const PaymentDetails& details,
                                                  const QLocale& locale) {
    const QString name = oneLine(details.recipientName);
    const QString account = oneLine(details.recipientAccount);
    const QString bankName = oneLine(details.bankName);
    const QString bik = oneLine(details.bik);
    QString correspondent = oneLine(details.correspondentAccount);
    // Filled in before the checks, which is why this field is missing from the test for empty
    // values.
    if (correspondent.isEmpty())
        correspondent = u"0"_s;
    if (name.isEmpty() || account.isEmpty() || bankName.isEmpty() || bik.isEmpty())
        return std::nullopt;
    // Sizes are in UTF-16 units of the cleaned text, so blanks around a value do not count.
    if (name.size() > nameLimit || account.size() > accountLimit ||
        bankName.size() > bankNameLimit || bik.size() > bikLimit ||
        correspondent.size() > accountLimit)
        return std::nullopt;

    const QList<Field> mandatory{{u"Name"_s, name},
                                 {u"PersonalAcc"_s, account},
                                 {u"BankName"_s, bankName},
                                 {u"BIC"_s, bik},
                                 {u"CorrespAcc"_s, correspondent}};
    QList<Field> optional;
    auto add = [&optional](const QString& key, const QString& value) {
        if (!value.isEmpty())
            optional.append({key, value});
    };
    add(u"PayeeINN"_s, oneLine(details.recipientInn));
    add(u"CBC"_s, oneLine(details.kbk));
    const QString territory = oneLine(details.territoryCode);
    // A code of any other length is dropped silently and does not stop the payload.
    if (allDigits(territory) && (territory.size() == 8 || territory.size() == 11))
        add(u"OKTMO"_s, territory);
    add(u"PayerINN"_s, oneLine(details.payerInn));
    // Skipping empty parts keeps double blanks from shifting the words. value() gives an empty
    // string past the end, which add() drops; "A B C D" gives A, B and "C D".
    const QStringList words = oneLine(details.payerName).split(u' ', Qt::SkipEmptyParts);
    add(u"LastName"_s, words.value(0));
    add(u"FirstName"_s, words.value(1));
    add(u"MiddleName"_s, words.mid(2).join(u' '));
    add(u"PayerAddress"_s, oneLine(details.payerAddress));
    // The cut is made after joining, so a long payment name pushes out the term first.
    add(u"Purpose"_s,
        purposeOf(oneLine(details.paymentName), oneLine(details.paymentTerm)).left(purposeLimit));
    if (const auto sum = kopecks(oneLine(details.total), locale))
        add(u"Sum"_s, QString::number(*sum));
    add(u"TechCode"_s, u"03"_s);

    const QList<Field> all = mandatory + optional;
    bool fitsCp1251 = true;
    for (const auto& field : all) {
        // One character outside Windows-1251 in any field, optional ones included, switches the
        // whole payload to UTF-8.
        if (cp1251::firstUnencodable(field.second) >= 0)
            fitsCp1251 = false;
    }
    const char encoding = fitsCp1251 ? '1' : '2';

    std::optional<QChar> separator;
    for (const QChar candidate : separators) {
        bool free = true;
        // Testing the values is enough, as no key contains a candidate. A single '|' in an address
        // moves every field to '#'.
        for (const auto& field : all)
            free = free && !field.second.contains(candidate);
        if (free) {
            separator = candidate;
            break;
        }
    }
    if (!separator)
        return std::nullopt;

    // Fields within their own limits can still fail here: a name of 160 Cyrillic letters takes 320
    // bytes in UTF-8.
    if (encoded(joined(mandatory, *separator, encoding), encoding).size() > mandatoryBlockLimit)
        return std::nullopt;
    PaymentPayload payload;
    payload.text = joined(all, *separator, encoding);
    payload.bytes = encoded(payload.text, encoding);
    payload.encoding = encoding;
    payload.separator = *separator;
    return payload;
}

} // namespace kvitor::qr
