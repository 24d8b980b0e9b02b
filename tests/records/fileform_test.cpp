// The one detector of foreign record files: line ends and UTF-8. Russian Windows-1251
// text must never be taken for UTF-8, and UTF-8 Russian text always must.

#include "records/cp1251.h"
#include "records/fileform.h"
#include "records/recordfile.h"
#include "tempprogramdir.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;
using Encoding = FileForm::Encoding;

namespace {

// Records as users keep them: names with quotes, numbers, dashes, ё, no-break spaces.
const QStringList russianRecords = {
    u"1;ПАО «Сбербанк России»;044525225;30101810400000000225"_s,
    u"2;Банк ВТБ (ПАО);044525187;30101810700000000187"_s,
    u"3;АО «Альфа-Банк» — г. Москва;044525593;30101810200000000593"_s,
    u"1;УФК по г. Москве (ИФНС России № 7 по г. Москве);45286555000;7707329152;"
    u"40101810800000010041"_s,
    u"2;Межрайонная ИФНС № 46 по г.\u00A0Москве;45000000;7733506810;03100643000000017300"_s,
    u"1;Налог на доходы физических лиц;18210102010011000110"_s,
    u"2;Транспортный налог с физ. лиц (пеня);18210604012022100110"_s,
    u"0;1;0;Семёнов Пётр Алексеевич;г. Москва, ул. Ленина, д. 5, кв. 12;770708389312;"
    u"40817810099910004312;01.2026;1234,56;0;0;1234,56"_s,
    u"3;Ёлкин и Ко;Ъ;Ь;Ы"_s,
    u"4;Щука «Ёж»;№ 5 — «ё»"_s,
};

QByteArray asCp1251(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1251::encode(line) + "\r\n";
    return bytes;
}

QByteArray asUtf8(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

struct FormCase {
    const char* name;
    QByteArray bytes;
    bool strayLineBreaks;
    Encoding encoding;
};

class FileFormCases : public testing::TestWithParam<FormCase> {};

TEST_P(FileFormCases, isFound_wholeOrPieceByPiece) {
    const FormCase& c = GetParam();
    const FileForm whole = fileFormOf(c.bytes);
    EXPECT_EQ(whole.strayLineBreaks, c.strayLineBreaks);
    EXPECT_EQ(whole.encoding, c.encoding);
    // A sequence or a CR LF cut between two pieces is found as in one piece.
    FileFormScanner scanner;
    for (const char byte : c.bytes)
        scanner.feed(QByteArrayView(&byte, 1));
    EXPECT_EQ(scanner.finish(), whole);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileFormCases,
    // clang-format off
    testing::Values(
        FormCase{"cp1251Russian", asCp1251(russianRecords), false, Encoding::Windows1251},
        FormCase{"utf8Russian", asUtf8(russianRecords), false, Encoding::Utf8},
        FormCase{"utf8RussianWithBom", "\xEF\xBB\xBF" + asUtf8(russianRecords), false,
                 Encoding::Utf8WithBom},
        FormCase{"bomAlone", "\xEF\xBB\xBF", false, Encoding::Utf8WithBom},
        FormCase{"bomBeforeInvalidUtf8", "\xEF\xBB\xBF" + asCp1251(russianRecords), false,
                 Encoding::Utf8WithBom},
        FormCase{"asciiOnly", "1;Sberbank;044525225\r\n", false, Encoding::Windows1251},
        FormCase{"empty", "", false, Encoding::Windows1251},
        // Valid UTF-8 only in part: a file to which Windows-1251 lines were appended.
        FormCase{"utf8ThenCp1251", asUtf8(russianRecords.first(2)) +
                                       asCp1251(russianRecords.mid(2)), false,
                 Encoding::Windows1251},
        FormCase{"overlongSlash", "1;a\xC0\xAF\r\n", false, Encoding::Windows1251},
        FormCase{"overlongThreeBytes", "1;\xE0\x80\xAF\r\n", false, Encoding::Windows1251},
        FormCase{"surrogate", "1;\xED\xA0\x80\r\n", false, Encoding::Windows1251},
        FormCase{"pastU10FFFF", "1;\xF4\x90\x80\x80\r\n", false, Encoding::Windows1251},
        FormCase{"sequenceCutAtTheEnd", "1;\xD0", false, Encoding::Windows1251},
        FormCase{"fourByteEmoji", "1;\xF0\x9F\x98\x80\r\n", false, Encoding::Utf8},
        FormCase{"lfOnly", "1;a\n2;b\n", true, Encoding::Windows1251},
        FormCase{"crOnly", "1;a\r2;b\r", true, Encoding::Windows1251},
        FormCase{"finalLoneCr", "1;a\r\n2;b\r", true, Encoding::Windows1251},
        FormCase{"crCrLf", "1;a\r\r\n", true, Encoding::Windows1251},
        FormCase{"crlfOnly", "1;a\r\n2;b\r\n", false, Encoding::Windows1251},
        FormCase{"utf8LfOnly", QByteArray(asUtf8(russianRecords)).replace("\r\n", "\n"), true,
                 Encoding::Utf8}),
    // clang-format on
    [](const testing::TestParamInfo<FormCase>& param) { return std::string(param.param.name); });

// Every two-letter Russian word in Windows-1251 whose second letter is not Ё or ё, and
// every three-letter one without two of them in a row: none is valid UTF-8, because each
// letter is a lead byte that wants a continuation byte, and only Ё and ё (0xA8, 0xB8)
// are such bytes. So "Сё" alone could pass, "Семёнов", "её" or "Ёлка" cannot.
TEST(FileForm, noRussianWordInCp1251_isTakenForUtf8) {
    QList<char> letters = {char(0xA8), char(0xB8)}; // Ё ё
    for (int b = 0xC0; b <= 0xFF; ++b)
        letters.append(char(b));
    const auto isYo = [](char c) { return c == char(0xA8) || c == char(0xB8); };
    for (const char first : letters) {
        for (const char second : letters) {
            if (!isYo(second)) {
                const QByteArray word = QByteArray("1;") + first + second + "\r\n";
                ASSERT_EQ(fileFormOf(word).encoding, Encoding::Windows1251)
                    << cp1251::decode(word).toStdString();
            }
            for (const char third : letters) {
                if (isYo(second) && isYo(third))
                    continue;
                const QByteArray word = QByteArray("1;") + first + second + third + "\r\n";
                ASSERT_EQ(fileFormOf(word).encoding, Encoding::Windows1251)
                    << cp1251::decode(word).toStdString();
            }
        }
    }
}

TEST(FileForm, textNamesTheFileAndSaysHowToRepairIt) {
    const QString utf8 = foreignFormText({false, Encoding::Utf8WithBom}, u"bank.pd4");
    EXPECT_TRUE(utf8.contains(u"«bank.pd4»"_s));
    EXPECT_TRUE(utf8.contains(u"UTF-8 (с меткой порядка байтов)"_s));
    EXPECT_TRUE(utf8.contains(u"сохраните его в кодировке Windows-1251"_s));
    const QString breaks = foreignFormText({true, Encoding::Windows1251}, u"platezhi.pd4");
    EXPECT_TRUE(breaks.contains(u"Строки файла «platezhi.pd4» разделены не так"_s));
    EXPECT_FALSE(breaks.contains(u"UTF-8"_s));
    EXPECT_TRUE(foreignFormText({}, u"bank.pd4").isEmpty());
}

// A UTF-8 file is shown as its author wrote it: decoded as UTF-8, the mark dropped.
TEST(ReadAll, utf8File_isDecodedAsUtf8) {
    test::TempProgramDir dir;
    for (const QByteArray& mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        dir.write(u"bank.pd4"_s, mark + asUtf8(russianRecords));
        const Result<FileLines> read = readAll(dir.path(u"bank.pd4"_s));
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read->lines, russianRecords);
        EXPECT_TRUE(read->form.isUtf8());
        EXPECT_FALSE(read->form.writable());
    }
    dir.write(u"bank.pd4"_s, asCp1251(russianRecords));
    const Result<FileLines> read = readAll(dir.path(u"bank.pd4"_s));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->lines, russianRecords);
    EXPECT_TRUE(read->form.writable());
}

// The checked writes: a file changed since it was read is never written, whatever kind
// of change it was, and a write gives the stamp that the next read sees.
enum class Change { None, Appended, SameSizeSameTime, Removed, Created };

struct StampCase {
    const char* name;
    Change change;
};

class CheckedWrite : public testing::TestWithParam<StampCase> {};

TEST_P(CheckedWrite, writesOnlyTheFileAsItWasRead) {
    const Change change = GetParam().change;
    test::TempProgramDir dir;
    const QString path = dir.path(u"bank.pd4"_s);
    if (change != Change::Created)
        dir.writeLines(u"bank.pd4"_s, {u"1;Сбербанк"_s, u"2;ВТБ"_s});
    const Result<FileLines> read = readAll(path);
    ASSERT_TRUE(read.ok());
    switch (change) {
    case Change::None:
        break;
    case Change::Appended:
        dir.writeLines(u"bank.pd4"_s, {u"1;Сбербанк"_s, u"2;ВТБ"_s, u"3;Альфа"_s});
        break;
    case Change::SameSizeSameTime: {
        // Another writer puts other bytes of the same length and sets the time back:
        // only the hash can tell.
        dir.writeLines(u"bank.pd4"_s, {u"1;Сбербанк"_s, u"2;ВТК"_s});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(read->stamp.modified),
                                     QFileDevice::FileModificationTime));
        file.close();
        break;
    }
    case Change::Removed:
        QFile::remove(path);
        break;
    case Change::Created:
        dir.writeLines(u"bank.pd4"_s, {u"1;Чужой банк"_s});
        break;
    }
    const QByteArray before = dir.read(u"bank.pd4"_s);

    const WriteResult appended = appendLine(path, u"3;Новый"_s, read->stamp);
    const WriteResult rewritten = rewriteAll(path, {u"1;Новый"_s}, read->stamp);
    if (change != Change::None) {
        for (const WriteResult* result : {&appended, &rewritten}) {
            EXPECT_FALSE(result->ok());
            EXPECT_TRUE(result->fileChanged());
            EXPECT_TRUE(result->error().contains(u"«bank.pd4»"_s));
            EXPECT_TRUE(result->error().contains(u"Файл не изменён."_s));
        }
        EXPECT_EQ(dir.read(u"bank.pd4"_s), before);
        EXPECT_EQ(dir.exists(u"bank.pd4"_s), change != Change::Removed);
        return;
    }
    // The append was made against the stamp read; the rewrite against the old one is
    // then refused, and one against the append's stamp goes through.
    ASSERT_TRUE(appended.ok()) << appended.error().toStdString();
    EXPECT_TRUE(rewritten.fileChanged());
    const Result<FileLines> after = readAll(path);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after->lines, (QStringList{u"1;Сбербанк"_s, u"2;ВТБ"_s, u"3;Новый"_s}));
    EXPECT_EQ(after->stamp, appended.stamp());
    const WriteResult again = rewriteAll(path, {u"1;Новый"_s}, appended.stamp());
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
    EXPECT_EQ(dir.read(u"bank.pd4"_s), QByteArray("1;\xCD\xEE\xE2\xFB\xE9\r\n"));
    EXPECT_EQ(readAll(path)->stamp, again.stamp());
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckedWrite,
                         testing::Values(StampCase{"unchanged", Change::None},
                                         StampCase{"appended", Change::Appended},
                                         StampCase{"sameSizeSameTime", Change::SameSizeSameTime},
                                         StampCase{"removed", Change::Removed},
                                         StampCase{"createdSinceFoundMissing", Change::Created}),
                         [](const testing::TestParamInfo<StampCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace

// Whole lines of a file in the program's form, fed without their line ends looked at,
// give the form that a full scan gives.
TEST(FileForm, wholeLinesFedAsSuch_giveTheFormOfAFullScan) {
    const QByteArray cases[] = {
        "",
        "1;abc\r\n2;def\r\n",
        "\xEF\xBB\xBF"
        "1;a\r\n",
        "1;\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\r\n",             // UTF-8
        "1;\xC8\xE2\xE0\xED\xEE\xE2\r\n",                     // Windows-1251
        "1;\xD0\x98\r\n2;\xC8\xE2\xE0\xED\r\n3;\xD0\x98\r\n", // UTF-8 in part
        "1;a\r\n2;b",
    };
    for (const QByteArray& bytes : cases) {
        FileFormScanner whole;
        for (qsizetype at = 0; at < bytes.size(); at += 5)
            whole.feedWholeLines(
                QByteArrayView(bytes).sliced(at, qMin<qsizetype>(5, bytes.size() - at)));
        EXPECT_EQ(whole.finish(), fileFormOf(bytes)) << bytes.toHex().constData();
    }
}
