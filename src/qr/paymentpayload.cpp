#include "qr/paymentpayload.h"

#include "common/amount.h"
#include "records/cp1251.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace kvitor::qr {

using namespace Qt::Literals::StringLiterals;

namespace {

// The value on one line, without blanks around it.
QString oneLine(const QString& value) {
    QString text = value;
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text.trimmed();
}

bool allDigits(const QString& text) {
    for (const QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return false;
    }
    return !text.isEmpty();
}

// The amount in kopecks, or nothing when the text is no positive amount.
std::optional<std::int64_t> kopecks(const QString& total, const QLocale& locale) {
    const Result<std::int64_t> parsed = amount::parse(total, locale);
    if (!parsed || parsed.value() <= 0)
        return std::nullopt;
    // Ten-thousandths to hundredths, half away from zero.
    return (parsed.value() / 100) + (parsed.value() % 100 >= 50 ? 1 : 0);
}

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

// How many of the text's first characters take at most `bytes` bytes in the encoding.
int charactersWithin(const QString& text, qsizetype bytes, char encoding) {
    if (encoding == '1')
        return int(std::min<qsizetype>(text.size(), bytes));
    qsizetype used = 0;
    int count = 0;
    while (count < text.size()) {
        const bool pair = text[count].isHighSurrogate() && count + 1 < text.size();
        const qsizetype size = QStringView(text).mid(count, pair ? 2 : 1).toUtf8().size();
        if (used + size > bytes)
            break;
        used += size;
        count += pair ? 2 : 1;
    }
    return count;
}

QString joined(const QList<Field>& fields, QChar separator, char encoding) {
    QString text = u"ST0001"_s + QChar::fromLatin1(encoding);
    for (const auto& [key, value] : fields)
        text += separator + key + u'=' + value;
    return text;
}

} // namespace

QString shortened(const QString& text, int limit) {
    if (text.size() <= limit)
        return text;
    int cut = limit;
    if (cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    // A blank at the limit itself ends a whole word too.
    const qsizetype blank = text.lastIndexOf(u' ', limit);
    if (blank >= limit - limit / 3 && blank > 0)
        cut = int(blank);
    QString result = text.left(cut);
    while (!result.isEmpty() && (result.back() == u' ' || result.back() == u','))
        result.chop(1);
    return result.isEmpty() ? text.left(cut) : result;
}

Result<PaymentPayload> buildPaymentPayload(const PaymentDetails& details, const QLocale& locale) {
    QString name = shortened(oneLine(details.recipientName), nameLimit);
    const QString account = oneLine(details.recipientAccount);
    const QString bankName = shortened(oneLine(details.bankName), bankNameLimit);
    const QString bik = oneLine(details.bik);
    QString correspondent = oneLine(details.correspondentAccount);
    if (correspondent.isEmpty())
        correspondent = u"0"_s;
    if (name.isEmpty())
        return Error{u"не указано наименование получателя платежа"_s};
    if (account.isEmpty())
        return Error{u"не указан счёт получателя платежа"_s};
    if (bankName.isEmpty())
        return Error{u"не указано наименование банка"_s};
    if (bik.isEmpty())
        return Error{u"не указан БИК банка"_s};
    if (account.size() > accountLimit)
        return Error{u"счёт получателя платежа длиннее %1 знаков"_s.arg(accountLimit)};
    if (bik.size() > bikLimit)
        return Error{u"БИК банка длиннее %1 знаков"_s.arg(bikLimit)};
    if (correspondent.size() > accountLimit)
        return Error{u"корреспондентский счёт банка длиннее %1 знаков"_s.arg(accountLimit)};

    QList<Field> mandatory{{u"Name"_s, name},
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
    if (allDigits(territory) && (territory.size() == 8 || territory.size() == 11))
        add(u"OKTMO"_s, territory);
    add(u"PayerINN"_s, oneLine(details.payerInn));
    const QStringList words = oneLine(details.payerName).split(u' ', Qt::SkipEmptyParts);
    add(u"LastName"_s, words.value(0));
    add(u"FirstName"_s, words.value(1));
    add(u"MiddleName"_s, words.mid(2).join(u' '));
    add(u"PayerAddress"_s, oneLine(details.payerAddress));
    add(u"Purpose"_s,
        shortened(purposeOf(oneLine(details.paymentName), oneLine(details.paymentTerm)),
                  purposeLimit));
    if (const auto sum = kopecks(oneLine(details.total), locale))
        add(u"Sum"_s, QString::number(*sum));
    add(u"TechCode"_s, u"03"_s);

    bool fitsCp1251 = true;
    for (const auto& field : mandatory + optional) {
        if (cp1251::firstUnencodable(field.second) >= 0)
            fitsCp1251 = false;
    }
    const char encoding = fitsCp1251 ? '1' : '2';

    std::optional<QChar> separator;
    for (const QChar candidate : separators) {
        bool free = true;
        for (const auto& field : mandatory + optional)
            free = free && !field.second.contains(candidate);
        if (free) {
            separator = candidate;
            break;
        }
    }
    if (!separator)
        return Error{
            u"в реквизитах встречается каждый из знаков, которыми разделяются поля кода"_s};

    // A shorter recipient's name brings the block within its limit, unless the other
    // values alone fill it (accounts of characters that take several bytes each).
    const qsizetype over =
        encoded(joined(mandatory, *separator, encoding), encoding).size() - mandatoryBlockLimit;
    if (over > 0) {
        const qsizetype room = encoded(name, encoding).size() - over;
        name = room > 0 ? shortened(name, charactersWithin(name, room, encoding)) : QString();
        if (name.isEmpty())
            return Error{
                u"счета, БИК и наименование банка не помещаются в обязательную часть кода"_s};
        mandatory[0].second = name;
    }
    PaymentPayload payload;
    payload.text = joined(mandatory + optional, *separator, encoding);
    payload.bytes = encoded(payload.text, encoding);
    payload.encoding = encoding;
    payload.separator = *separator;
    return payload;
}

} // namespace kvitor::qr
