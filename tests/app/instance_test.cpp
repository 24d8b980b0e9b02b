// One running copy per program directory, with the real program: a second start from
// the same folder ends with its message and touches no file; the lock of a copy that
// was killed is taken over by the next start; a second copy's request brings the first
// one's window forward.

#include "app/instancelock.h"
#include "programenvironment.h"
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
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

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

    QProcess& start(const std::function<void()>& inChild = {}) {
        const QProcessEnvironment env = test::programEnvironment(m_home.path());
        auto& copy = *m_copies.emplace_back(std::make_unique<QProcess>());
        copy.setProcessEnvironment(env);
        copy.setWorkingDirectory(m_home.path());
        if (inChild)
            copy.setChildProcessModifier(inChild);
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
            struct stat status {};
            // Only a file: opening a pipe that stands in its place would wait for a writer.
            if (::lstat(QFile::encodeName(lockPath()).constData(), &status) == 0 &&
                S_ISREG(status.st_mode) && lock.open(QIODevice::ReadOnly) &&
                lock.readLine().trimmed() == pid)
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

// What a crash or a hand can leave in the lock's place while no copy runs: each is taken
// over by the next start, which then runs and holds a lock of its own.
struct StrayLock {
    const char* name;
    std::function<void(const QString& path)> make;
};

void PrintTo(const StrayLock& stray, std::ostream* out) {
    *out << stray.name;
}

const StrayLock strayLocks[] = {
    {"emptyFile", [](const QString& path) { QFile(path).open(QIODevice::WriteOnly); }},
    {"garbage",
     [](const QString& path) {
         QFile file(path);
         if (file.open(QIODevice::WriteOnly))
             file.write(QByteArray("\x00\xff\x13 not a lock\n\x7f", 17));
     }},
    {"emptyFolder", [](const QString& path) { QDir().mkpath(path); }},
    {"namedPipe", [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
};

class StrayLocks : public ProgramCopies, public testing::WithParamInterface<StrayLock> {};

TEST_P(StrayLocks, areTakenOverByTheNextStart) {
    GetParam().make(lockPath());
    ASSERT_TRUE(QFileInfo::exists(lockPath()) || QFileInfo(lockPath()).isSymLink());

    QProcess& next = start();
    ASSERT_TRUE(next.waitForStarted(10000));
    EXPECT_TRUE(holdsTheLock(next))
        << "the stray lock was not taken over: " << next.readAllStandardError().toStdString();
    EXPECT_EQ(next.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(, StrayLocks, testing::ValuesIn(strayLocks),
                         [](const auto& stray) { return std::string(stray.param.name); });

// A folder of that name with a file in it is not removed, and a lock the user cannot read
// cannot be judged: either way the start ends saying so exactly, and the lock stays.
TEST_F(ProgramCopies, lockThatCannotBeReplaced_endsTheStartSayingWhy) {
    const QString kept = QDir(lockPath()).filePath(u"note.txt"_s);
    ASSERT_TRUE(QDir().mkpath(lockPath()));
    QFile(kept).open(QIODevice::WriteOnly);

    QProcess& refused = start();
    ASSERT_TRUE(refused.waitForFinished(20000)) << "the start did not end";
    EXPECT_EQ(refused.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(refused.readAllStandardError());
    EXPECT_TRUE(said.contains(u"Файл блокировки «kvitor.lock» в папке программы"_s) &&
                said.contains(u"заменить его не удалось: на его месте папка, и в ней есть "
                              u"файлы. Удалите его"_s))
        << said.toStdString();
    EXPECT_FALSE(said.contains(u"уже запущен"_s)) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST_F(ProgramCopies, lockThatCannotBeRead_endsTheStartSayingWhy) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start the program as another user";
    QFile lock(lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("1\nKvitor\nsomewhere\n");
    lock.close();
    ASSERT_EQ(::chmod(QFile::encodeName(lockPath()).constData(), 0), 0);
    // The program runs as nobody, to whom the root's lock of mode 000 is closed.
    for (const QString& folder : {m_folder.path(), m_home.path(), m_home.filePath(u"tmp"_s)})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);

    QProcess& refused = start([] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
    });
    ASSERT_TRUE(refused.waitForFinished(20000)) << "the start did not end";
    EXPECT_EQ(refused.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(refused.readAllStandardError());
    EXPECT_TRUE(said.contains(u"Не удалось проверить, не запущен ли уже Квитор из этой папки"_s) &&
                said.contains(u"файл блокировки «kvitor.lock» не читается (нет прав доступа)"_s))
        << said.toStdString();
    EXPECT_EQ(QFileInfo(lockPath()).size(), 19);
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
