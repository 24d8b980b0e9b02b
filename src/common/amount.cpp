#include "common/amount.h"

#include <limits>

namespace kvitor::amount {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::uint64_t scale = 10000;
// Magnitudes of the range's ends: 2^63 - 1 above zero and 2^63 below it.
constexpr std::uint64_t maxPositive = std::uint64_t(INT64_MAX);
constexpr std::uint64_t maxNegative = std::uint64_t(INT64_MAX) + 1;

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// Whether text at pos starts with token (a locale's sign or separator).
bool startsAt(QStringView text, qsizetype pos, const QString& token) {
    return !token.isEmpty() && text.sliced(pos).startsWith(token);
}

Error notANumber() {
    return Error{u"это не сумма"_s};
}

} // namespace

Result<std::int64_t> parse(QStringView text, const QLocale& locale) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    const QStringView number = text.sliced(begin, end - begin);
    if (number.isEmpty())
        return Error{u"поле пустое"_s};

    const QString decimal = locale.decimalPoint();
    QString group = locale.groupSeparator();
    if (group == decimal)
        group.clear();
    // People type an ordinary blank where the locale groups with a non-breaking one.
    const bool blankGroups = group == QString(QChar(0x00A0)) || group == QString(QChar(0x202F));

    qsizetype pos = 0;
    bool negative = false;
    if (startsAt(number, pos, locale.negativeSign())) {
        negative = true;
        pos += locale.negativeSign().size();
    } else if (number[pos] == u'-') {
        negative = true;
        ++pos;
    } else if (startsAt(number, pos, locale.positiveSign())) {
        pos += locale.positiveSign().size();
    } else if (number[pos] == u'+') {
        ++pos;
    }

    // The whole part: digits, in groups of three after the first when grouped.
    std::uint64_t whole = 0;
    int digits = 0;
    int groupDigits = 0;
    bool grouped = false;
    bool tooLarge = false;
    while (pos < number.size()) {
        const QChar c = number[pos];
        if (isDigit(c)) {
            if (whole > (UINT64_MAX - 9) / 10)
                tooLarge = true;
            else
                whole = whole * 10 + std::uint64_t(c.unicode() - u'0');
            ++digits;
            ++groupDigits;
            ++pos;
            continue;
        }
        const bool isGroup = startsAt(number, pos, group) || (blankGroups && c == u' ');
        if (!isGroup)
            break;
        // A separator stands between digits and closes a group of the right size.
        if (groupDigits == 0 || (grouped ? groupDigits != 3 : groupDigits > 3))
            return notANumber();
        grouped = true;
        groupDigits = 0;
        pos += startsAt(number, pos, group) ? group.size() : 1;
        if (pos >= number.size() || !isDigit(number[pos]))
            return notANumber();
    }
    if (grouped && groupDigits != 3)
        return notANumber();

    // The fraction: up to four digits count, further ones must be zeros.
    std::uint64_t fraction = 0;
    int fractionDigits = 0;
    if (pos < number.size() && startsAt(number, pos, decimal)) {
        pos += decimal.size();
        while (pos < number.size() && isDigit(number[pos])) {
            const int d = number[pos].unicode() - u'0';
            if (fractionDigits < 4)
                fraction = fraction * 10 + std::uint64_t(d);
            else if (d != 0)
                return Error{u"после десятичного разделителя больше четырёх значащих цифр"_s};
            ++fractionDigits;
            ++pos;
        }
    }
    if (pos != number.size() || digits + fractionDigits == 0)
        return notANumber();
    for (int i = fractionDigits; i < 4; ++i)
        fraction *= 10;

    const std::uint64_t limit = negative ? maxNegative : maxPositive;
    if (tooLarge || whole > (limit - fraction) / scale)
        return Error{u"сумма выходит за допустимые пределы"_s};
    const std::uint64_t magnitude = whole * scale + fraction;
    if (!negative)
        return std::int64_t(magnitude);
    // Two's complement: the negation of the magnitude, 2^63 included.
    return std::int64_t(~magnitude + 1);
}

std::optional<std::int64_t> add(std::int64_t a, std::int64_t b) {
    // Checked before adding: a signed overflow is undefined behaviour.
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    if ((b > 0 && a > most - b) || (b < 0 && a < least - b))
        return std::nullopt;
    return a + b;
}

QString format(std::int64_t tenThousandths, const QLocale& locale) {
    const bool negative = tenThousandths < 0;
    const std::uint64_t magnitude =
        negative ? ~std::uint64_t(tenThousandths) + 1 : std::uint64_t(tenThousandths);
    const std::uint64_t cents = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    const std::uint64_t whole = cents / 100;
    const int fraction = int(cents % 100);

    QLocale plain = locale;
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text;
    if (negative && cents != 0)
        text += locale.negativeSign();
    text += plain.toString(qulonglong(whole));
    text += locale.decimalPoint();
    text += plain.toString(fraction / 10);
    text += plain.toString(fraction % 10);
    return text;
}

} // namespace kvitor::amount
