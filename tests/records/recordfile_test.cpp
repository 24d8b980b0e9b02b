#include "records/directoryrecords.h"
#include "records/recordfile.h"
#include "tempprogramdir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// The refusal test spells this name out between guillemets and the leftover test adds a suffix to
// it, so a new name has to be put there too.
const QString bankFile = u"bank.pd4"_s;

// The files in the program directory, so that a test sees stray temporary files.
QStringList filesIn(const test::TempProgramDir& dir) {
    // Without QDir::Hidden a temporary file whose name starts with a dot would go unseen on Unix.
    // The list comes sorted by name, which the comparisons with more than one file rely on.
    return QDir(dir.dir().path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(RecordFile, rewriteAll_writesExactlyTheLinesEachEndedByCrLf) {
    struct Case {
        const char* name;
        QStringList lines;
        QByteArray bytes;
        // Differs from lines for the empty list alone: that is written as a bare CR LF, which
        // reads back as one empty line.
        QStringList readBack;
    };
    // In the last case the byte literal is cut after \xB9 because a hex escape takes in every hex
    // digit that follows: uncut, the 5 of "№5" would become part of the escape.
    const Case cases[] = {
        {"empty list", {}, "\r\n", {QString()}},
        {"one line",
         {u"1;Сбербанк"_s},
         "1;\xD1\xE1\xE5\xF0\xE1\xE0\xED\xEA\r\n",
         {u"1;Сбербанк"_s}},
        {"three lines",
         {u"1;a"_s, QString(), u"3;Ёж №5 я"_s},
         "1;a\r\n\r\n3;\xA8\xE6 \xB9"
         "5 \xFF\r\n",
         {u"1;a"_s, QString(), u"3;Ёж №5 я"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramDir dir;
        const QString path = dir.path(bankFile);
        // Checked before the file is touched, so that a failure here points to the encoding and
        // one further down to the writing or reading.
        const Result<QByteArray> serialized = serializeLines(c.lines);
        ASSERT_TRUE(serialized.ok()) << serialized.error().toStdString();
        EXPECT_EQ(*serialized, c.bytes);

        const Status written = rewriteAll(path, c.lines);
        ASSERT_TRUE(written.ok()) << written.error().toStdString();
        EXPECT_EQ(dir.read(bankFile), c.bytes);
        const Result<FileLines> read = readAll(path);
        ASSERT_TRUE(read.ok());
        EXPECT_TRUE(read->exists);
        EXPECT_EQ(read->lines, c.readBack);
        EXPECT_EQ(filesIn(dir), QStringList{bankFile}) << "no temporary file is left behind";
    }
}

// The new content is shorter than the old, so writing over the file in place without cutting it
// would leave the tail of the second and third lines.
TEST(RecordFile, rewriteAll_replacesALongerFileWhole) {
    test::TempProgramDir dir;
    dir.write(bankFile, "1;first\r\n2;second\r\n3;third\r\n");
    ASSERT_TRUE(rewriteAll(dir.path(bankFile), {u"1;first"_s}).ok());
    EXPECT_EQ(dir.read(bankFile), "1;first\r\n");
}

TEST(RecordFile, readAll_cutsAtCrLfOnly) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // CR LF ends a line and does not part two: "1;a\r\n2;b\r\n" gives two lines, not three, while
    // "1;a\r\n\r\n" gives a second, empty one. Zero bytes give no line at all.
    const Case cases[] = {
        {"zero-length file", "", {}},
        {"only CR LF", "\r\n", {QString()}},
        {"final line without CR LF", "1;a\r\n2;b", {u"1;a"_s, u"2;b"_s}},
        {"every line ended", "1;a\r\n2;b\r\n", {u"1;a"_s, u"2;b"_s}},
        {"empty last line", "1;a\r\n\r\n", {u"1;a"_s, QString()}},
        {"empty lines between", "\r\n\r\n3;c\r\n", {QString(), QString(), u"3;c"_s}},
        {"lone LF stays in the line", "1;a\nb\r\n\n2\r\n", {u"1;a\nb"_s, u"\n2"_s}},
        {"lone CR stays in the line", "1;a\rb\r\n2\r", {u"1;a\rb"_s, u"2\r"_s}},
        {"Windows-1251 text", "7;\xC8\xE2\xE0\xED\xEE\xE2;\xA8\r\n", {u"7;Иванов;Ё"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // parseLines gets the bytes whole and readAll gets them from disk; both must cut them
        // alike.
        EXPECT_EQ(parseLines(c.bytes), c.lines);
        test::TempProgramDir dir;
        dir.write(bankFile, c.bytes);
        const Result<FileLines> read = readAll(dir.path(bankFile));
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_TRUE(read->exists);
        EXPECT_EQ(read->lines, c.lines);
    }
}

// The exists flag is what tells a missing file from a zero-length one: both give ok() and no
// lines.
TEST(RecordFile, readAll_ofAMissingFile_saysItDoesNotExist) {
    test::TempProgramDir dir;
    const Result<FileLines> read = readAll(dir.path(bankFile));
    ASSERT_TRUE(read.ok()) << "a missing file is not a failure";
    EXPECT_FALSE(read->exists);
    EXPECT_TRUE(read->lines.isEmpty());
}

TEST(RecordFile, russianNames_readBackUnchanged) {
    const QStringList lines = {
        u"1;ПАО «Сбербанк России» — Московский банк;044525225;30101810400000000225"_s,
        u"2;Ёлкин Пётр Семёнович, ул. Щорса, д. 1, кв. №12;;"_s,
        u"3;ЯЩЕРИЦА эъыь ЁЁёё ЙЦУКЕН;\u00A0;…"_s,
    };
    test::TempProgramDir dir;
    const QString path = dir.path(bankFile);
    // Two lines go through rewriteAll and the third through appendLine, so both ways of writing
    // have to encode alike for the comparison to hold.
    ASSERT_TRUE(rewriteAll(path, lines.mid(0, 2)).ok());
    ASSERT_TRUE(appendLine(path, lines[2]).ok());
    const Result<FileLines> read = readAll(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->lines, lines);
    // One byte per character, three CR LF.
    qsizetype characters = 0;
    // size() counts UTF-16 units, which is the number of characters here because none of them
    // needs a surrogate pair.
    for (const QString& line : lines)
        characters += line.size();
    EXPECT_EQ(dir.read(bankFile).size(), characters + 6);
}

TEST(RecordFile, appendLine_addsOneWholeLineAtTheEnd) {
    struct Case {
        const char* name;
        std::optional<QByteArray> before; // nothing: the file is missing
        QByteArray after;
    };
    // The end of the old content decides what goes before the new line: nothing after CR LF, CR LF
    // after "2;b", and LF alone after "1;a\r", whose CR becomes half of the line end. The empty
    // line of an emptied file is kept, so the record becomes the second line.
    const Case cases[] = {
        {"missing file is created holding the line", std::nullopt, "4;\xDF\r\n"},
        {"zero-length file", QByteArray(), "4;\xDF\r\n"},
        {"after a whole line", "1;a\r\n", "1;a\r\n4;\xDF\r\n"},
        {"after a hand-edited line without CR LF", "1;a\r\n2;b", "1;a\r\n2;b\r\n4;\xDF\r\n"},
        {"after a hand-edited line ending in CR", "1;a\r", "1;a\r\n4;\xDF\r\n"},
        {"after the empty line of an emptied file", "\r\n", "\r\n4;\xDF\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramDir dir;
        if (c.before)
            dir.write(bankFile, *c.before);
        const Status appended = appendLine(dir.path(bankFile), u"4;Я"_s);
        ASSERT_TRUE(appended.ok()) << appended.error().toStdString();
        EXPECT_EQ(dir.read(bankFile), c.after);
    }
}

TEST(RecordFile, emptiedDirectory_numbersTheNextRecordOneAfterTheEmptyLine) {
    test::TempProgramDir dir;
    const QString path = dir.path(bankFile);
    ASSERT_TRUE(rewriteAll(path, {u"1;a"_s, u"2;b"_s, u"3;c"_s}).ok());

    // The last line deleted: its key is given again.
    ASSERT_TRUE(rewriteAll(path, {u"1;a"_s, u"2;b"_s}).ok());
    Result<FileLines> read = readAll(path);
    ASSERT_TRUE(read.ok());
    // last() needs a list that is not empty. A file written by rewriteAll gives one, since even an
    // empty list leaves one line.
    Result<int> key = nextKey(read->lines.last());
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(*key, 3);

    // Every line deleted: one empty line remains, the next key is 1, written after it.
    ASSERT_TRUE(rewriteAll(path, {}).ok());
    read = readAll(path);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read->lines, QStringList{QString()});
    key = nextKey(read->lines.last());
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(*key, 1);
    // The key goes in as text, giving "1;Новый". The empty line stays in front of it, so the
    // record with key 1 stands at index 1 of the list.
    ASSERT_TRUE(appendLine(path, u"%1;Новый"_s.arg(*key)).ok());
    read = readAll(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->lines, (QStringList{QString(), u"1;Новый"_s}));
}

TEST(RecordFile, linesThatCannotBeStored_areRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        QString line;
        QString mention;
    };
    // Reading keeps a lone LF inside a line, but writing refuses it. The surrogate pair has to be
    // reported as one code point, U+1F600, not as two halves.
    const Case cases[] = {
        {"outside Windows-1251", u"1;Готово ✓"_s, u"«✓»"_s},
        {"outside Windows-1251, a surrogate pair", u"1;😀"_s, u"U+1F600"_s},
        {"CR LF inside", u"1;ул. Ленина\r\nд. 5"_s, u"перевод строки"_s},
        {"LF inside", u"1;a\nb"_s, u"перевод строки"_s},
    };
    // The last line lacks its CR LF on purpose: an append that completed it before checking the
    // new line would change these bytes and be caught.
    const QByteArray before = "1;old\r\n2;line";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad line comes second, so the message has to say "строка 2": lines are counted from
        // 1.
        const Result<QByteArray> serialized = serializeLines({u"1;fine"_s, c.line});
        ASSERT_FALSE(serialized.ok());
        EXPECT_TRUE(serialized.error().contains(u"строка 2"_s)) << serialized.error().toStdString();
        EXPECT_TRUE(serialized.error().contains(c.mention)) << serialized.error().toStdString();

        test::TempProgramDir dir;
        dir.write(bankFile, before);
        const Status appended = appendLine(dir.path(bankFile), c.line);
        ASSERT_FALSE(appended.ok());
        EXPECT_TRUE(appended.error().contains(u"«bank.pd4»"_s)) << appended.error().toStdString();
        EXPECT_TRUE(appended.error().contains(c.mention)) << appended.error().toStdString();
        EXPECT_TRUE(appended.error().contains(u"Файл не изменён"_s));
        EXPECT_EQ(dir.read(bankFile), before);

        const Status rewritten = rewriteAll(dir.path(bankFile), {u"1;fine"_s, c.line});
        ASSERT_FALSE(rewritten.ok());
        EXPECT_TRUE(rewritten.error().contains(u"«bank.pd4»"_s)) << rewritten.error().toStdString();
        EXPECT_TRUE(rewritten.error().contains(c.mention)) << rewritten.error().toStdString();
        EXPECT_TRUE(rewritten.error().contains(u"Файл не изменён"_s));
        EXPECT_EQ(dir.read(bankFile), before);
        EXPECT_EQ(filesIn(dir), QStringList{bankFile});

        // A refused first record does not create the file.
        test::TempProgramDir empty;
        ASSERT_FALSE(appendLine(empty.path(bankFile), c.line).ok());
        ASSERT_FALSE(rewriteAll(empty.path(bankFile), {c.line}).ok());
        EXPECT_TRUE(filesIn(empty).isEmpty());
    }
}

TEST(RecordFile, leftoverOfAKilledRewrite_isIgnoredAndKept) {
    // What a rewrite killed while naming its temporary file leaves beside the file.
    test::TempProgramDir dir;
    const QString leftover = u"bank.pd4.Ab12Cd"_s;
    dir.write(leftover, "1;half-written\r\n2;");
    dir.write(bankFile, "1;a\r\n");
    const QString path = dir.path(bankFile);

    Result<FileLines> read = readAll(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->lines, QStringList{u"1;a"_s});
    ASSERT_TRUE(appendLine(path, u"2;b"_s).ok());
    ASSERT_TRUE(rewriteAll(path, {u"1;a"_s, u"2;b"_s, u"3;c"_s}).ok());
    EXPECT_EQ(dir.read(bankFile), "1;a\r\n2;b\r\n3;c\r\n");
    EXPECT_EQ(dir.read(leftover), "1;half-written\r\n2;") << "not ours to delete";
    // The shorter name sorts first, being the beginning of the other.
    EXPECT_EQ(filesIn(dir), (QStringList{bankFile, leftover}));
}

TEST(RecordFile, readAll_ofALargeFile_cutsLinesAcrossItsReads) {
    // The file is read in pieces of 64 KiB: a first line whose CR LF lies just before, on
    // and just after the end of the first piece, then lines of many lengths, a line longer
    // than two pieces with a lone LF at its end, and a last line without CR LF.
    QStringList rest;
    QByteArray restBytes;
    // The lengths run 1, 20, 153, 1084, 1599 and so on, at most 3000, so that line ends fall at
    // irregular places in the pieces. Over 300000 bytes fill more than four pieces.
    for (int length = 1; restBytes.size() < 300000; length = (length * 7 + 13) % 3001) {
        rest.append(QString(length, u'Ж'));
        restBytes += QByteArray(length, '\xC6') + "\r\n";
    }
    // 150000 bytes exceed two pieces, 131072 bytes. The lone LF stands right before the CR LF and
    // has to stay in the line.
    rest.append(QString(150000, u'ё') + u"\n"_s);
    restBytes += QByteArray(150000, '\xB8') + "\n\r\n";
    rest.append(u"последняя"_s);
    restBytes += "\xEF\xEE\xF1\xEB\xE5\xE4\xED\xFF\xFF";

    test::TempProgramDir dir;
    // The CR lies at offset first. At 65534 the CR LF is the last two bytes of the first piece, at
    // 65535 the CR ends that piece and the LF opens the next, and at 65536 both are in the second.
    for (qsizetype first = 65532; first <= 65537; ++first) {
        SCOPED_TRACE(first);
        dir.write(bankFile, QByteArray(first, 'x') + "\r\n" + restBytes);
        const Result<FileLines> read = readAll(dir.path(bankFile));
        ASSERT_TRUE(read.ok());
        ASSERT_EQ(read->lines.size(), rest.size() + 1);
        EXPECT_EQ(read->lines.first(), QString(first, u'x'));
        EXPECT_EQ(read->lines.mid(1), rest);
    }
}

// What an append cut short leaves (a last piece without CR LF that ends in a zero byte) is
// no line to any read, and the next append cuts it off; a last line edited by hand
// without its CR LF is a line, and the next append ends it first.
struct TailCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;   // as read
    QByteArray afterAdd; // the file after appendLine("9;Новый")
};

class FileTail : public testing::TestWithParam<TailCase> {};

TEST_P(FileTail, isReadAndAppendedToAsAWholeLineOrNone) {
    const TailCase& c = GetParam();
    test::TempProgramDir dir;
    dir.write(u"bank.pd4"_s, c.bytes);
    const QString path = dir.path(u"bank.pd4"_s);
    const Result<FileLines> read = readAll(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->lines, c.lines);
    EXPECT_EQ(parseLines(c.bytes), c.lines);
    const Result<StoredFile> stored = readStored(path);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->lines.texts(), c.lines);
    const WriteResult appended = appendLine(path, u"9;Новый"_s, read->stamp);
    ASSERT_TRUE(appended.ok()) << appended.error().toStdString();
    EXPECT_EQ(dir.read(u"bank.pd4"_s), c.afterAdd);
    EXPECT_EQ(readAll(path)->stamp, appended.stamp());
}

const QByteArray newLine = "9;\xCD\xEE\xE2\xFB\xE9\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FileTail,
    testing::Values(
        TailCase{"wholeLines", "1;a\r\n2;b\r\n", {u"1;a"_s, u"2;b"_s}, "1;a\r\n2;b\r\n" + newLine},
        TailCase{
            "handEditedLastLine", "1;a\r\n2;b", {u"1;a"_s, u"2;b"_s}, "1;a\r\n2;b\r\n" + newLine},
        TailCase{"lastLineEndedByCrOnly",
                 "1;a\r\n2;b\r",
                 {u"1;a"_s, u"2;b\r"_s},
                 "1;a\r\n2;b\r\n" + newLine},
        TailCase{"unfinishedAppend",
                 QByteArray("1;a\r\n3;\xC8\xE2\0\0\0", 12),
                 {u"1;a"_s},
                 "1;a\r\n" + newLine},
        TailCase{"unfinishedAppendOnly", QByteArray("\0\0\0\0", 4), {}, newLine},
        TailCase{"zeroByteInsideTheLastLine",
                 QByteArray("1;a\r\n2;\0b", 9),
                 {u"1;a"_s, QString::fromLatin1("2;\0b", 4)},
                 QByteArray("1;a\r\n2;\0b\r\n", 11) + newLine}),
    [](const testing::TestParamInfo<TailCase>& param) { return std::string(param.param.name); });

#ifdef Q_OS_UNIX
// A file the program creates is its owner's alone, whatever the mask of the process; a
// file that exists keeps its mode through appends and rewrites. (Windows has no such
// modes: a new file takes its folder's permissions there.)
TEST(RecordFile, newFilesAreTheOwnersAlone_existingOnesKeepTheirMode) {
    test::TempProgramDir dir;
    const mode_t oldMask = ::umask(0);
    const QString appended = dir.path(u"platezhi.pd4"_s);
    const QString rewritten = dir.path(u"bank.pd4"_s);
    const QString checked = dir.path(u"vidplat.pd4"_s);
    const bool made = appendLine(appended, u"1;a"_s).ok() &&
                      rewriteAll(rewritten, {u"1;a"_s}).ok() &&
                      appendLine(checked, u"1;a"_s, FileStamp{}).ok();
    const QString kept = dir.path(u"polplat.pd4"_s);
    dir.write(u"polplat.pd4"_s, "1;a\r\n");
    ::chmod(QFile::encodeName(kept).constData(), 0640);
    const bool changed = appendLine(kept, u"2;b"_s).ok() && rewriteAll(kept, {u"1;c"_s}).ok();
    ::umask(oldMask);
    ASSERT_TRUE(made && changed);
    const auto modeOf = [](const QString& path) {
        struct stat status {};
        ::stat(QFile::encodeName(path).constData(), &status);
        return status.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(appended), 0600u);
    EXPECT_EQ(modeOf(rewritten), 0600u);
    EXPECT_EQ(modeOf(checked), 0600u);
    EXPECT_EQ(modeOf(kept), 0640u);
}
#endif

#ifdef Q_OS_UNIX
// The stamp after a write is what a read then gives, and a write against a stamp whose
// times are settled is not fooled by a file put back with other bytes of the same size
// (the status change time moves, whatever the modification time is set to). Windows has
// no status change time: its stamps are never settled, and every write hashes anew.
TEST(RecordFile, settledStamp_stillCatchesBytesChangedBehindIt) {
    test::TempProgramDir dir;
    const QString path = dir.path(u"bank.pd4"_s);
    dir.write(u"bank.pd4"_s, "1;a\r\n2;b\r\n");
    Result<FileLines> read = readAll(path);
    ASSERT_TRUE(read.ok());
    FileStamp settled = read->stamp;
    settled.settled = true; // as if read long after its last change
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(7);
    file.write("c");
    ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(read->stamp.modified),
                                 QFileDevice::FileModificationTime));
    file.close();
    EXPECT_TRUE(appendLine(path, u"3;x"_s, settled).fileChanged());
    EXPECT_TRUE(rewriteAll(path, {u"3;x"_s}, settled).fileChanged());
    EXPECT_EQ(dir.read(u"bank.pd4"_s), QByteArray("1;a\r\n2;c\r\n"));
}
#endif
