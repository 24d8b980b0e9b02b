#pragma once

#include "common/reason.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

namespace kvitor {

// How a program run by runBounded() ended.
struct ProcessOutcome {
    enum class Kind {
        Finished,      // ended by itself; exitCode holds its code
        FailedToStart, // could not be started; startError says why
        Crashed,       // ended by a signal
        TimedOut,      // ran past the time limit and was killed with everything it started
    };
    Kind kind = Kind::FailedToStart;
    int exitCode = -1;
    QByteArray output; // standard output and standard error, merged
    Reason startError; // why it could not be started, as "… (<startError>)"

    bool succeeded() const { return kind == Kind::Finished && exitCode == 0; }
};

// Runs the program with the arguments (no shell) in a session and process group of its
// own, waits at most timeLimit, and returns how it ended. Whatever the outcome, every
// process still left in that group (helpers the program started) is killed before this
// returns, so nothing the call started stays running. Under a cancelled Cancellation
// (common/cancellation.h) nothing is started; one cancelled meanwhile kills the group.
ProcessOutcome runBounded(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment,
                          std::chrono::milliseconds timeLimit);

// Whether any process is still left in the process group.
bool processGroupAlive(qint64 groupId);

// The process group of a live process; -1 when it is gone or a zombie, and always on
// Windows.
qint64 processGroupOf(qint64 pid);

// Whether the group is the caller's own (never to be killed). Windows has no process
// groups: always false there.
bool isOwnProcessGroup(qint64 groupId);

// Sends every process of the group (never the caller's own group) the kill signal and
// returns at once; safe from any thread.
void killProcessGroup(qint64 groupId);

// Kills every process of the group (never the caller's own group) and waits until the
// group is empty, at most `limit`; gives whether it is.
bool endProcessGroup(qint64 groupId, std::chrono::milliseconds limit);

} // namespace kvitor
