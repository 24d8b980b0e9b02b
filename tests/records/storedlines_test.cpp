// StoredLines changed in memory must equal StoredLines read from the bytes the change
// gives, and rewriteStored() must write exactly what rewriteAll() writes for the same
// lines: the register relies on both instead of reading its file again.

#include "records/cp1251.h"
#include "records/recordfile.h"
#include "records/storedlines.h"
#include "tempprogramdir.h"

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

struct EditCase {
    const char* name;
    QByteArray bytes;
    qsizetype removed;   // -1: none
    QByteArray appended; // empty: none
};

class StoredLinesEdit : public testing::TestWithParam<EditCase> {};

// What rewriteAll() writes for the lines of the case after its edit.
QStringList editedTexts(const EditCase& c) {
    QStringList lines = parseLines(c.bytes);
    if (c.removed >= 0)
        lines.removeAt(c.removed);
    if (!c.appended.isEmpty())
        lines.append(cp1251::decode(c.appended));
    return lines;
}

TEST_P(StoredLinesEdit, equalsTheLinesOfTheBytesItGives) {
    const EditCase& c = GetParam();
    StoredLines lines = StoredLines::fromBytes(c.bytes);
    ASSERT_EQ(lines.texts(), parseLines(c.bytes));
    const QStringList expected = editedTexts(c);

    // The rewrite leaving the line out, against the rewrite of the same lines as texts.
    QStringList left = parseLines(c.bytes);
    if (c.removed >= 0) {
        test::TempProgramDir dir;
        const QString stored = dir.path(u"stored.pd4"_s);
        const QString texts = dir.path(u"texts.pd4"_s);
        dir.write(u"stored.pd4"_s, c.bytes);
        const Result<StoredFile> read = readStored(stored);
        ASSERT_TRUE(read.ok());
        const WriteResult written = rewriteStored(stored, read->lines, c.removed, read->stamp);
        ASSERT_TRUE(written.ok()) << written.error().toStdString();
        left.removeAt(c.removed);
        ASSERT_TRUE(rewriteAll(texts, left).ok());
        EXPECT_EQ(dir.read(u"stored.pd4"_s), dir.read(u"texts.pd4"_s));
        EXPECT_EQ(readAll(stored)->stamp, written.stamp());
        lines.removeAt(c.removed);
        lines.endLastLine();
        // What is left is the file written, but for the one empty line of a file emptied.
        if (!left.isEmpty()) {
            EXPECT_EQ(lines, StoredLines::fromBytes(dir.read(u"stored.pd4"_s)));
        }
    }
    if (!c.appended.isEmpty())
        lines.append(c.appended);
    EXPECT_EQ(lines.texts(), expected);
    // After the edit the block holds what an append to the file leaves there.
    if (c.removed < 0 && !c.appended.isEmpty()) {
        test::TempProgramDir dir;
        dir.write(u"bank.pd4"_s, c.bytes);
        ASSERT_TRUE(appendLine(dir.path(u"bank.pd4"_s), cp1251::decode(c.appended)).ok());
        EXPECT_EQ(lines, StoredLines::fromBytes(dir.read(u"bank.pd4"_s)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredLinesEdit,
    testing::Values(EditCase{"removeFirst", "1;a\r\n2;b\r\n3;c\r\n", 0, {}},
                    EditCase{"removeMiddle", "1;a\r\n2;b\r\n3;c\r\n", 1, {}},
                    EditCase{"removeLast", "1;a\r\n2;b\r\n3;c\r\n", 2, {}},
                    EditCase{"removeTheOnlyLine", "1;a\r\n", 0, {}},
                    EditCase{"removeLastWithoutItsLineEnd", "1;a\r\n2;b", 1, {}},
                    EditCase{"removeBeforeALastLineWithoutItsLineEnd", "1;a\r\n2;b", 0, {}},
                    EditCase{"removeAnEmptyLine", "1;a\r\n\r\n3;c\r\n", 1, {}},
                    EditCase{"appendToWholeLines", "1;a\r\n", -1, "2;\xC1"},
                    EditCase{"appendAfterALastLineWithoutItsLineEnd", "1;a\r\n2;b", -1, "3;c"},
                    EditCase{"appendToNothing", "", -1, "1;a"},
                    EditCase{"appendAfterAnUnfinishedPiece", QByteArray("1;a\r\n2;\0\0", 9), -1,
                             "2;b"},
                    EditCase{"removeThenAppend", "1;a\r\n2;b\r\n", 0, "3;c"}),
    [](const testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });

} // namespace
