/*
 * Manages a per-user folder on disk with one subfolder for filled copies and one for profiles.
 * create() makes all three folders and narrows their modes; it can be called again on folders that
 * exist. removeStale() takes one cutoff time and one snapshot of the running processes' arguments
 * and applies both to the two subfolders, so an entry is removed only if it is old and no argument
 * names it. The object itself holds just the root path.
 */
#include "libreoffice/privatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

namespace {

// On a folder the execute bit is the right to enter it; without it the owner could not open the
// files inside.
constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Every argument of every running process, from /proc/<pid>/cmdline.
QStringList runningArguments() {
    QStringList arguments;
    // Where there is no /proc the list is empty, and then age alone decides what is removed.
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid) {
            continue;
        }
        QFile cmdline(u"/proc/"_s + entry + u"/cmdline"_s);
        // A process may end between the listing and this call, so a failed open skips it and the
        // scan goes on.
        if (!cmdline.open(QIODevice::ReadOnly)) {
            continue;
        }
        // Arguments end with a zero byte, so the split leaves an empty last part:
        // "soffice\0-p\0a.odt\0" gives four parts, of which three are kept.
        const QList<QByteArray> parts = cmdline.readAll().split('\0');
        for (const QByteArray& part : parts) {
            if (!part.isEmpty()) {
                arguments.append(QFile::decodeName(part));
            }
        }
    }
    return arguments;
}

// A path also counts when it is only part of an argument, such as one inside an option. This errs
// towards keeping: "/x/ab" names "/x/a" too.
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
        // The prefix has 7 characters and the "#" is one more: ".~lock.a.odt#" has 13, so 5 are
        // taken from position 7, giving "a.odt". A lock is thus kept as long as its document is
        // named.
        return entry.dir().filePath(name.mid(7, name.size() - 8));
    }
    return entry.absoluteFilePath();
}

void removeStaleIn(const QString& folder, const QDateTime& cutoff, const QStringList& inUse) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // An entry modified exactly at the cutoff stays.
        if (entry.lastModified() >= cutoff || named(inUse, ownerOfLock(entry))) {
            continue;
        }
        // A link to a folder also reports isDir(). It is removed as a link, so that the contents
        // of its target are not deleted.
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.absoluteFilePath()).removeRecursively();
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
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
    // The root comes first, so its modes are already narrowed when the subfolders are made. The
    // first failure ends the loop and leaves the folders made so far.
    for (const QString& folder : {m_path, filledCopies(), profiles()}) {
        if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, ownerOnly)) {
            return Error{u"Не удалось создать личную папку для заполненных бланков: %1"_s.arg(
                QDir::toNativeSeparators(folder))};
        }
    }
    return {};
}

void PrivateFolder::removeStale(const QDateTime& now, std::chrono::seconds maxAge) const {
    // With a maxAge of 3600 s at 12:00 the cutoff is 11:00.
    const QDateTime cutoff = now.addSecs(-maxAge.count());
    const QStringList inUse = runningArguments();
    removeStaleIn(filledCopies(), cutoff, inUse);
    removeStaleIn(profiles(), cutoff, inUse);
}

} // namespace kvitor
