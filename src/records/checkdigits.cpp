/*
 * Checks the requisites by format and, where the rule has one, by check digit, and words the
 * result as advice. checkValue() picks the rule and tests the length before a digit helper indexes
 * into the text. checkAccountAtBank() builds on it: format first, then the key from
 * accountControlKey() is compared with the typed one. An empty optional means there is nothing to
 * report.
 */
#include "records/checkdigits.h"

#include <array>
#include <span>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

// True for an empty text, so callers test the size as well. Only ASCII 0-9 count, which is what
// lets digit() subtract '0'.
bool allDigits(QStringView value) {
    for (QChar c : value) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Checks neither the index nor the character: callers make sure of both first.
int digit(QStringView value, qsizetype i) {
    return value[i].unicode() - u'0';
}

// "9 цифр", "1 цифра", "3 цифры".
QString digitCount(qsizetype n) {
    const qsizetype lastTwo = n % 100;
    const qsizetype last = n % 10;
    QString word = u"цифр"_s;
    // 11 to 14 keep the default form whatever their last digit: 21 gives "21 цифра", but 111 has
    // 11 as its last two digits and gives "111 цифр".
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1)
            word = u"цифра"_s;
        else if (last >= 2 && last <= 4)
            word = u"цифры"_s;
    }
    return u"%1 %2"_s.arg(n).arg(word);
}

// What the box holds, for a format message: "здесь 9 цифр" or "здесь есть не только цифры".
QString whatIsThere(QStringView value) {
    if (!allDigits(value))
        return u"здесь есть не только цифры"_s;
    return u"здесь "_s + digitCount(value.size());
}

QString formatMessage(const QString& what, const QString& length, QStringView value) {
    return u"%1 состоит из %2; %3."_s.arg(what, length, whatIsThere(value));
}

bool isBlank(QStringView value) {
    return value.trimmed().isEmpty();
}

// The weighted sum of the digits modulo 11, then modulo 10: the check digit of an ИНН.
int innCheckDigit(QStringView digits, std::span<const int> weights) {
    // The loop runs over the weights, so `digits` must hold at least that many; extra digits, such
    // as the check digit itself, are ignored.
    int sum = 0;
    for (size_t i = 0; i < weights.size(); ++i)
        sum += digit(digits, qsizetype(i)) * weights[i];
    // The remainder by 11 can be 10, which the second modulo turns into 0. For 123456789 with
    // innWeights10 the sum is 279, 279 % 11 = 4, so the tenth digit must be 4.
    return sum % 11 % 10;
}

// The number in each name is the position of the check digit, one more than the count of weights.
// Each longer row is the shorter one with one weight put in front.
constexpr std::array<int, 9> innWeights10 = {2, 4, 10, 3, 5, 9, 4, 6, 8};
constexpr std::array<int, 10> innWeights11 = {7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
constexpr std::array<int, 11> innWeights12 = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};

std::optional<QString> checkOrganisationInnDigits(QStringView inn) {
    const int expected = innCheckDigit(inn, innWeights10);
    if (digit(inn, 9) == expected)
        return std::nullopt;
    return u"Контрольная цифра ИНН не сходится: по первым 9 цифрам последней должна быть %1. "
           u"Проверьте, нет ли ошибки в цифрах."_s.arg(expected);
}

// Needs 12 digits, already checked by the caller. For 1234567890 the sums are 257 and then 282,
// giving 4 and 7, so the full number is 123456789047.
std::optional<QString> checkPersonInnDigits(QStringView inn) {
    const int first = innCheckDigit(inn, innWeights11);
    // The second digit is worked out over the computed first one, not the typed one, so the
    // message names a matching pair even when the 11th digit is mistyped.
    QString fixed = inn.left(10).toString() + QChar(u'0' + first);
    const int second = innCheckDigit(fixed, innWeights12);
    if (digit(inn, 10) == first && digit(inn, 11) == second)
        return std::nullopt;
    return u"Контрольные цифры ИНН не сходятся: по первым 10 цифрам последними двумя должны "
           u"быть %1%2. Проверьте, нет ли ошибки в цифрах."_s.arg(first)
               .arg(second);
}

std::optional<QString> checkLength(QStringView value, const QString& what, qsizetype length) {
    if (allDigits(value) && value.size() == length)
        return std::nullopt;
    return formatMessage(what, digitCount(length), value);
}

bool isTreasuryAccount(QStringView account) {
    return account.startsWith(u"03");
}

// The 3 bank digits the key of this account is computed over.
QString keyBankDigits(QStringView account, QStringView bik) {
    // With the БИК 123456789 this gives "789", or "056" for an account held at a Bank of Russia
    // unit.
    const QStringView participant = bik.right(3);
    const bool atBankOfRussia = account.startsWith(u"30101") || account.startsWith(u"40102") ||
                                participant == u"000" || participant == u"001" ||
                                participant == u"002";
    if (atBankOfRussia)
        return u"0"_s + bik.mid(4, 2).toString();
    return participant.toString();
}

} // namespace

int accountControlKey(QStringView account, QStringView bik) {
    // Sizes and digits are tested before anything is indexed; -1 cannot be mistaken for a key,
    // which is 0 to 9.
    if (account.size() != 20 || bik.size() != 9 || !allDigits(account) || !allDigits(bik) ||
        isTreasuryAccount(account))
        return -1;
    const QString digits = keyBankDigits(account, bik) + account.toString();
    constexpr int weights[3] = {7, 1, 3};
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Index 11 is 3 bank digits plus 8, the account's 9th digit. Skipping it makes the result
        // independent of the key that was typed.
        if (i == 11) // the key itself, counted as 0
            continue;
        sum += digit(digits, i) * weights[i % 3] % 10;
    }
    // The key has weight 3 (11 % 3 = 2), and sum + 3 * (3 * sum) = 10 * sum, so tripling the sum
    // yields the digit that completes a multiple of 10. A sum ending in 4 gives 12, so key 2, and
    // 4 + 2 * 3 = 10.
    return sum % 10 * 3 % 10;
}

std::optional<QString> checkValue(CheckRule rule, QStringView value) {
    if (isBlank(value))
        return std::nullopt;
    switch (rule) {
    case CheckRule::Inn:
        if (allDigits(value) && value.size() == 10)
            return checkOrganisationInnDigits(value);
        if (allDigits(value) && value.size() == 12)
            return checkPersonInnDigits(value);
        return formatMessage(u"ИНН"_s, u"10 цифр (у организации) или 12 цифр (у человека)"_s,
                             value);
    case CheckRule::OrganisationInn:
        // The length must pass first: the digit check reads index 9 without testing it.
        if (auto wrong = checkLength(value, u"ИНН организации"_s, 10))
            return wrong;
        return checkOrganisationInnDigits(value);
    case CheckRule::PersonInn:
        if (auto wrong = checkLength(value, u"ИНН человека"_s, 12))
            return wrong;
        return checkPersonInnDigits(value);
    case CheckRule::Bik:
        return checkLength(value, u"БИК"_s, 9);
    case CheckRule::Account:
        return checkLength(value, u"Номер счета"_s, 20);
    case CheckRule::Kbk:
        return checkLength(value, u"Код КБК"_s, 20);
    case CheckRule::Oktmo:
        if (allDigits(value) && (value.size() == 8 || value.size() == 11))
            return std::nullopt;
        return formatMessage(u"Код территории (ОКТМО)"_s, u"8 или 11 цифр"_s, value);
    }
    // Every case above returns, so only a value outside the enumerators gets here.
    return std::nullopt;
}

std::optional<QString> checkAccountAtBank(QStringView account, QStringView bik) {
    if (auto wrong = checkValue(CheckRule::Account, account))
        return wrong;
    // A blank account passes checkValue() too, so it has to be stopped here before digit(account,
    // 8) reads it.
    if (isBlank(account))
        return std::nullopt;
    const int expected = accountControlKey(account, bik);
    // The format is already right, so a negative key means a treasury account or an unusable БИК,
    // and neither is reported.
    if (expected < 0 || digit(account, 8) == expected)
        return std::nullopt;
    return u"Контрольный ключ счета не сходится с БИК %1: при этом БИК 9-й цифрой счета должна "
           u"быть %2. Проверьте счет и БИК."_s.arg(bik.toString())
               .arg(expected);
}

} // namespace kvitor
