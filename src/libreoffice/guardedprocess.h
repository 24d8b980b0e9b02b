#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kvitor {

// A program kept running beside this one (the warm office) that must never outlive it.
//
// start() runs the program (through /bin/sh as "$@": its arguments are never parsed) in a
// session and process group of its own, with the file-mode mask 077, so that whatever it creates
// (its UNO pipe among it) is the user's alone whatever the user's umask, and with its standard
// streams on /dev/null. Beside it runs a guard: a small shell that waits on a pipe whose
// only writer is this process. When this process ends without release() (a crash, a
// kill -9), the system closes that pipe; the guard then kills the program's process group
// and removes the leftover paths (the program's profile, its socket), so nothing stays
// running or in shared folders.
//
// The owner ends the group itself (endProcessGroup()) and calls release() before, so the
// guard goes quietly. POSIX only: on Windows start() fails.
class GuardedProcess {
public:
    GuardedProcess() = default;
    ~GuardedProcess();
    GuardedProcess(GuardedProcess&& other) noexcept;
    GuardedProcess& operator=(GuardedProcess&& other) noexcept;
    GuardedProcess(const GuardedProcess&) = delete;
    GuardedProcess& operator=(const GuardedProcess&) = delete;

    // Starts the program; group() is 0 when it could not be started (the log says why).
    static GuardedProcess start(const QString& program, const QStringList& arguments,
                                const QProcessEnvironment& environment,
                                const QStringList& leftovers);

    // The process group of the program; 0 when none was started.
    qint64 group() const { return m_group; }

    // Ends the guard without it touching the group or the leftovers.
    void release();

private:
    qint64 m_group = 0;
    qint64 m_guard = 0;
    int m_guardPipe = -1;
};

} // namespace kvitor
