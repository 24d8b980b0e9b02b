/*
 * Checks the private folder that holds filled copies of forms and LibreOffice profiles: who may
 * enter it, where it is placed, how a failed creation is reported and which leftovers are cleared.
 * The fixture creates a PrivateFolder inside a temporary directory before each test, so the tests
 * start from folders that already exist. Files are aged by setting their modification time back
 * from one fixed moment, and that same moment is handed to the cleanup, so no test has to wait.
 */
#include "libreoffice/privatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {
namespace {

class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_folder.create().ok());
    }

    // A file (or, with `folder`, a folder holding one file) last changed `hoursAgo`.
    QString make(const QString& path, int hoursAgo, bool folder = false) {
        // For a plain file both names are the same path. For a folder the bytes go into a file
        // inside it, so that the cleanup has a folder with content to remove.
        QString file = path;
        if (folder) {
            EXPECT_TRUE(QDir().mkpath(path));
            file = QDir(path).filePath(u"registrymodifications.xcu"_s);
        }
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // Ages count back from m_now, the value later passed to removeStale. With hoursAgo 30 the
        // time is 108000 seconds before it, however long the test itself takes.
        const QDateTime when = m_now.addSecs(-3600 * hoursAgo);
        for (const QString& p : {file, path}) {
            QFile touched(p);
            EXPECT_TRUE(touched.open(QIODevice::ReadOnly) || QFileInfo(p).isDir());
            EXPECT_TRUE(touched.setFileTime(when, QFileDevice::FileModificationTime) ||
                        QFileInfo(p).isDir());
        }
        // This has to come after the inner file is written, because creating an entry renews the
        // folder's own time. The ISO text of a local time carries no zone, and touch reads it as
        // local time too.
        if (folder) {
            // setFileTime needs an open file; a folder's time is set by touch.
            EXPECT_EQ(QProcess::execute(u"touch"_s, {u"-d"_s, when.toString(Qt::ISODate), path}),
                      0);
        }
        return path;
    }

    // Must stay declared before m_folder, whose initializer takes its path from here.
    QTemporaryDir m_dir;
    PrivateFolder m_folder{m_dir.filePath(u"cache"_s)};
    QDateTime m_now = QDateTime::currentDateTime();
};

TEST_F(PrivateFolderTest, foldersAreTheUsersAlone) {
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString& path : {m_folder.path(), m_folder.filledCopies(), m_folder.profiles()}) {
        const QFileInfo info(path);
        ASSERT_TRUE(info.isDir()) << path.toStdString();
        // Qt reports the current user's rights in separate User flags beside the Owner ones.
        // Masking them off leaves owner, group and other bits, so a single group or other right
        // breaks the equality.
        EXPECT_EQ(info.permissions() &
                      ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                  ownerOnly)
            << path.toStdString();
    }
}

TEST_F(PrivateFolderTest, usersFolderIsOneOfOurOwnInsideTheCacheWhoseModeStays) {
    const QString cache = m_dir.filePath(u"xdg-cache"_s);
    ASSERT_TRUE(QDir().mkpath(cache));
    // This is mode 0755 plus the User flags, which permissions() also reports for the current
    // user, the folder's owner. Without them the comparison at the end would fail.
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(cache, open));
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    const PrivateFolder folder = PrivateFolder::ofUser();
    const Status made = folder.create();
    // The variable is restored before the first assertion on the result, because a failing ASSERT
    // leaves the function and would let the changed value reach later tests. Unset and empty are
    // kept apart.
    if (wasSet) {
        qputenv("XDG_CACHE_HOME", saved);
    } else {
        qunsetenv("XDG_CACHE_HOME");
    }
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    EXPECT_EQ(folder.path(), QDir(cache).filePath(u"kvitor"_s));
    EXPECT_EQ(QFileInfo(cache).permissions(), open);
}

TEST_F(PrivateFolderTest, creatingFailsWithAMessageWhereAFileBlocksTheFolder) {
    QFile blocker(m_dir.filePath(u"blocked"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const PrivateFolder folder(m_dir.filePath(u"blocked"_s));
    const Status made = folder.create();
    ASSERT_FALSE(made.ok());
    EXPECT_TRUE(made.error().contains(u"blocked"_s));
}

TEST_F(PrivateFolderTest, staleCopiesAndProfilesGoRecentAndShownOnesStay) {
    // The ages stay well clear of the limit on both sides: 1 and 2 hours must survive, 30 and more
    // must go unless a running process names the item.
    const QDir filled(m_folder.filledCopies());
    const QDir profiles(m_folder.profiles());
    const QString oldCopy = make(filled.filePath(u"kvitor-old.docx"_s), 30);
    const QString freshCopy = make(filled.filePath(u"kvitor-fresh.xlsx"_s), 2);
    const QString shownCopy = make(filled.filePath(u"kvitor-shown.docx"_s), 48);
    // The process below names the copy but not this lock, so the lock can be kept only through its
    // link with the copy's name. The lock of kvitor-old.docx has the same age and must go.
    const QString shownLock = make(filled.filePath(u".~lock.kvitor-shown.docx#"_s), 48);
    const QString oldLock = make(filled.filePath(u".~lock.kvitor-old.docx#"_s), 48);
    const QString oldProfile = make(profiles.filePath(u"preview-old"_s), 30, true);
    const QString freshProfile = make(profiles.filePath(u"preview-fresh"_s), 1, true);
    const QString shownProfile = make(profiles.filePath(u"preview-shown"_s), 72, true);

    // A running process that names the shown copy and its profile, as a preview's
    // LibreOffice does; the shell waits on its input and starts nothing else.
    QProcess preview;
    // After -c and its script, sh takes "soffice" as $0 and the rest as positional arguments, so
    // both paths stand in the process's command line. The input pipe stays open, which keeps
    // "read" waiting until the kill.
    preview.start(u"/bin/sh"_s, {u"-c"_s, u"read line"_s, u"soffice"_s,
                                 u"-env:UserInstallation=file://"_s + shownProfile, shownCopy});
    ASSERT_TRUE(preview.waitForStarted());

    // The cleanup must run while the process is alive, as its command line is what marks the two
    // old items as shown.
    m_folder.removeStale(m_now);
    preview.kill();
    preview.waitForFinished();

    for (const QString& gone : {oldCopy, oldLock, oldProfile}) {
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    }
    for (const QString& kept : {freshCopy, shownCopy, shownLock, freshProfile, shownProfile}) {
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    }
}

} // namespace
} // namespace kvitor
