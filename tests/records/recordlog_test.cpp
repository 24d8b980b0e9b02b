#include "records/recordfile.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {
namespace {

// What the records category wrote while a test ran, one entry per message.
QStringList g_logged;

void keepRecordsMessages(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (QLatin1StringView(context.category) == "kvitor.records"_L1)
        g_logged.append(message);
}

class RecordLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        g_logged.clear();
        m_previous = qInstallMessageHandler(keepRecordsMessages);
    }
    void TearDown() override {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }

    QTemporaryDir m_dir;
    QtMessageHandler m_previous = nullptr;
};

// A payer's record: every part of it is personal data that no log line may hold.
const QStringList payer{u"Иванова Мария Петровна"_s, u"г. Москва, ул. Лесная, д. 5"_s,
                        u"770100000000"_s, u"12345,67"_s};

struct RefusedWrite {
    const char* name;
    const char* rules; // QT_LOGGING_RULES as the user would set them; empty: the default
    bool expectLogged; // whether the refusal leaves a line under those rules
    std::function<bool(const QString& path)> write; // true when the write was refused
};

void PrintTo(const RefusedWrite& c, std::ostream* out) {
    *out << c.name;
}

class RefusedWriteLog : public RecordLog, public ::testing::WithParamInterface<RefusedWrite> {};

TEST_P(RefusedWriteLog, namesTheFileAndNothingOfTheRecord) {
    const RefusedWrite& c = GetParam();
    QLoggingCategory::setFilterRules(QString::fromLatin1(c.rules));
    const QString path = m_dir.filePath(u"pd4nal.pd4"_s);
    ASSERT_TRUE(c.write(path));

    if (!c.expectLogged) {
        EXPECT_TRUE(g_logged.isEmpty()) << g_logged.join(u'\n').toStdString();
        return;
    }
    ASSERT_FALSE(g_logged.isEmpty());
    const QString all = g_logged.join(u'\n');
    EXPECT_TRUE(all.contains(u"pd4nal.pd4"_s)) << all.toStdString();
    for (const QString& part : payer)
        EXPECT_FALSE(all.contains(part)) << all.toStdString();
    EXPECT_FALSE(all.contains(u"☃"_s)) << all.toStdString();
}

// A line the file cannot hold: a character outside Windows-1251, or a line break.
bool refusedCharacter(const QString& path) {
    return !rewriteAll(path, {payer.join(u';'), payer[0] + u" ☃"_s}).ok();
}
bool refusedLineBreak(const QString& path) {
    return !appendLine(path, payer[0] + u"\r\n"_s + payer[2]).ok();
}
// Another program changed the file since the window read it.
bool refusedChangedFile(const QString& path) {
    if (!rewriteAll(path, {payer.join(u';')}).ok())
        return false;
    const Result<FileLines> read = readAll(path);
    if (!read.ok() || !rewriteAll(path, {payer[1]}).ok())
        return false;
    return appendLine(path, payer.join(u';'), read->stamp).fileChanged();
}
// The folder is gone: the write itself fails.
bool failedInMissingFolder(const QString& path) {
    const QString inside = QFileInfo(path).dir().filePath(u"gone/pd4nal.pd4"_s);
    return !appendLine(inside, payer.join(u';')).ok();
}

INSTANTIATE_TEST_SUITE_P(
    Writes, RefusedWriteLog,
    ::testing::Values(
        RefusedWrite{"characterWithInfoOn", "kvitor.records.info=true", true, refusedCharacter},
        RefusedWrite{"characterByDefault", "", false, refusedCharacter},
        RefusedWrite{"lineBreakWithAllOn", "kvitor.records=true", true, refusedLineBreak},
        RefusedWrite{"changedFileWithInfoOn", "kvitor.records.info=true", true, refusedChangedFile},
        RefusedWrite{"missingFolderByDefault", "", true, failedInMissingFolder},
        RefusedWrite{"missingFolderSwitchedOff", "kvitor.records.warning=false", false,
                     failedInMissingFolder}),
    [](const ::testing::TestParamInfo<RefusedWrite>& param) {
        return std::string(param.param.name);
    });

// With debug on, a read and a write leave their sizes and nothing of the lines.
TEST_F(RecordLog, debugTellsSizesNotLines) {
    QLoggingCategory::setFilterRules(u"kvitor.records.debug=true"_s);
    const QString path = m_dir.filePath(u"pd4nal.pd4"_s);
    ASSERT_TRUE(rewriteAll(path, {payer.join(u';')}).ok());
    ASSERT_TRUE(readAll(path).ok());
    const QString all = g_logged.join(u'\n');
    EXPECT_TRUE(all.contains(u"bytes written"_s)) << all.toStdString();
    EXPECT_TRUE(all.contains(u"1 lines"_s)) << all.toStdString();
    for (const QString& part : payer)
        EXPECT_FALSE(all.contains(part)) << all.toStdString();
}

} // namespace
} // namespace kvitor
