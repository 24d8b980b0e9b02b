#include "libreoffice/privatefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

namespace {

constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Every argument of every running process, from /proc/<pid>/cmdline; a file URL (as
// LibreOffice is handed its copy and profile) also as the path it names.
QStringList runningArguments() {
    QStringList arguments;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid) {
            continue;
        }
        QFile cmdline(u"/proc/"_s + entry + u"/cmdline"_s);
        if (!cmdline.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> parts = cmdline.readAll().split('\0');
        for (const QByteArray& part : parts) {
            if (!part.isEmpty()) {
                arguments.append(QFile::decodeName(part));
                if (part.contains("file:")) {
                    arguments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(part)));
                }
            }
        }
    }
    return arguments;
}

bool named(const QStringList& arguments, const QString& path) {
    for (const QString& argument : arguments) {
        if (argument.contains(path)) {
            return true;
        }
    }
    return false;
}

// LibreOffice's lock file ".~lock.NAME#" belongs to the document NAME beside it.
QString ownerOfLock(const QFileInfo& entry) {
    const QString name = entry.fileName();
    if (name.startsWith(u".~lock."_s) && name.endsWith(u'#')) {
        return entry.dir().filePath(name.mid(7, name.size() - 8));
    }
    return entry.absoluteFilePath();
}

// Removes what the folder holds that was last changed before the cutoff, unless a running
// process names it or `skip` says so.
void removeStaleIn(const QString& folder, const QDateTime& cutoff, const QStringList& inUse,
                   bool (*skip)(const QFileInfo&) = nullptr) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if ((skip != nullptr && skip(entry)) || entry.lastModified() >= cutoff ||
            named(inUse, ownerOfLock(entry))) {
            continue;
        }
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.absoluteFilePath()).removeRecursively();
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

// Whether the run folder's lock is held by a running copy. A lock that can be taken names
// no running copy (it is given up at once), nor does one that names nobody: a crash
// before its content reached the disk.
bool runGoesOn(const QString& folder) {
    QLockFile lock(QDir(folder).filePath(RunFolder::lockName()));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    return lock.getLockInfo(&pid, &host, &application);
}

bool isRunFolder(const QFileInfo& entry) {
    return entry.isDir() && !entry.isSymLink() && entry.fileName().startsWith(u"run-"_s);
}

} // namespace

PrivateFolder::PrivateFolder(QString path)
    : m_path(std::move(path)) {}

PrivateFolder PrivateFolder::ofUser() {
    // A folder of our own under the generic cache, whatever the application's name: create()
    // narrows its modes, which must never happen to the cache folder itself.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) {
        base = QDir::home().filePath(u".cache"_s);
    }
    return PrivateFolder(QDir(base).filePath(u"kvitor"_s));
}

QString PrivateFolder::filledCopies() const {
    return QDir(m_path).filePath(u"filled"_s);
}

QString PrivateFolder::profiles() const {
    return QDir(m_path).filePath(u"profiles"_s);
}

Status PrivateFolder::create() const {
    for (const QString& folder : {m_path, filledCopies(), profiles()}) {
        if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, ownerOnly)) {
            return Error{u"Не удалось создать личную папку для заполненных бланков: %1"_s.arg(
                QDir::toNativeSeparators(folder))};
        }
    }
    return {};
}

void PrivateFolder::removeStale(const QDateTime& now, std::chrono::seconds maxAge) const {
    const QDateTime cutoff = now.addSecs(-maxAge.count());
    const QStringList inUse = runningArguments();
    const QFileInfoList runs =
        QDir(filledCopies()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& run : runs) {
        if (!isRunFolder(run) || runGoesOn(run.absoluteFilePath())) {
            continue;
        }
        // Everything of an ended run but what a preview still shows.
        removeStaleIn(run.absoluteFilePath(), QDateTime::currentDateTime().addYears(100), inUse);
        QDir().rmdir(run.absoluteFilePath());
    }
    removeStaleIn(filledCopies(), cutoff, inUse, isRunFolder);
    removeStaleIn(profiles(), cutoff, inUse);
}

RunFolder::RunFolder(const PrivateFolder& folder)
    : m_path(folder.filledCopies()) {
    if (!folder.create()) {
        return;
    }
    const QString path = QDir(folder.filledCopies())
                             .filePath(u"run-%1-%2"_s.arg(QCoreApplication::applicationPid())
                                           .arg(QDateTime::currentMSecsSinceEpoch()));
    if (!QDir().mkpath(path) || !QFile::setPermissions(path, ownerOnly)) {
        return;
    }
    auto lock = std::make_unique<QLockFile>(QDir(path).filePath(lockName()));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        QDir().rmdir(path);
        return;
    }
    m_path = path;
    m_lock = std::move(lock);
}

RunFolder::~RunFolder() {
    if (m_lock) {
        m_lock->unlock();
        QDir().rmdir(m_path);
    }
}

QString RunFolder::lockName() {
    return u"run.lock"_s;
}

} // namespace kvitor
