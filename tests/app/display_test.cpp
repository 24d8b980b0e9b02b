/*
 * Checks on Linux how the absence of a display is detected and reported. The table-driven cases
 * hand displayAvailable() a made-up environment, and the last test starts the built program
 * without display variables and examines its exit and output.
 */
#include "app/display.h"
#include "testfolders.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& param) {
    // Becomes the test name's suffix, so it must be unique in the table and hold only letters,
    // digits and underscores.
    return param.param.name;
}

#if defined(Q_OS_LINUX)

struct DisplayCase {
    const char* name;
    QList<std::pair<QString, QString>> variables;
    bool available;
};

class DisplayTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTest, tellsWhetherADisplayCanBeReached) {
    // Starts empty rather than as a copy of the system environment, so the display of the machine
    // running the tests cannot affect a case.
    QProcessEnvironment env;
    env.insert(u"HOME"_s, u"/root"_s);
    for (const auto& [name, value] : GetParam().variables)
        env.insert(name, value);
    EXPECT_EQ(displayAvailable(env), GetParam().available);
}

// One non-empty variable is enough; a variable that is set but empty counts as unset.
INSTANTIATE_TEST_SUITE_P(
    Display, DisplayTest,
    testing::Values(DisplayCase{"nothingSet", {}, false},
                    DisplayCase{"x11", {{u"DISPLAY"_s, u":0"_s}}, true},
                    DisplayCase{"wayland", {{u"WAYLAND_DISPLAY"_s, u"wayland-0"_s}}, true},
                    DisplayCase{"platformNamed", {{u"QT_QPA_PLATFORM"_s, u"offscreen"_s}}, true},
                    DisplayCase{"emptyValues",
                                {{u"DISPLAY"_s, QString()},
                                 {u"WAYLAND_DISPLAY"_s, QString()},
                                 {u"QT_QPA_PLATFORM"_s, QString()}},
                                false}),
    caseName<DisplayCase>);

// The real program, started where there is no display, says so in one line of its own.
TEST(Display, programWithoutDisplay_printsOneLineAndExitsWithOne) {
    const QString programDir = test::programDir();
    QProcessEnvironment env;
    env.insert(u"PATH"_s, u"/usr/bin:/bin"_s);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(programDir + u"/kvitor"_s, {});
    // Also false when the program could not be started, so the checks below run only on a finished
    // process.
    ASSERT_TRUE(process.waitForFinished(20000)) << qPrintable(process.errorString());
    // An abort would be a CrashExit, which the exit code alone does not tell apart.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()), noDisplayMessage() + u'\n');
}

#endif

} // namespace
