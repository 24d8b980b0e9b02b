// The warm office of the real program, from a copy of the build and from the tree that
// `cmake --install` makes: started under umask 000 its UNO pipe is the user's alone, it
// warms up through the installed UNO module, and a kill -9 of the program ends it and
// leaves nothing in the shared temporary folders.

#include "programenvironment.h"
#include "testfolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

enum class Tree { BuildCopy, Installed };

// The processes whose command line holds `text`.
QStringList processesNaming(const QString& text) {
    QStringList found;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile cmdline(u"/proc/"_s + entry + u"/cmdline"_s);
        if (cmdline.open(QIODevice::ReadOnly) &&
            QString::fromLocal8Bit(cmdline.readAll()).contains(text)) {
            found << entry;
        }
    }
    return found;
}

// Whether the unprivileged user can connect to the socket: a forked child that has become
// `nobody` tries (as root only; another user is stopped by the mode anyway).
bool nobodyConnects(const QString& socket) {
    const QByteArray path = QFile::encodeName(socket);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (::geteuid() != 0 || path.size() >= qsizetype(sizeof address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::_exit(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                    ? 0
                    : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

class ProgramOffice : public testing::TestWithParam<Tree> {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty()) {
            GTEST_SKIP() << "LibreOffice (soffice) is not installed";
        }
        if (!QFileInfo::exists(QDir(kvitor::test::programDir()).filePath(u"libkvitor_uno.so"_s))) {
            GTEST_SKIP() << "built without the LibreOffice SDK: no UNO module";
        }
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(QDir().mkpath(temporary()));
        if (GetParam() == Tree::Installed) {
            QProcess install;
            install.start(QStringLiteral(KVITOR_CMAKE_COMMAND),
                          {u"--install"_s, QStringLiteral(KVITOR_BINARY_DIR), u"--prefix"_s,
                           m_folder.path()});
            ASSERT_TRUE(install.waitForFinished(60000));
            ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        } else {
            for (const QString& name : {u"kvitor"_s, u"libkvitor_uno.so"_s}) {
                ASSERT_TRUE(QFile::copy(QDir(kvitor::test::programDir()).filePath(name),
                                        m_folder.filePath(name)));
            }
        }
        const QByteArray line = "1;\xD1\xE1\xE5\xF0;044525225;30101810400000000225\r\n";
        for (const char* name : {"bank.pd4", "polplat.pd4", "vidplat.pd4", "platezhi.pd4"}) {
            QFile file(m_folder.filePath(QString::fromLatin1(name)));
            if (!file.exists()) {
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(line);
            }
        }
    }

    void TearDown() override {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    QString temporary() const { return m_home.filePath(u"tmp"_s); }

    // Starts the program under umask 000, as a user whose umask gives everything away.
    void startUnderOpenUmask() {
        const QProcessEnvironment env = kvitor::test::programEnvironment(m_home.path());
        m_program.setProcessEnvironment(env);
        m_program.setWorkingDirectory(m_home.path());
        m_program.setChildProcessModifier([] { ::umask(0); });
        m_program.start(m_folder.filePath(u"kvitor"_s), {});
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }

    // The office's pipe names the program's process id.
    QString pipeName() const { return u"kvitor-warm-%1-"_s.arg(m_program.processId()); }
    QStringList sockets() const {
        return QDir(u"/tmp"_s).entryList({u"OSL_PIPE_%1_%2*"_s.arg(::getuid()).arg(pipeName())},
                                         QDir::System);
    }
    // What the office or its profile left in the temporary folder the program was given.
    QStringList leftInTemporary() const {
        return QDir(temporary())
            .entryList({u"lu*.tmp"_s, u"kvitor-warm-*"_s}, QDir::AllEntries | QDir::Hidden);
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_home;
    QProcess m_program;
};

TEST_P(ProgramOffice, warmOfficeIsPrivateAndEndsWithAKilledProgram) {
    startUnderOpenUmask();
    // Written in the warm office's profile once the UNO module has reached the office.
    const auto warmedUp = [this] {
        const QStringList profiles = QDir(temporary()).entryList({u"kvitor-warm-*"_s}, QDir::Dirs);
        return !profiles.isEmpty() &&
               QFileInfo::exists(
                   QDir(temporary())
                       .filePath(profiles.first() + u"/warm-up/kvitor-warm-up.xlsx"_s));
    };
    ASSERT_TRUE(waitFor(warmedUp, 60s)) << "the program did not warm its office up";
    const QStringList pipes = sockets();
    ASSERT_EQ(pipes.size(), 1);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(u"/tmp/"_s + pipes.first()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u)
        << "the office's pipe is open to others: mode " << std::oct << (info.st_mode & 0777);
    EXPECT_FALSE(nobodyConnects(u"/tmp/"_s + pipes.first())) << "another user reached the office";
    ASSERT_FALSE(processesNaming(pipeName()).isEmpty());

    const QString pipe = pipeName();
    m_program.kill(); // SIGKILL: nothing of the program runs any more
    ASSERT_TRUE(m_program.waitForFinished(5000));
    EXPECT_TRUE(waitFor([&] { return processesNaming(pipe).isEmpty(); }, 15s))
        << "the office outlived the killed program: "
        << processesNaming(pipe).join(u' ').toStdString();
    EXPECT_TRUE(waitFor(
        [&] {
            return QDir(u"/tmp"_s)
                       .entryList({u"OSL_PIPE_*_"_s + pipe + u'*'}, QDir::System)
                       .isEmpty() &&
                   leftInTemporary().isEmpty();
        },
        10s))
        << "left behind: " << leftInTemporary().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, ProgramOffice, testing::Values(Tree::BuildCopy, Tree::Installed),
                         [](const auto& tree) {
                             return tree.param == Tree::Installed ? "installed" : "buildCopy";
                         });

} // namespace
