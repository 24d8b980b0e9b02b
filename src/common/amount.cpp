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

// Digits read so far: their value (while it fits) and how many there were.
struct Digits {
    std::uint64_t value = 0;
    int count = 0;
    bool tooLarge = false;
};

// Moves pos past a sign, the locale's own or '-' or '+'; gives whether it was a minus.
bool readSign(QStringView number, qsizetype& pos, const QLocale& locale) {
    if (startsAt(number, pos, locale.negativeSign())) {
        pos += locale.negativeSign().size();
        return true;
    }
    if (number[pos] == u'-') {
        ++pos;
        return true;
    }
    if (startsAt(number, pos, locale.positiveSign()))
        pos += locale.positiveSign().size();
    else if (number[pos] == u'+')
        ++pos;
    return false;
}

// The whole part at pos: digits, in groups of three after the first when grouped by
// `group` (or, with blankGroups, an ordinary blank). Nothing where a separator is misplaced.
std::optional<Digits> readWhole(QStringView number, qsizetype& pos, const QString& group,
                                bool blankGroups) {
    Digits whole;
    int groupDigits = 0;
    bool grouped = false;
    while (pos < number.size()) {
        const QChar c = number[pos];
        if (isDigit(c)) {
            if (whole.value > (UINT64_MAX - 9) / 10)
                whole.tooLarge = true;
            else
                whole.value = whole.value * 10 + std::uint64_t(c.unicode() - u'0');
            ++whole.count;
            ++groupDigits;
            ++pos;
            continue;
        }
        const bool isGroup = startsAt(number, pos, group) || (blankGroups && c == u' ');
        if (!isGroup)
            break;
        // A separator stands between digits and closes a group of the right size.
        if (groupDigits == 0 || (grouped ? groupDigits != 3 : groupDigits > 3))
            return std::nullopt;
        grouped = true;
        groupDigits = 0;
        pos += startsAt(number, pos, group) ? group.size() : 1;
        if (pos >= number.size() || !isDigit(number[pos]))
            return std::nullopt;
    }
    if (grouped && groupDigits != 3)
        return std::nullopt;
    return whole;
}

// The fraction after a decimal separator at pos, in ten-thousandths: the first four
// digits, rounded half to even by the digits after them, so that the value can be
// 10000 (a carry into the whole part). None at all without the separator.
Digits readFraction(QStringView number, qsizetype& pos, const QString& decimal) {
    Digits fraction;
    int fifth = 0;       // the first digit beyond the four kept
    bool beyond = false; // a digit other than 0 after the fifth
    if (pos < number.size() && startsAt(number, pos, decimal)) {
        pos += decimal.size();
        while (pos < number.size() && isDigit(number[pos])) {
            const int d = number[pos].unicode() - u'0';
            if (fraction.count < 4)
                fraction.value = fraction.value * 10 + std::uint64_t(d);
            else if (fraction.count == 4)
                fifth = d;
            else if (d != 0)
                beyond = true;
            ++fraction.count;
            ++pos;
        }
    }
    for (int i = fraction.count; i < 4; ++i)
        fraction.value *= 10;
    const bool half = fifth == 5 && !beyond;
    if (fifth > 5 || (fifth == 5 && beyond) || (half && fraction.value % 2 == 1))
        ++fraction.value;
    return fraction;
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
    const bool negative = readSign(number, pos, locale);
    const std::optional<Digits> whole = readWhole(number, pos, group, blankGroups);
    if (!whole)
        return notANumber();
    const Digits fraction = readFraction(number, pos, decimal);
    if (pos != number.size() || whole->count + fraction.count == 0)
        return notANumber();

    // The rounded value must fit: "922337203685477,58075" rounds beyond the range.
    const std::uint64_t limit = negative ? maxNegative : maxPositive;
    if (whole->tooLarge || whole->value > (limit - fraction.value) / scale)
        return Error{u"сумма выходит за допустимые пределы"_s};
    const std::uint64_t magnitude = whole->value * scale + fraction.value;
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
