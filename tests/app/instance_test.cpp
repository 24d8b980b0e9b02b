// One running copy per program directory, with the real program: a second start from
// the same folder ends with its message and touches no file; the lock of a copy that
// was killed is taken over by the next start; a second copy's request brings the first
// one's window forward.

#include "app/instancelock.h"
#include "testfolders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

#if defined(Q_OS_LINUX)

// Everything in a folder: each entry's size, modification time and bytes.
std::map<QString, std::tuple<qint64, qint64, QByteArray>> snapshot(const QString& folder) {
    std::map<QString, std::tuple<qint64, qint64, QByteArray>> entries;
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(info.filePath());
        QByteArray hash;
        if (file.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        entries[info.fileName()] = {info.size(), info.lastModified().toMSecsSinceEpoch(), hash};
    }
    return entries;
}

// A program directory of its own with a copy of the real program and data files in it,
// and the copies of the program started from it.
class ProgramCopies : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        const QString built = test::programDir() + u"/kvitor"_s;
        ASSERT_TRUE(QFile::copy(built, program())) << qPrintable(built);
        const QByteArray bank =
            "1;\xD1\xE1\xE5\xF0\xE1\xE0\xED\xEA;044525225;30101810400000000225\r\n";
        for (const char* name : {"bank.pd4", "polplat.pd4", "vidplat.pd4", "platezhi.pd4"}) {
            QFile file(m_folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bank);
        }
        ASSERT_TRUE(QDir().mkpath(m_home.filePath(u"tmp"_s)));
    }

    void TearDown() override {
        for (const std::unique_ptr<QProcess>& copy : m_copies) {
            if (copy->state() != QProcess::NotRunning) {
                copy->kill();
                copy->waitForFinished(5000);
            }
        }
    }

    QString program() const { return m_folder.filePath(u"kvitor"_s); }
    QString lockPath() const { return m_folder.filePath(InstanceLock::lockFileName.toString()); }

    QProcess& start() {
        // The test's own environment (the sanitizers' options among it), without a
        // display of its own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"HOME"_s, m_home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        env.insert(u"XDG_CACHE_HOME"_s, m_home.filePath(u"cache"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, m_home.path());
        env.insert(u"TMPDIR"_s, m_home.filePath(u"tmp"_s));
        auto& copy = *m_copies.emplace_back(std::make_unique<QProcess>());
        copy.setProcessEnvironment(env);
        copy.setWorkingDirectory(m_home.path());
        copy.start(program(), {});
        return copy;
    }

    // Whether the lock file names the process within the time: the copy has started.
    bool holdsTheLock(const QProcess& copy, int timeoutMs = 20000) const {
        QElapsedTimer timer;
        timer.start();
        const QByteArray pid = QByteArray::number(copy.processId());
        do {
            QFile lock(lockPath());
            if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed() == pid)
                return true;
            QThread::msleep(50);
        } while (timer.elapsed() < timeoutMs);
        return false;
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_home;
    std::vector<std::unique_ptr<QProcess>> m_copies;
};

TEST_F(ProgramCopies, secondStart_saysSoAndEndsWithoutTouchingAFile) {
    QProcess& first = start();
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(holdsTheLock(first)) << "the first copy took no lock";
    QThread::msleep(500); // let it settle: it writes nothing while idle
    const auto before = snapshot(QFileInfo(program()).absolutePath());

    QProcess& second = start();
    ASSERT_TRUE(second.waitForFinished(20000)) << "the second copy did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(said.contains(u"Квитор уже запущен из этой папки"_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"«kvitor.lock»"_s)) << said.toStdString();

    EXPECT_EQ(snapshot(QFileInfo(program()).absolutePath()), before);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(holdsTheLock(first, 0));
}

TEST_F(ProgramCopies, lockOfAKilledCopy_isTakenOverByTheNextStart) {
    QProcess& killed = start();
    ASSERT_TRUE(killed.waitForStarted(10000));
    ASSERT_TRUE(holdsTheLock(killed));
    killed.kill(); // SIGKILL: the lock file stays, naming a process that is gone
    ASSERT_TRUE(killed.waitForFinished(5000));
    ASSERT_TRUE(QFile::exists(lockPath()));

    QProcess& next = start();
    ASSERT_TRUE(next.waitForStarted(10000));
    EXPECT_TRUE(holdsTheLock(next)) << "the stale lock was not taken over";
    EXPECT_FALSE(next.waitForFinished(1000)) << "the next copy ended";
    EXPECT_FALSE(QString::fromLocal8Bit(next.readAllStandardError()).contains(u"уже запущен"_s));
}

#endif

// The raise request reaches the copy that listens for its folder, and only that one.
TEST(RaiseChannel, requestFromASecondCopy_reachesTheFirst) {
    int argc = 1;
    char name[] = "instance_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    QTemporaryDir other;
    const ProgramDir dir(folder.path());
    EXPECT_NE(RaiseChannel::nameFor(dir), RaiseChannel::nameFor(ProgramDir(other.path())));
    EXPECT_EQ(RaiseChannel::nameFor(dir),
              RaiseChannel::nameFor(ProgramDir(folder.path() + u"/"_s)));

    EXPECT_FALSE(RaiseChannel(dir).requestRaise(200)); // nobody listens yet
    RaiseChannel first(dir);
    ASSERT_TRUE(first.listen());
    QSignalSpy raised(&first, &RaiseChannel::raiseRequested);
    // The second copy asks from a thread of its own, as from its own process, while the
    // first one's event loop runs (raised.wait). Asked from the listening thread itself,
    // the request would need the system to hold the bytes until the first copy reads
    // them, which Wine does not: there a pipe write completes only once the other end
    // reads it.
    std::atomic<bool> sent = false;
    const std::unique_ptr<QThread> second(
        QThread::create([&dir, &sent] { sent = RaiseChannel(dir).requestRaise(); }));
    second->start();
    EXPECT_TRUE(raised.wait(5000));
    second->wait();
    EXPECT_TRUE(sent);
    EXPECT_EQ(raised.count(), 1);
    EXPECT_FALSE(RaiseChannel(ProgramDir(other.path())).requestRaise(200));
}

} // namespace
