#include "app/instancelock.h"

#include "common/fileerror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray raiseRequest = QByteArrayLiteral("raise\n");

// Something other than a file or a folder: a link, a pipe, a device.
bool isSpecialFile(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISDIR(status.st_mode);
#else
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

InstanceLock::InstanceLock(const ProgramDir& dir)
    : m_path(dir.filePath(lockFileName))
    , m_folder(dir.path())
    , m_lock(m_path) {
    // The lock lasts as long as the program runs; only a dead holder makes it stale,
    // never its age.
    m_lock.setStaleLockTime(0);
}

InstanceLock::Outcome InstanceLock::acquire() {
    // QLockFile would wait for ever reading a pipe that stands in the lock's place.
    if (!isSpecialFile(m_path)) {
        if (m_lock.tryLock(0))
            return Outcome::Acquired;
        if (m_lock.error() != QLockFile::LockFailedError)
            return Outcome::Unavailable;
    }
    // A lock stands that QLockFile took for a living copy's: see whose it is.
    int systemError = 0;
    switch (holder(systemError)) {
    case Holder::Running:
        return Outcome::HeldByAnother;
    case Holder::Unknown:
        m_problem =
            u"Не удалось проверить, не запущен ли уже Квитор из этой папки (%1): файл "
            u"блокировки «%2» не читается (%3). Если программа не запущена, удалите этот файл "
            u"и запустите её снова."_s.arg(
                QDir::toNativeSeparators(m_folder), lockFileName,
                describeFileFailure({.systemError = systemError}).text());
        return Outcome::Unusable;
    case Holder::Nobody:
        break;
    }
    if (!removeStale(systemError)) {
        const Reason cause = systemError == ENOTEMPTY || systemError == EEXIST
                                 ? Reason(u"на его месте папка, и в ней есть файлы"_s)
                                 : describeFileFailure(fileFailureAt(m_path, systemError));
        m_problem = u"Файл блокировки «%2» в папке программы (%1) не принадлежит ни одной "
                    u"запущенной копии Квитора (он повреждён или остался после сбоя), но "
                    u"заменить его не удалось: %3. Удалите его и запустите программу снова."_s.arg(
                        QDir::toNativeSeparators(m_folder), lockFileName, cause.text());
        return Outcome::Unusable;
    }
    if (m_lock.tryLock(0))
        return Outcome::Acquired;
    // Another copy, started meanwhile, was quicker.
    return m_lock.error() == QLockFile::LockFailedError ? Outcome::HeldByAnother
                                                        : Outcome::Unavailable;
}

InstanceLock::Holder InstanceLock::holder(int& systemError) const {
    const QFileInfo info(m_path);
    if (info.isDir() && !info.isSymLink())
        return Holder::Nobody; // QLockFile never makes a folder
    bool systemLockFree = false;
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::lstat(QFile::encodeName(m_path).constData(), &status) != 0) {
        systemError = errno;
        return errno == ENOENT ? Holder::Nobody : Holder::Unknown;
    }
    if (!S_ISREG(status.st_mode))
        return Holder::Nobody; // a link, a pipe, a device: no copy's lock
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        systemError = errno;
        return systemError == ENOENT ? Holder::Nobody : Holder::Unknown;
    }
    // A running copy holds the system's lock on its file for as long as it runs.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    systemLockFree = !held;
    ::close(fd);
    if (held)
        return Holder::Running;
#else
    Q_UNUSED(systemError);
#endif
    qint64 pid = 0;
    QString host;
    QString application;
    bool named = m_lock.getLockInfo(&pid, &host, &application);
    if (!named) {
        // A copy that is starting writes its content right after making the file.
        QThread::msleep(200);
        named = m_lock.getLockInfo(&pid, &host, &application);
    }
    if (!named)
        return Holder::Nobody; // empty or garbled: nothing names a running copy
    // Another computer's lock on a shared folder cannot be checked from here; on this one,
    // a free system lock means that the process it names (if any) is not its holder.
    if (systemLockFree && (host.isEmpty() || host == QSysInfo::machineHostName()))
        return Holder::Nobody;
    return Holder::Running;
}

bool InstanceLock::removeStale(int& systemError) const {
    const QFileInfo info(m_path);
    errno = 0;
    const bool removed =
        info.isDir() && !info.isSymLink() ? QDir().rmdir(m_path) : QFile::remove(m_path);
    systemError = errno;
    return removed || !QFileInfo::exists(m_path);
}

QString InstanceLock::alreadyRunningMessage(const ProgramDir& dir) {
    // Both values go into one arg() call, so a folder whose own name contains "%2" is not filled
    // in a second time.
    return u"Квитор уже запущен из этой папки (%1). Вторая копия программы не запускается: "
           u"две копии с одними и теми же файлами могли бы потерять записи друг друга. "
           u"Перейдите в уже открытое окно Квитора.\n\n"
           u"Если программа на самом деле не запущена (например, папка лежит на общем диске "
           u"и её открыли с другого компьютера, который потом выключили), удалите файл "
           u"«%2» в папке программы и запустите её снова."_s.arg(
               QDir::toNativeSeparators(dir.path()), lockFileName);
}

RaiseChannel::RaiseChannel(const ProgramDir& dir, QObject* parent)
    : QObject(parent)
    , m_name(nameFor(dir)) {}

QString RaiseChannel::nameFor(const ProgramDir& dir) {
    // Resolves symbolic links, so that different routes to one folder give one name; the result is
    // empty when the folder does not exist, and then the path is used as given.
    QString path = QFileInfo(dir.path()).canonicalFilePath();
    if (path.isEmpty())
        path = dir.path();
#ifdef Q_OS_WIN
    path = path.toLower(); // one folder, however its name is spelt
#endif
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
    // 24 hex digits keep 96 bits of the hash: a short name of fixed length without path
    // separators, however long the path.
    return u"kvitor-"_s + QString::fromLatin1(hash.toHex().left(24));
}

bool RaiseChannel::listen() {
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left by a copy that died; the lock says no copy is running now.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            m_server.reset();
            return false;
        }
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        // Several connections may be waiting by the time the signal is handled, so the queue is
        // emptied.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Trimming drops the newline from the expected text, so the comparison is with
                // "raise" alone.
                if (socket->readAll().startsWith(raiseRequest.trimmed()))
                    Q_EMIT raiseRequested();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

// The timeout applies to each wait separately, so the call can last longer than timeoutMs in
// total. True means the request was written, not that the window came forward.
bool RaiseChannel::requestRaise(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(raiseRequest);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    // The socket may already be closed here, and waiting for a disconnection is only valid while
    // it is not.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return sent;
}

} // namespace kvitor
