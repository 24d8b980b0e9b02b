#include "libreoffice/boundedprocess.h"

#include "common/cancellation.h"
#include "common/fileerror.h"
#include "office/logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

namespace {

// The last line the program wrote, for the log.
QString lastLineOf(const QByteArray& output) {
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return QString::fromLocal8Bit(lines.isEmpty() ? QByteArray() : lines.last().trimmed());
}

void logOutcome(const QString& program, const QStringList& arguments,
                const ProcessOutcome& outcome) {
    const QString last = lastLineOf(outcome.output);
    switch (outcome.kind) {
    case ProcessOutcome::Kind::Finished:
        if (outcome.exitCode == 0) {
            qCDebug(lcOffice).noquote() << program << "exited with code 0; last output:" << last;
            return;
        }
        qCWarning(lcOffice).noquote() << program << arguments.join(u' ') << "exited with code"
                                      << outcome.exitCode << "; last output:" << last;
        return;
    case ProcessOutcome::Kind::FailedToStart:
        qCWarning(lcOffice).noquote() << program << "did not start:" << outcome.startError.text();
        return;
    case ProcessOutcome::Kind::Crashed:
        qCWarning(lcOffice).noquote()
            << program << arguments.join(u' ') << "crashed; last output:" << last;
        return;
    case ProcessOutcome::Kind::TimedOut:
        qCWarning(lcOffice).noquote()
            << program << arguments.join(u' ')
            << "ran past its time limit and was killed; last output:" << last;
        return;
    }
}

} // namespace

#ifndef Q_OS_WIN
namespace {

// The process group of a live process from /proc/<pid>/stat; -1 for a zombie or a
// process that is gone. The fifth field is the group; the name before it is in
// parentheses and may hold blanks, so parsing starts after the last ')'.
qint64 groupOfLiveProcess(const QString& pid) {
    QFile stat(u"/proc/"_s + pid + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) {
        return -1;
    }
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 3 || fields.at(0) == "Z" || fields.at(0) == "X") {
        return -1;
    }
    return fields.at(2).toLongLong();
}

void killGroup(qint64 groupId) {
    if (groupId > 1) {
        ::kill(static_cast<pid_t>(-groupId), SIGKILL);
    }
}

} // namespace

qint64 processGroupOf(qint64 pid) {
    return groupOfLiveProcess(QString::number(pid));
}

bool isOwnProcessGroup(qint64 groupId) {
    return groupId == ::getpgrp();
}

void killProcessGroup(qint64 groupId) {
    if (groupId != ::getpgrp()) {
        killGroup(groupId);
    }
}

bool endProcessGroup(qint64 groupId, std::chrono::milliseconds limit) {
    if (groupId <= 1 || groupId == ::getpgrp()) {
        return false;
    }
    killGroup(groupId);
    const QDeadlineTimer deadline(limit);
    while (processGroupAlive(groupId)) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

bool processGroupAlive(qint64 groupId) {
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (isPid && groupOfLiveProcess(entry) == groupId) {
            return true;
        }
    }
    return false;
}
#else
namespace {

// Windows has no process groups to kill: the started program itself is ended, and the
// helpers it started are not followed (a job object would do that).
void killGroup(qint64) {}

} // namespace

qint64 processGroupOf(qint64) {
    return -1;
}

bool isOwnProcessGroup(qint64) {
    return false;
}

bool processGroupAlive(qint64) {
    return false;
}

void killProcessGroup(qint64) {}

bool endProcessGroup(qint64, std::chrono::milliseconds) {
    return false;
}
#endif

ProcessOutcome runBounded(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment,
                          std::chrono::milliseconds timeLimit) {
    ProcessOutcome outcome;
    if (Cancellation::currentCancelled()) {
        // The print was given up: nothing more is started for it.
        outcome.kind = ProcessOutcome::Kind::FailedToStart;
        outcome.startError = Reason(u"печать отменена"_s);
        return outcome;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // A session of its own makes the child the leader of a new process group whose id
    // is its pid; LibreOffice's launcher and soffice.bin inherit it.
#ifndef Q_OS_WIN
    process.setChildProcessModifier([] { ::setsid(); });
#endif

    qCDebug(lcOffice).noquote() << "running" << program << arguments.join(u' ');
    process.start();
    if (!process.waitForStarted()) {
        outcome.kind = ProcessOutcome::Kind::FailedToStart;
        outcome.startError = describeProcessError(process.error());
        logOutcome(program, arguments, outcome);
        return outcome;
    }
    const qint64 groupId = process.processId();
    // Giving up the print from another thread ends the program and all it started; the
    // wait below then sees it end.
    const Cancellation::StopAction stopOnCancel([groupId] { killProcessGroup(groupId); });

    const QDeadlineTimer deadline(timeLimit);
    bool finished = false;
    // A print given up is also seen here, where no process group can be killed from
    // another thread (Windows): the program is then ended as at the time limit.
    while (!finished && !deadline.hasExpired() && !Cancellation::currentCancelled()) {
        const qint64 left = deadline.remainingTime();
        finished = process.waitForFinished(static_cast<int>(qMin<qint64>(left, 200)));
        outcome.output += process.readAll();
        if (!finished && process.state() == QProcess::NotRunning) {
            finished = true;
        }
    }

    if (!finished) {
        killGroup(groupId);
        process.kill();
        process.waitForFinished(5000);
        outcome.output += process.readAll();
        outcome.kind = ProcessOutcome::Kind::TimedOut;
    } else if (process.exitStatus() == QProcess::CrashExit) {
        outcome.kind = ProcessOutcome::Kind::Crashed;
    } else {
        outcome.kind = ProcessOutcome::Kind::Finished;
        outcome.exitCode = process.exitCode();
    }

    // Helpers the program left behind go too; wait briefly until the group is empty.
    killGroup(groupId);
    const QDeadlineTimer cleanup(std::chrono::seconds(5));
    while (processGroupAlive(groupId) && !cleanup.hasExpired()) {
        QThread::msleep(20);
    }
    logOutcome(program, arguments, outcome);
    return outcome;
}

} // namespace kvitor
