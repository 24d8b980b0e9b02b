#include "libreoffice/guardedprocess.h"

#include "office/logging.h"

#include <QFile>

#include <utility>
#include <vector>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

#ifndef Q_OS_WIN
namespace {

// Runs the program in the background, in the shell's new session, with the narrow mask;
// the shell itself ends at once, so the program is nobody's child to wait for and the
// group keeps the shell's id.
constexpr const char* launchScript = "umask 077; \"$@\" </dev/null >/dev/null 2>&1 & exit 0";

// Waits until its standard input ends, which happens only when the owner is gone or lets
// it go; then kills the group, waits briefly for it to end and removes the leftovers.
constexpr const char* guardScript =
    "while read -r _; do :; done\n"
    "group=$1; shift\n"
    "kill -KILL -\"$group\" 2>/dev/null\n"
    "n=0\n"
    "while kill -0 -\"$group\" 2>/dev/null && [ $n -lt 100 ]; do sleep 0.05; n=$((n+1)); done\n"
    "rm -rf -- \"$@\"\n";

// NUL-terminated byte strings and the null-ended array of pointers to them.
class CStrings {
public:
    explicit CStrings(std::vector<QByteArray> strings)
        : m_strings(std::move(strings)) {
        for (QByteArray& string : m_strings) {
            m_pointers.push_back(string.data());
        }
        m_pointers.push_back(nullptr);
    }
    char** data() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_strings;
    std::vector<char*> m_pointers;
};

// Spawns /bin/sh with the script and its arguments in a session of its own, with default
// signal handling and nothing blocked; its standard input is `input` (or /dev/null), its
// output /dev/null. Gives its pid, or 0 with errno set.
pid_t spawnShell(const char* script, const QStringList& arguments,
                 const QProcessEnvironment& environment, int input) {
    std::vector<QByteArray> argv{"/bin/sh", "-c", script, "sh"};
    for (const QString& argument : arguments) {
        argv.push_back(QFile::encodeName(argument));
    }
    std::vector<QByteArray> envp;
    for (const QString& variable : environment.toStringList()) {
        envp.push_back(variable.toLocal8Bit());
    }
    CStrings args(std::move(argv));
    CStrings env(std::move(envp));

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, "/bin/sh", &actions, &attributes, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        errno = failed;
        return 0;
    }
    return pid;
}

void reap(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

GuardedProcess GuardedProcess::start(const QString& program, const QStringList& arguments,
                                     const QProcessEnvironment& environment,
                                     const QStringList& leftovers) {
    GuardedProcess process;
    const pid_t launcher =
        spawnShell(launchScript, QStringList{program} + arguments, environment, -1);
    if (launcher == 0) {
        qCWarning(lcOffice).noquote() << program << "did not start:" << std::strerror(errno);
        return process;
    }
    reap(launcher);
    process.m_group = launcher;

    // The write end stays here alone: closed on exec for every other program started.
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        qCWarning(lcOffice) << "no guard for" << program << ":" << std::strerror(errno);
        return process;
    }
    const pid_t guard = spawnShell(guardScript, QStringList{QString::number(launcher)} + leftovers,
                                   QProcessEnvironment::systemEnvironment(), ends[0]);
    ::close(ends[0]);
    if (guard == 0) {
        qCWarning(lcOffice) << "no guard for" << program << ":" << std::strerror(errno);
        ::close(ends[1]);
        return process;
    }
    process.m_guard = guard;
    process.m_guardPipe = ends[1];
    return process;
}

void GuardedProcess::release() {
    if (m_guard > 0) {
        ::kill(static_cast<pid_t>(m_guard), SIGKILL);
        reap(static_cast<pid_t>(m_guard));
        m_guard = 0;
    }
    if (m_guardPipe >= 0) {
        ::close(m_guardPipe);
        m_guardPipe = -1;
    }
    m_group = 0;
}
#else
GuardedProcess GuardedProcess::start(const QString& program, const QStringList&,
                                     const QProcessEnvironment&, const QStringList&) {
    qCWarning(lcOffice).noquote() << program << "is not started here: no process groups";
    return {};
}

void GuardedProcess::release() {
    m_group = 0;
}
#endif

GuardedProcess::~GuardedProcess() {
    release();
}

GuardedProcess::GuardedProcess(GuardedProcess&& other) noexcept
    : m_group(std::exchange(other.m_group, 0))
    , m_guard(std::exchange(other.m_guard, 0))
    , m_guardPipe(std::exchange(other.m_guardPipe, -1)) {}

GuardedProcess& GuardedProcess::operator=(GuardedProcess&& other) noexcept {
    if (this != &other) {
        release();
        m_group = std::exchange(other.m_group, 0);
        m_guard = std::exchange(other.m_guard, 0);
        m_guardPipe = std::exchange(other.m_guardPipe, -1);
    }
    return *this;
}

} // namespace kvitor
