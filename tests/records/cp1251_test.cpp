/*
 * Checks the cp1251 conversion in both directions. Chosen characters are compared with their chart
 * bytes, all 256 bytes go through decode and encode, and the upper half is compared with Qt's own
 * codec where there is one. The last test covers text that the code page cannot hold:
 * firstUnencodable and appendEncoded must name the same position.
 */
#include "records/cp1251.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

struct KnownByte {
    char16_t character;
    unsigned char byte;
};

// Bytes as the Windows-1251 code page chart gives them.
constexpr KnownByte knownBytes[] = {
    {u'A', 0x41}, {u';', 0x3B}, {u'\r', 0x0D}, {u'\n', 0x0A},     {u'Ё', 0xA8},      {u'ё', 0xB8},
    {u'№', 0xB9}, {u'А', 0xC0}, {u'Я', 0xDF},  {u'а', 0xE0},      {u'я', 0xFF},      {u'€', 0x88},
    {u'«', 0xAB}, {u'»', 0xBB}, {u'—', 0x97},  {u'–', 0x96},      {u'\u00A0', 0xA0}, {u'Ђ', 0x80},
    {u'™', 0x99}, {u'Ґ', 0xA5}, {u'і', 0xB3},  {u'\u0098', 0x98},
};

class Cp1251KnownByte : public ::testing::TestWithParam<KnownByte> {};

TEST_P(Cp1251KnownByte, encodesAndDecodesTheChartByte) {
    const KnownByte known = GetParam();
    const QChar c(known.character);
    const QByteArray byte(1, static_cast<char>(known.byte));
    EXPECT_TRUE(cp1251::canEncode(c));
    EXPECT_EQ(cp1251::encode(QString(c)), byte);
    EXPECT_EQ(cp1251::decode(byte), QString(c));
}

INSTANTIATE_TEST_SUITE_P(Chart, Cp1251KnownByte, ::testing::ValuesIn(knownBytes));

} // namespace

TEST(Cp1251, everyByte_survivesDecodeAndEncode) {
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    const QString text = cp1251::decode(all);
    // One UTF-16 unit per byte is required, or positions in the text and in the bytes would drift
    // apart.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(cp1251::firstUnencodable(text), -1);
    EXPECT_EQ(cp1251::encode(text), all);
}

TEST(Cp1251, table_agreesWithTheSystemCodec) {
    QStringDecoder system("windows-1251");
    if (!system.isValid())
        GTEST_SKIP() << "this Qt build has no windows-1251 codec to compare with";
    // The lower half is plain ASCII, so the comparison starts at 0x80.
    for (int i = 0x80; i < 0x100; ++i) {
        if (i == 0x98)
            continue; // undefined in the code page; the table keeps it as U+0098
        const QByteArray byte(1, static_cast<char>(i));
        const QString expected = system.decode(byte);
        EXPECT_EQ(cp1251::decode(byte), expected) << "byte 0x" << std::hex << i;
    }
}

TEST(Cp1251, charactersOutsideTheCodePage_areFoundAndNotEncodedSilently) {
    struct Case {
        QString text;
        // Counted in UTF-16 units from 0, with -1 when the whole text can be encoded. In the
        // second case six letters and a space come before the tick, hence 7.
        qsizetype firstBad;
    };
    const Case cases[] = {
        {u"Иванов И.И."_s, -1},  {u"Готово ✓"_s, 7},
        {u"Straße"_s, 4},        {u"a\u0081"_s, 1}, // C1 control: byte 0x81 is Ѓ, not U+0081
        {u"ок 😀"_s, 3},                             // a surrogate pair
        {u"Ђ\u2122\u2123"_s, 2},                    // just above the highest character of the table
    };
    for (const Case& c : cases) {
        const qsizetype expected = c.firstBad;
        EXPECT_EQ(cp1251::firstUnencodable(c.text), expected) << c.text.toStdString();
        // The output starts with content so that the test sees both that a success appends behind
        // it and that a failure leaves it as it was.
        QByteArray out = "kept";
        EXPECT_EQ(cp1251::appendEncoded(c.text, out), expected) << c.text.toStdString();
        const QByteArray after = expected < 0 ? "kept" + cp1251::encode(c.text) : "kept";
        EXPECT_EQ(out, after) << "nothing is appended from a text that cannot be held";
    }
}
