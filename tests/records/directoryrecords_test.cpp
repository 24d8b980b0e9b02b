/*
 * Checks how a directory record gets its number: the key is the text before the first semicolon,
 * and a new record takes the last line's key plus one. Usable keys run from 1 to 32767, so 32767
 * still parses but has no successor. nextKey() gives the key or an error text for the user, while
 * parseKey() gives an empty optional for a field it refuses.
 */
#include "records/directoryrecords.h"

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

TEST(NextKey, givesOneMoreThanTheKeyOfTheLastLine) {
    struct Case {
        QString lastLine;
        int key;
    };
    const Case cases[] = {
        {QString(), 1},                       // empty list
        {u"12;Сбербанк;044525225;301"_s, 13}, // the usual case
        {u"1"_s, 2},                          // a line that holds only its key
        {u"12;;"_s, 13},
        {u"007;ручная правка"_s, 8}, // leading zeros are tolerated
        {u"0000000000000032766;x"_s, 32767},
        {u"32766;x"_s, 32767}, // the last key there is
    };
    for (const Case& c : cases) {
        const Result<int> key = nextKey(c.lastLine);
        // Stops the test on a failed result, because the next line reads the key out of it.
        ASSERT_TRUE(key.ok()) << c.lastLine.toStdString() << ": " << key.error().toStdString();
        EXPECT_EQ(*key, c.key) << c.lastLine.toStdString();
    }
}

TEST(NextKey, refusesALastLineWithoutAUsableKey) {
    struct Case {
        QString lastLine;
        QString mention; // what the message must show the user
    };
    // The field is quoted untrimmed, so « 5» shows the user the very space that makes the key
    // unusable.
    const Case cases[] = {
        {u"abc;Банк"_s, u"«abc»"_s},
        {u"0;Банк"_s, u"«0»"_s},
        {u"-1;Банк"_s, u"«-1»"_s},
        {u"+5;Банк"_s, u"«+5»"_s},
        {u" 5;Банк"_s, u"« 5»"_s},
        {u"5 ;Банк"_s, u"«5 »"_s},
        {u"1.5;Банк"_s, u"«1.5»"_s},
        {u"٣;Банк"_s, u"«٣»"_s}, // a digit, but not a decimal digit 0-9
        {u"32768;Банк"_s, u"«32768»"_s},
        {u"99999999999999999999;Банк"_s, u"«99999999999999999999»"_s},
        {u";Банк без номера"_s, u"«»"_s},
        {u"32767;Банк"_s, u"32767"_s}, // the next key would pass the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastLine.toStdString());
        const Result<int> key = nextKey(c.lastLine);
        ASSERT_FALSE(key.ok()) << "gave " << key.value();
        EXPECT_TRUE(key.error().contains(c.mention)) << key.error().toStdString();
    }
    // A full list and a damaged key are told apart, since only the damaged line can be cured by
    // correcting or deleting it.
    EXPECT_TRUE(nextKey(u"32767;Банк"_s).error().contains(u"заполнен"_s));
    EXPECT_TRUE(nextKey(u"abc;Банк"_s).error().contains(u"Исправьте или удалите"_s));
}

TEST(ParseKey, acceptsOnlyDecimalNumbersInRange) {
    // Leading zeros do not make a field octal: 010 is ten, not eight. 00 is still zero and so
    // below the range.
    const std::pair<QString, std::optional<int>> cases[] = {
        {u"1"_s, 1},
        {u"32767"_s, 32767},
        {u"010"_s, 10},
        {u""_s, std::nullopt},
        {u"0"_s, std::nullopt},
        {u"00"_s, std::nullopt},
        {u"32768"_s, std::nullopt},
        {u"-0"_s, std::nullopt},
        {u"1e3"_s, std::nullopt},
        {u"１"_s, std::nullopt}, // full-width
    };
    for (const auto& [field, expected] : cases)
        EXPECT_EQ(parseKey(field), expected) << '"' << field.toStdString() << '"';
}
