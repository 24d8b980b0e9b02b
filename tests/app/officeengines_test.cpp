#include "libreoffice/privatefolder.h"
#include "office_engines/officeengines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <utime.h>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {
namespace {

// The user's private folder in a temporary cache folder, for the test's run.
class StartCleanup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_cache.isValid());
        m_wasSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
        m_saved = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
        ASSERT_TRUE(m_folder.create().ok());
    }
    void TearDown() override {
        if (m_wasSet)
            qputenv("XDG_CACHE_HOME", m_saved);
        else
            qunsetenv("XDG_CACHE_HOME");
    }

    // A private folder of the built-in engine holding a filled copy, both last changed
    // `daysAgo`; gives the copy's path.
    QString oldCopy(const QString& folder, int daysAgo) {
        const QString dir = QDir(m_folder.filledCopies()).filePath(folder);
        EXPECT_TRUE(QDir().mkpath(dir));
        const QString copy = QDir(dir).filePath(u"pd4n.docx"_s);
        QFile file(copy);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK");
        file.close();
        const qint64 when = QDateTime::currentDateTime().addDays(-daysAgo).toSecsSinceEpoch();
        const utimbuf times{static_cast<time_t>(when), static_cast<time_t>(when)};
        for (const QString& path : {copy, dir})
            EXPECT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
        return copy;
    }

    QTemporaryDir m_cache;
    bool m_wasSet = false;
    QByteArray m_saved;
    PrivateFolder m_folder{QDir(m_cache.path()).filePath(u"kvitor"_s)};
};

// The program starts while a preview of an earlier run has been open for two days: its
// copy stays; what nothing shows any more and is over a day old goes; a recent one stays.
TEST_F(StartCleanup, sparesTheCopyAnOpenPreviewShowsHoweverOld) {
    const QString shown = oldCopy(u"kvitor-shown"_s, 2);
    const QString left = oldCopy(u"kvitor-left"_s, 2);
    const QString recent = oldCopy(u"kvitor-recent"_s, 0);

    // The preview's LibreOffice names its copy on its command line.
    QProcess preview;
    preview.start(u"/bin/sh"_s, {u"-c"_s, u"read line"_s, u"soffice"_s, shown});
    ASSERT_TRUE(preview.waitForStarted());
    { OfficeEngines engines; }
    preview.kill();
    preview.waitForFinished();

    EXPECT_TRUE(QFileInfo::exists(shown));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(left).path()));
    EXPECT_TRUE(QFileInfo::exists(recent));
}

// The program starts after crashes: the copies of a run that ended without its cleanup go at
// once, however recent, whether its lock names a process that is gone or nothing at all
// (the crash came before its content reached the disk); a running copy's stay, however
// old; and the program's own run folder goes with it.
TEST_F(StartCleanup, removesAnEndedRunsCopiesAtOnceAndKeepsARunningCopys) {
    QProcess gone;
    gone.start(u"/bin/true"_s, {});
    ASSERT_TRUE(gone.waitForFinished());
    const QString killed = oldCopy(u"run-1-1/kvitor-a"_s, 0);
    QFile namesTheDead(
        QDir(m_folder.filledCopies()).filePath(u"run-1-1/"_s + RunFolder::lockName()));
    ASSERT_TRUE(namesTheDead.open(QIODevice::WriteOnly));
    namesTheDead.write(QByteArray::number(gone.processId()) + "\nkvitor\n" +
                       QSysInfo::machineHostName().toUtf8() + "\n");
    namesTheDead.close();
    const QString crashed = oldCopy(u"run-2-2/kvitor-b"_s, 0);
    QFile(QDir(m_folder.filledCopies()).filePath(u"run-2-2/"_s + RunFolder::lockName()))
        .open(QIODevice::WriteOnly);

    const auto running = std::make_unique<RunFolder>(m_folder);
    ASSERT_NE(running->path(), m_folder.filledCopies());
    const QString kept = oldCopy(
        QDir(m_folder.filledCopies()).relativeFilePath(running->path()) + u"/kvitor-c"_s, 3);
    QStringList during;
    {
        OfficeEngines engines;
        during = QDir(m_folder.filledCopies()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    const QStringList after =
        QDir(m_folder.filledCopies()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    for (const QString& copy : {killed, crashed})
        EXPECT_FALSE(QFileInfo::exists(copy)) << copy.toStdString();
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_EQ(during.size(), 2) << during.join(u' ').toStdString(); // the running one and its own
    EXPECT_EQ(after, QStringList{QFileInfo(running->path()).fileName()});
}

} // namespace
} // namespace kvitor
