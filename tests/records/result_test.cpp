#include "common/result.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {
namespace {

Result<QString> failed() {
    return Error{u"Файл не найден."_s};
}

// Reading the value of a failure stops the program in every build, the optimised one
// included, instead of reading what is not there. (Not under Wine, whose debugger would
// take the abort of the child.)
#ifndef Q_OS_WIN
TEST(ResultDeathTest, valueOfAFailureEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)failed().value(), "Result::value\\(\\) on a failed operation");
    EXPECT_DEATH((void)*failed(), "Result::value\\(\\) on a failed operation");
    EXPECT_DEATH((void)failed()->size(), "Result::value\\(\\) on a failed operation");
}
#endif

TEST(Result, successGivesItsValueAndNoMessage) {
    const Result<QString> done = u"готово"_s;
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(done.value(), u"готово"_s);
    EXPECT_TRUE(done.error().isEmpty());
    EXPECT_EQ(failed().error(), u"Файл не найден."_s);
}

} // namespace
} // namespace kvitor
