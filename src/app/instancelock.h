#pragma once

#include "common/programdir.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringView>

#include <memory>

namespace kvitor {

// One running copy of the program per program directory. Two copies would each keep
// their own lists of the same files; the lock keeps the second one from starting.
//
// The lock is the file lockFileName in the program directory, held while the program
// runs (QLockFile: the process id, host and program name in it, and a lock of the
// system on the open file). A lock left by a copy that died (a crash, a kill, a power
// cut) is taken over by the next start on the same computer: its process is gone.
// A lock left on a shared folder by another computer cannot be checked and stays until
// the user deletes the file, as the message says.
//
// A lock that names no running copy is taken over as well: an empty or garbled file (a
// crash before its content reached the disk), an empty folder of that name, anything but
// a file, as long as no process holds the system's lock on it. One that cannot be read, or
// that cannot be replaced, leaves the start to the user with a message saying exactly that.
class InstanceLock {
public:
    // Next to the data files (bank.pd4, ...) and templates (*.pd4); no other file of the
    // program has this name or extension.
    static constexpr QStringView lockFileName = u"kvitor.lock";

    enum class Outcome {
        Acquired,      // this is the only copy; the lock is held until destruction
        HeldByAnother, // another running copy holds it: this one must end
        Unusable,      // a lock stands that cannot be read or replaced: problem() says why
        Unavailable    // the folder does not allow the lock file (read-only, no rights)
    };

    explicit InstanceLock(const ProgramDir& dir);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Outcome acquire();
    // Gives the lock up before the destruction (the file goes), for a program that ends
    // without destroying its objects.
    void release() { m_lock.unlock(); }

    // After Unusable: the whole message the program shows before it ends.
    const QString& problem() const { return m_problem; }

    // The message a second copy shows before it ends.
    static QString alreadyRunningMessage(const ProgramDir& dir);

private:
    enum class Holder { Running, Nobody, Unknown };
    Holder holder(int& systemError) const;
    bool removeStale(int& systemError) const;

    QString m_path;
    QString m_folder;
    QLockFile m_lock;
    QString m_problem;
};

// Lets a second copy bring the first copy's window to the front: the first copy listens
// on a local socket named after its program directory, the second one sends "raise"
// there. Only the copy that holds the InstanceLock may listen, so that removing a socket
// left by a dead copy can never take it from a living one.
class RaiseChannel final : public QObject {
    Q_OBJECT

public:
    explicit RaiseChannel(const ProgramDir& dir, QObject* parent = nullptr);

    // The first copy: listens; raiseRequested() is emitted for each request.
    bool listen();
    // The second copy: asks the first to come to the front; false when nobody answered
    // within the time given (the first copy may still be starting, or hung).
    bool requestRaise(int timeoutMs = 1000) const;

    // The socket's name: the same for every copy started from the same directory.
    static QString nameFor(const ProgramDir& dir);

Q_SIGNALS:
    void raiseRequested();

private:
    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace kvitor
