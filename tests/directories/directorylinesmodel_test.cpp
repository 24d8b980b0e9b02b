/*
 * Runs one list model through setting, editing and removing lines while Qt's model tester,
 * attached to it, aborts on a wrong signal or index.
 */
#include "directories/directorylinesmodel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

TEST(DirectoryLinesModel, everyChange_keepsTheModelConsistent) {
    DirectoryLinesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setLines({u"1;a"_s, QString(), u"3;c"_s});
    model.setLine(1, u"2;b"_s);
    model.removeLine(0);
    EXPECT_EQ(model.lines(), (QStringList{u"2;b"_s, u"3;c"_s}));
    EXPECT_EQ(model.index(0).data().toString(), u"2;b"_s);
    // Row 1 goes before row 0, so both indexes are still right when they are used.
    model.removeLine(1);
    model.removeLine(0);
    EXPECT_EQ(model.rowCount(), 0);
    model.setLines({QString()});
    EXPECT_EQ(model.index(0).data().toString(), QString());
    EXPECT_FALSE(model.flags(model.index(0)) & Qt::ItemIsEditable);
}
