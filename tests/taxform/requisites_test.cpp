/*
 * Loads three semicolon-separated files from a temporary directory into tables of banks,
 * recipients and payment types, then checks them cell by cell. Each table has one row per file
 * line plus an empty row at the end, so rowCount is the number of lines plus one. A cell that its
 * line does not fill reads as an empty string.
 */
#include "records/recordfile.h"
#include "taxform/requisites.h"
#include "tempprogramdir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

TEST(RequisiteTables, rowPerLinePlusEmptyRow_extraFieldsDropped) {
    test::TempProgramDir dir;
    dir.writeLines(u"bank.pd4"_s, {u"1;Первый;044525225;30101810400000000225"_s,
                                   u"2;Второй;044525226;30101"_s, u"3;Третий;044525227;3"_s});
    dir.writeLines(u"polplat.pd4"_s,
                   {u"1;УФК;45286555000;7701234567;40101810800000010041;лишнее"_s});
    // A file of zero bytes is no problem: it has no lines, so the table holds just the closing
    // empty row.
    dir.write(u"vidplat.pd4"_s, QByteArray());
    RequisiteTables tables;
    loadRequisiteTables(dir.dir(), tables);

    EXPECT_TRUE(tables.problems.isEmpty());
    ASSERT_EQ(tables.banks.rowCount(), 4);
    EXPECT_EQ(tables.banks.cell(1, 1), u"Второй"_s);
    EXPECT_EQ(tables.banks.cell(2, 3), u"3"_s);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(tables.banks.cell(3, c), QString()) << c;
    EXPECT_EQ(tables.banks.fieldCount(3), 0);

    ASSERT_EQ(tables.recipients.rowCount(), 2);
    EXPECT_EQ(tables.recipients.columnCount(), 5);
    EXPECT_EQ(tables.recipients.cell(0, 2), u"45286555000"_s); // okato before inn
    EXPECT_EQ(tables.recipients.cell(0, 4), u"40101810800000010041"_s);
    EXPECT_EQ(tables.recipients.cell(0, 5), QString());
    // fieldCount tells how many fields the line had, six here, although the table keeps five
    // columns and the sixth reads as empty.
    EXPECT_EQ(tables.recipients.fieldCount(0), 6);

    EXPECT_EQ(tables.paymentTypes.rowCount(), 1);
    EXPECT_EQ(tables.paymentTypes.cell(0, 1), QString());
}

TEST(RequisiteTables, shortAndEmptyLinesKeepTheirRows) {
    test::TempProgramDir dir;
    // The empty first line takes row 0, so "7" stays in row 1; three lines and the closing row
    // make 4.
    dir.writeLines(u"bank.pd4"_s, {QString(), u"7"_s, u"8;Восьмой"_s});
    dir.writeLines(u"polplat.pd4"_s, {});
    dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог;18210102010011000110"_s});
    RequisiteTables tables;
    loadRequisiteTables(dir.dir(), tables);

    ASSERT_EQ(tables.banks.rowCount(), 4);
    EXPECT_EQ(tables.banks.fieldCount(0), 0);
    EXPECT_EQ(tables.banks.cell(1, 0), u"7"_s);
    EXPECT_EQ(tables.banks.cell(1, 1), QString());
    EXPECT_EQ(tables.banks.cell(2, 1), u"Восьмой"_s);
    EXPECT_EQ(tables.banks.cell(2, 2), QString());
}

TEST(RequisiteTables, missingFileIsNamed_othersStillBuilt_previousContentReplaced) {
    test::TempProgramDir dir;
    dir.writeLines(u"bank.pd4"_s, {u"1;Банк;1;2"_s, u"2;Банк2;1;2"_s});
    dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог;18210102010011000110"_s});
    RequisiteTables tables;
    dir.writeLines(u"polplat.pd4"_s, {u"1;Старый;1;2;3"_s});
    loadRequisiteTables(dir.dir(), tables);
    ASSERT_EQ(tables.recipients.rowCount(), 2);

    // The second load goes into the same tables: the recipients must drop from two rows to the
    // empty one, while the other two files are read as before.
    QFile::remove(dir.path(u"polplat.pd4"_s));
    loadRequisiteTables(dir.dir(), tables);
    ASSERT_EQ(tables.problems.size(), 1);
    const auto problem = tables.problemOf(u"polplat.pd4");
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->kind, RequisiteProblem::Kind::MissingFile);
    EXPECT_FALSE(problem->message.isEmpty());
    EXPECT_FALSE(tables.problemOf(u"bank.pd4").has_value());
    EXPECT_EQ(tables.recipients.rowCount(), 1);
    EXPECT_EQ(tables.recipients.cell(0, 1), QString());
    EXPECT_EQ(tables.banks.rowCount(), 3);
    EXPECT_EQ(tables.paymentTypes.cell(0, 2), u"18210102010011000110"_s);
}

} // namespace
