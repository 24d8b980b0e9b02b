#include "records/recordfile.h"
#include "tempprogramdir.h"

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

TEST(RecordFile, rewriteOfEmptyList_leavesOneEmptyLine)
{
    test::TempProgramDir dir;
    ASSERT_TRUE(rewriteAll(dir.path(u"bank.pd4"_s), {}).ok());
    EXPECT_EQ(dir.read(u"bank.pd4"_s), QByteArrayLiteral("\r\n"));
    const Result<FileLines> read = readAll(dir.path(u"bank.pd4"_s));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->lines, QStringList{QString()});
}
