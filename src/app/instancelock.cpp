/*
 * Keeps one copy of the program per folder and lets a later copy call up the first. The lock file
 * decides who is first; the holder then listens on a local socket whose name both copies derive
 * from the folder, so neither has to tell the other. A refused copy connects, sends one short
 * request and leaves, and the listener turns that request into a signal.
 */
#include "app/instancelock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray raiseRequest = QByteArrayLiteral("raise\n");

} // namespace

InstanceLock::InstanceLock(const ProgramDir& dir)
    : m_lock(dir.filePath(lockFileName)) {
    // The lock lasts as long as the program runs; only a dead holder makes it stale,
    // never its age.
    m_lock.setStaleLockTime(0);
}

InstanceLock::Outcome InstanceLock::acquire() {
    // A zero timeout makes one attempt without waiting, so a second copy learns at once that the
    // lock is held.
    if (m_lock.tryLock(0))
        return Outcome::Acquired;
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        return Outcome::HeldByAnother;
    case QLockFile::NoError:
    case QLockFile::PermissionError:
    case QLockFile::UnknownError:
        break;
    }
    return Outcome::Unavailable;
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
