/*
 * Decodes the bytes of a payment code into a Payment, a list of key and value pairs. parsePayment
 * drops trailing filler, checks the eight-byte header (the mark "ST0001", an encoding digit, a
 * separator), decodes the rest by that digit and splits it at the separator. Anything malformed
 * ends in an Error with a message for the user, so a returned Payment has every mandatory key
 * filled and no key twice.
 */
#include "taxform/paymentcode.h"

#include "records/cp1251.h"

#include <QStringDecoder>

namespace kvitor::paycode {

using namespace Qt::Literals::StringLiterals;

namespace {

// The upper half of KOI8-R, bytes 0x80 to 0xFF.
constexpr char16_t koi8rHigh[] =
    u"─│┌┐└┘├┤┬┴┼▀▄█▌▐░▒▓⌠■∙√≈≤≥\u00A0⌡°²·÷═║╒ё╓╔╕╖╗╘╙╚╛╜╝╞╟╠╡Ё╢╣╤╥╦╧╨╩╪╫╬©"
    u"юабцдефгхийклмнопярстужвьызшэщчъЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ";
// 128 characters and the closing NUL. A character lost from the table would shift all those after
// it, and this stops the build instead.
static_assert(std::size(koi8rHigh) == 129);

const QString notACode = u"В картинке нет кода платежа формата ГОСТ Р 56042-2014 (код должен "
                         u"начинаться с «ST0001»)."_s;

QString damaged(const QString& why) {
    return u"Код платежа повреждён или прочитан не полностью: "_s + why;
}

// The bytes without the blanks, line ends and NULs some generators leave at the end.
QByteArrayView withoutTail(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const char last = bytes.back();
        if (last != ' ' && last != '\r' && last != '\n' && last != '\t' && last != '\0')
            break;
        bytes.chop(1);
    }
    return bytes;
}

// What the user is shown of a part of the code: its beginning, on one line.
QString shown(const QString& part) {
    QString text = part.left(40);
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return part.size() > 40 ? text + u"…"_s : text;
}

} // namespace

// The cast to unsigned matters where char is signed: a high byte would otherwise be negative and
// miss the table. Byte 0xC1 gives index 0x41, the letter "а".
QString decodeKoi8r(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text.append(value < 0x80 ? QChar(char16_t(value)) : QChar(koi8rHigh[value - 0x80]));
    }
    return text;
}

// Keys match without regard to case. An absent key and an empty value both give an empty string;
// has() tells them apart.
QString Payment::value(QStringView key) const {
    for (const auto& [name, text] : fields) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return text;
    }
    return {};
}

bool Payment::has(QStringView key) const {
    for (const auto& field : fields) {
        if (field.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool looksLikePaymentCode(QByteArrayView bytes) {
    return bytes.startsWith("ST0001");
}

Result<Payment> parsePayment(QByteArrayView bytes) {
    bytes = withoutTail(bytes);
    if (!bytes.startsWith("ST"))
        return Error{notACode};
    if (bytes.size() > maxPayloadBytes)
        return Error{u"Код платежа слишком длинный (%1 байт): такой код не бывает в документах "
                     u"налоговой."_s.arg(bytes.size())};
    // Past this test bytes 0 to 7 exist, which the fixed positions below rely on. "ST00012" has
    // seven bytes and is reported as lacking requisites, while "STREET" is no payment code at all.
    if (bytes.size() < 8) {
        return Error{looksLikePaymentCode(bytes) ? damaged(u"в нём нет реквизитов."_s) : notACode};
    }
    if (!looksLikePaymentCode(bytes))
        return Error{u"Код записан в другой версии формата («%1»): программа читает коды "
                     u"версии «ST0001»."_s.arg(QString::fromLatin1(bytes.first(6)))};

    Payment payment;
    const QByteArrayView body = bytes.sliced(8);
    QString text;
    switch (bytes[6]) {
    case '1':
        payment.encoding = Encoding::Windows1251;
        text = cp1251::decode(body);
        break;
    case '2': {
        payment.encoding = Encoding::Utf8;
        // Stateless makes a sequence cut off at the end an error instead of a remainder kept for a
        // next call. hasError() is meaningful only once the text has been decoded.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(body);
        if (utf8.hasError())
            return Error{damaged(u"его текст не в кодировке UTF-8, которую называет его "
                                 u"заголовок."_s)};
        break;
    }
    case '3':
        payment.encoding = Encoding::Koi8r;
        text = decodeKoi8r(body);
        break;
    default:
        return Error{damaged(u"его заголовок называет неизвестную кодировку «%1»."_s.arg(
            QString::fromLatin1(bytes.sliced(6, 1))))};
    }
    // The separator is a character of the header, ASCII in every encoding.
    const auto separator = static_cast<unsigned char>(bytes[7]);
    // "=" is refused because it divides key from value within a part.
    if (separator >= 0x80 || separator < 0x20 || separator == '=')
        return Error{damaged(u"после заголовка нет знака-разделителя реквизитов."_s)};
    payment.separator = QChar(char16_t(separator));

    int parts = 0;
    for (const QStringView part : QStringView(text).tokenize(payment.separator)) {
        // Doubled or trailing separators give empty parts, which are ignored and not counted
        // towards maxFields.
        if (part.trimmed().isEmpty())
            continue;
        if (++parts > maxFields)
            return Error{damaged(u"в нём больше %1 реквизитов."_s.arg(maxFields))};
        // Only the first "=" divides, so "Purpose=a=b" keeps "a=b" as its value.
        const qsizetype equals = part.indexOf(u'=');
        const QString key = (equals < 0 ? part : part.first(equals)).trimmed().toString();
        if (equals <= 0 || key.isEmpty())
            return Error{
                damaged(u"часть «%1» не вида «Реквизит=Значение»."_s.arg(shown(part.toString())))};
        const QString value = part.sliced(equals + 1).trimmed().toString();
        // A repeat with the same value is dropped: "Sum=100" and "SUM=100" leave one field. With
        // differing values the code is refused, since nothing tells which one is meant.
        if (payment.has(key)) {
            if (payment.value(key) != value)
                return Error{damaged(
                    u"реквизит «%1» записан в нём дважды с разными значениями."_s.arg(shown(key)))};
            continue;
        }
        payment.fields.append({key, value});
    }
    // A mandatory key written with an empty value is refused just like a missing one.
    for (const QStringView key : mandatoryKeys) {
        if (payment.value(key).isEmpty())
            return Error{damaged(u"нет обязательного реквизита «%1»."_s.arg(key))};
    }
    return payment;
}

} // namespace kvitor::paycode
