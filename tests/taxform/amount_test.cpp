/*
 * Checks amounts held as a 64-bit count of ten-thousandths. Two tables drive parse(), which reads
 * text by a locale's rules, and format(), which writes two decimals; each row runs as a test of
 * its own. A plain test then checks add() at both ends of the 64-bit range, where a sum that does
 * not fit must give no value.
 */
#include "common/amount.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// One row: the text as typed, the locale that reads it and the expected count. A count of 1 is
// 0.0001, so "2,5" in ru_RU expects 25000.
struct ParseCase {
    const char* locale;
    const char16_t* text;
    std::optional<std::int64_t> tenThousandths; // nothing: refused
};

class AmountParse : public testing::TestWithParam<ParseCase> {};

TEST_P(AmountParse, readsByTheLocaleRules) {
    const ParseCase& c = GetParam();
    const Result<std::int64_t> value =
        amount::parse(QString::fromUtf16(c.text), QLocale(QString::fromLatin1(c.locale)));
    if (c.tenThousandths) {
        // ASSERT stops the test here on a refusal, so the next line reads a value only when there
        // is one.
        ASSERT_TRUE(value.ok()) << value.error().toStdString();
        EXPECT_EQ(*value, *c.tenThousandths);
    } else {
        // The streamed *value is evaluated only when the check fails, that is, when a value
        // exists. A refusal must also carry a message, which the next line checks.
        EXPECT_FALSE(value.ok()) << *value;
        EXPECT_FALSE(value.error().isEmpty());
    }
}

// Ties go to the even neighbour: 0,12345 is 1234.5 units and gives 1234, 0,12355 is 1235.5 and
// gives 1236, but 0,123450001 lies just past the tie and gives 1235. The range is checked after
// rounding: a last part of 58074 still rounds down to INT64_MAX, while 58075 goes to the even
// 5808, one too many. At the lower end 58085 ties to 5808, which is INT64_MIN, and 58085001 passes
// it. A group separator needs digits before it and three after it, so "1 00" and ",100" are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmountParse,
    testing::Values(
        ParseCase{"ru_RU", u"100", 1000000}, ParseCase{"ru_RU", u"2,5", 25000},
        ParseCase{"ru_RU", u"0", 0}, ParseCase{"ru_RU", u" 7 ", 70000},
        ParseCase{"ru_RU", u"-3,25", -32500}, ParseCase{"ru_RU", u"+1", 10000},
        ParseCase{"ru_RU", u",5", 5000}, ParseCase{"ru_RU", u"5,", 50000},
        ParseCase{"ru_RU", u"0,1234", 1234}, ParseCase{"ru_RU", u"2,50000", 25000},
        ParseCase{"ru_RU", u"1\u00A0234,5", 12345000}, // the locale's own group separator
        ParseCase{"ru_RU", u"1 234 567", 12345670000}, // an ordinary blank stands for it
        ParseCase{"ru_RU", u"922337203685477,5807", INT64_MAX},
        ParseCase{"ru_RU", u"-922337203685477,5808", INT64_MIN}, ParseCase{"en_US", u"2.5", 25000},
        // More than four decimals: rounded to four, half to even.
        ParseCase{"ru_RU", u"1,23456", 12346}, ParseCase{"ru_RU", u"1,23454", 12345},
        ParseCase{"ru_RU", u"0,12345", 1234}, ParseCase{"ru_RU", u"0,12355", 1236},
        ParseCase{"ru_RU", u"0,123450001", 1235}, ParseCase{"ru_RU", u"0,00005", 0},
        ParseCase{"ru_RU", u"-0,00015", -2}, ParseCase{"ru_RU", u"-2,71828", -27183},
        ParseCase{"ru_RU", u"9,99995", 100000}, // the carry reaches the whole part
        ParseCase{"en_US", u"1,234.00005", 12340000},
        ParseCase{"ru_RU", u"922337203685477,58074", INT64_MAX},
        ParseCase{"ru_RU", u"-922337203685477,58085", INT64_MIN},
        ParseCase{"en_US", u"1,234.5", 12345000}, ParseCase{"de_DE", u"1.234,5", 12345000},
        // Refused.
        ParseCase{"ru_RU", u"", std::nullopt}, ParseCase{"ru_RU", u"   ", std::nullopt},
        ParseCase{"ru_RU", u"abc", std::nullopt}, ParseCase{"ru_RU", u"2.5", std::nullopt},
        ParseCase{"ru_RU", u"1,2,3", std::nullopt}, ParseCase{"ru_RU", u"-", std::nullopt},
        ParseCase{"ru_RU", u",", std::nullopt}, ParseCase{"ru_RU", u"1 00", std::nullopt},
        ParseCase{"ru_RU", u"1  000", std::nullopt}, ParseCase{"ru_RU", u"12 3456", std::nullopt},
        ParseCase{"ru_RU", u"5р", std::nullopt}, ParseCase{"ru_RU", u"1,2345x", std::nullopt},
        ParseCase{"ru_RU", u"--5", std::nullopt}, ParseCase{"ru_RU", u"1e3", std::nullopt},
        ParseCase{"ru_RU", u"922337203685477,5808", std::nullopt},
        ParseCase{"ru_RU", u"-922337203685477,5809", std::nullopt},
        ParseCase{"ru_RU", u"922337203685477,58075", std::nullopt}, // rounds past the top
        ParseCase{"ru_RU", u"-922337203685477,58085001", std::nullopt},
        ParseCase{"ru_RU", u"99999999999999999999999", std::nullopt},
        ParseCase{"en_US", u"2,5", std::nullopt}, ParseCase{"en_US", u"1,00", std::nullopt},
        ParseCase{"en_US", u",100", std::nullopt}));

// The count goes in and the text comes out; 100 units make one step of the last printed digit.
struct FormatCase {
    const char* locale;
    std::int64_t tenThousandths;
    const char16_t* text;
};

class AmountFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(AmountFormat, writesZeroPointZeroZero) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(amount::format(c.tenThousandths, QLocale(QString::fromLatin1(c.locale))),
              QString::fromUtf16(c.text));
}

// Unlike parse(), format() takes ties away from zero: 1250 units are 12.5 hundredths and print as
// 0,13, while 1249 print as 0,12. Group separators are left out even where the locale has them, as
// 1234567.00 in en_US shows. INT64_MIN is here because its magnitude does not fit the type, so
// code that simply negated it would overflow.
INSTANTIATE_TEST_SUITE_P(Cases, AmountFormat,
                         testing::Values(FormatCase{"ru_RU", 1025000, u"102,50"},
                                         FormatCase{"ru_RU", 0, u"0,00"},
                                         FormatCase{"ru_RU", 12447500, u"1244,75"},
                                         FormatCase{"ru_RU", 12345670000, u"1234567,00"},
                                         FormatCase{"en_US", 12345670000, u"1234567.00"},
                                         FormatCase{"ru_RU", 1250, u"0,13"}, // half away from zero
                                         FormatCase{"ru_RU", 1249, u"0,12"},
                                         FormatCase{"ru_RU", -1250, u"-0,13"},
                                         FormatCase{"ru_RU", -49, u"0,00"}, // no negative zero
                                         FormatCase{"ru_RU", -32500, u"-3,25"},
                                         FormatCase{"ru_RU", INT64_MAX, u"922337203685477,58"},
                                         FormatCase{"ru_RU", INT64_MIN, u"-922337203685477,58"}));

// Signed overflow is undefined in C++, so add() has to notice it without relying on a wrapped sum.
TEST(Amount, addRefusesSumsBeyondTheRange) {
    EXPECT_EQ(amount::add(INT64_MAX - 1, 1), INT64_MAX);
    EXPECT_EQ(amount::add(INT64_MAX, 1), std::nullopt);
    EXPECT_EQ(amount::add(INT64_MIN, -1), std::nullopt);
    // Operands of opposite sign cannot overflow, so even the two extremes have a sum.
    EXPECT_EQ(amount::add(INT64_MIN, INT64_MAX), -1);
    // The other operand order and the lower end reached exactly.
    EXPECT_EQ(amount::add(1, INT64_MAX), std::nullopt);
    EXPECT_EQ(amount::add(-1, INT64_MIN), std::nullopt);
    EXPECT_EQ(amount::add(INT64_MIN + 1, -1), INT64_MIN);
    EXPECT_EQ(amount::add(INT64_MAX, INT64_MIN), -1);
}

} // namespace
