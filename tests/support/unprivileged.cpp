/*
 * Runs a test body in a forked child with lowered limits and rights, so that the parent test
 * process keeps its own. The child sends the body's texts through a pipe and reports its outcome
 * by exit status; the parent reads to the end, then waits and builds the ChildRun. handOver()
 * prepares files that the child must reach.
 */
#include "unprivileged.h"

#include <QFile>

#include <csignal>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvitor::test {

ChildRun runUnprivileged(const std::function<QStringList()>& body,
                         std::optional<rlim_t> fileSizeLimit,
                         std::optional<rlim_t> addressSpaceLimit) {
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (fileSizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(90);
        }
        // The limits come before the user change, because raising a hard limit takes root.
        if (addressSpaceLimit) {
            const rlimit limit{*addressSpaceLimit, *addressSpaceLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(90);
        }
        if (geteuid() == 0) {
            // Groups go before the user, since without root they can no longer be changed. Setting
            // the real, effective and saved ids together leaves no way back to root.
            if (setgroups(0, nullptr) != 0 ||
                setresgid(unprivilegedUser, unprivilegedUser, unprivilegedUser) != 0 ||
                setresuid(unprivilegedUser, unprivilegedUser, unprivilegedUser) != 0 ||
                geteuid() == 0)
                _exit(91);
        }
        QByteArray out;
        // An exception must not leave this block, or the child would carry on with the parent's
        // tests.
        try {
            // An empty list and a list of one empty text both send nothing and come back as an
            // empty list.
            out = body().join(QChar(0x1F)).toUtf8();
        } catch (...) {
            _exit(93); // std::bad_alloc, say: the body died
        }
        qsizetype sent = 0;
        while (sent < out.size()) {
            const ssize_t n =
                write(channel[1], out.constData() + sent, static_cast<size_t>(out.size() - sent));
            if (n <= 0)
                _exit(92);
            sent += n;
        }
        _exit(0);
    }
    // While the parent holds a write end, read() would never report the end.
    close(channel[1]);
    QByteArray in;
    char buffer[4096];
    ssize_t n;
    // Read before waitpid(): a child with more output than the pipe holds blocks until somebody
    // reads.
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        in.append(buffer, n);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) >= 90)
        ADD_FAILURE() << "the child could not set itself up, status " << WEXITSTATUS(status);
    ChildRun run;
    run.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!in.isEmpty())
        run.messages = QString::fromUtf8(in).split(QChar(0x1F));
    return run;
}

void handOver(const QString& path, mode_t mode) {
    const QByteArray native = QFile::encodeName(path);
    if (geteuid() == 0 && chown(native.constData(), unprivilegedUser, unprivilegedUser) != 0)
        ADD_FAILURE() << "chown failed for " << native.constData();
    if (chmod(native.constData(), mode) != 0)
        ADD_FAILURE() << "chmod failed for " << native.constData();
}

} // namespace kvitor::test
