#include "records/recordfile.h"

#include "common/fileerror.h"
#include "common/reason.h"
#include "records/cp1251.h"
#include "records/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

enum class Action { Read, Append, Rewrite };

// "append to bank.pd4" and so on, for the log.
QString logged(Action action, const QString& path) {
    const char* verb = action == Action::Read     ? "read "
                       : action == Action::Append ? "append to "
                                                  : "rewrite of ";
    return QLatin1StringView(verb) + QDir::toNativeSeparators(path);
}

// Why the file at path could not be used, in words a user can act on. systemError is
// errno as taken right after the failing call; what it cannot tell (which of file and
// folder refuses access) is asked of the file system.
Reason explainFailure(Action action, const QString& path, int systemError,
                      const QFileDevice* device) {
    const QFileInfo file(path);
    const QString folderPath = file.absolutePath();
    const QFileInfo folder(folderPath);
    const QString shownFolder = QDir::toNativeSeparators(folderPath);
    if (file.isDir())
        return Reason(u"на месте файла находится папка с тем же именем"_s);
    // A cause that lies with the disk is told as it is; any other is looked for in the
    // folder and the file first.
    if (std::optional<Reason> disk = describeDiskError(systemError))
        return *disk;
    if (!folder.exists())
        return Reason(u"папка программы «%1» не найдена"_s.arg(shownFolder));
#ifndef Q_OS_WIN
    if (!folder.isExecutable())
        return Reason(u"нет доступа к папке программы «%1»"_s.arg(shownFolder));
#endif
    if (action == Action::Read) {
        if (!file.isReadable())
            return Reason(u"нет прав на чтение файла"_s);
    } else {
        if (file.exists() && !file.isWritable())
            return onReadOnlyVolume(path) ? describeFileFailure({.readOnlyVolume = true})
                                          : Reason(u"файл доступен только для чтения"_s);
        // Every change puts the new file beside the old one and then swaps them, so it
        // needs the folder even when the file itself may be written.
        if (!folder.isWritable())
            return Reason(u"нет прав на запись в папку программы «%1»"_s.arg(shownFolder));
    }
    if (systemError == EACCES || systemError == EPERM || systemError == EBUSY)
        return Reason(u"нет доступа к файлу (возможно, он занят другой программой)"_s);
    return describeFileFailure(fileFailureAt(path, systemError, device));
}

QString fileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

Error withReason(Action action, const QString& path, const Reason& reason) {
    const QString name = fileNameOf(path);
    const QString& why = reason.text();
    switch (action) {
    case Action::Read:
        return Error{u"Не удалось прочитать файл «%1»: %2."_s.arg(name, why)};
    case Action::Append:
        return Error{
            u"Не удалось дописать запись в файл «%1»: %2. Файл не изменён."_s.arg(name, why)};
    case Action::Rewrite:
        break;
    }
    return Error{u"Не удалось сохранить файл «%1»: %2. Файл не изменён."_s.arg(name, why)};
}

Error failure(Action action, const QString& path, int systemError, const QFileDevice* device) {
    qCWarning(lcRecords).noquote().nospace()
        << logged(action, path) << " failed, file unchanged: system error " << systemError << " ("
        << std::strerror(systemError) << "), file error " << (device ? int(device->error()) : 0);
    return withReason(action, path, explainFailure(action, path, systemError, device));
}

// Why a line cannot be written as one record line. number counts lines from 1 for the
// message; 0 means a single line.
Reason lineFault(QStringView line, qsizetype number, qsizetype badPosition) {
    const QString which = number > 0 ? u"строка %1"_s.arg(number) : u"запись"_s;
    const QChar c = line[badPosition];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
        return Reason(u"%1 содержит перевод строки, который разбил бы её на две"_s.arg(which));
    char32_t codePoint = c.unicode();
    if (c.isHighSurrogate() && badPosition + 1 < line.size() &&
        line[badPosition + 1].isLowSurrogate())
        codePoint = QChar::surrogateToUcs4(c, line[badPosition + 1]);
    const QString shown = QChar::isSurrogate(codePoint) ? u"?"_s : QString::fromUcs4(&codePoint, 1);
    return Reason(u"%1 содержит символ «%2» (U+%3), которого нет в кодировке Windows-1251"_s.arg(
        which, shown, QString::number(codePoint, 16).toUpper().rightJustified(4, u'0')));
}

// Appends the line and CR LF to out, or gives why the line cannot be stored (out is
// then left as it was).
std::optional<Reason> appendLineBytes(QStringView line, qsizetype number, QByteArray& out) {
    const qsizetype bad = cp1251::appendEncoded(line, out, true);
    if (bad >= 0)
        return lineFault(line, number, bad);
    out += crlf;
    return std::nullopt;
}

Reasoned<QByteArray> encodeLines(const QStringList& lines) {
    if (lines.isEmpty())
        return crlf;
    qsizetype total = 0;
    for (const QString& line : lines)
        total += line.size() + 2;
    QByteArray bytes;
    bytes.reserve(total);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (std::optional<Reason> fault = appendLineBytes(lines[i], i + 1, bytes))
            return std::move(*fault);
    }
    return bytes;
}

// Bytes read from a file at a time.
constexpr qsizetype pieceSize = 1024 * 1024;

// How long after a change of a file its times alone prove that nothing changed it since:
// longer than any clock tick of a file system that keeps times to the second or finer.
constexpr qint64 settleNs = 2'000'000'000;

const Reason notRegular(u"на месте файла находится не обычный файл, а именованный канал или "
                        u"устройство; программа читает и пишет только обычные файлы"_s);

Error refusedNotRegular(Action action, const QString& path) {
    qCWarning(lcRecords).noquote()
        << logged(action, path) << "refused: a named pipe or a device, not a regular file";
    return withReason(action, path, notRegular);
}

// Opens the file at path when it is a regular file, for reading or (writable) for reading
// and writing: true when it is open, false when there is no file. A named pipe is opened
// without waiting for the other end and then refused, as is a device, so that nothing
// blocks or reads without end.
Result<bool> openRegular(Action action, const QString& path, QFile& file, bool writable) {
    const QFileInfo info(path);
    if (info.isDir())
        return failure(action, path, EISDIR, nullptr);
    // A file that cannot be seen may be missing, or hidden by a folder that may not be
    // searched; only the attempt to open it tells them apart.
    const bool seen = info.exists();
    const QIODevice::OpenMode mode = writable ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    // A pipe or device that may not be written is told as what it is, not as a file that
    // may not be written; the status after the open below is what decides.
    if (writable && seen && !info.isFile())
        return refusedNotRegular(action, path);
    // A read-only file is not written in place either (on Windows the attribute alone says
    // so, and a process with the rights to ignore it must not).
    if (writable && seen && !info.isWritable())
        return failure(action, path, EACCES, nullptr);
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    errno = 0;
    const int fd =
        ::open(native.constData(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (!seen && (code == ENOENT || code == ENOTDIR))
            return false;
        return failure(action, path, code, nullptr);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int code = errno;
        ::close(fd);
        if (S_ISDIR(status.st_mode))
            return failure(action, path, EISDIR, nullptr);
        if (status.st_mode == 0)
            return failure(action, path, code, nullptr);
        return refusedNotRegular(action, path);
    }
    // A regular file never blocks; reads go on as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const int code = errno;
        ::close(fd);
        return failure(action, path, code, &file);
    }
    return true;
#else
    if (seen && !info.isFile())
        return refusedNotRegular(action, path);
    if (!seen && writable)
        return false; // QFile would create it
    errno = 0;
    if (!file.open(mode | QIODevice::Unbuffered)) {
        const int code = errno;
        if (!seen && (code == 0 || code == ENOENT || code == ENOTDIR))
            return false;
        return failure(action, path, code, &file);
    }
    return true;
#endif
}

// Creates the missing file at path for the owner alone and opens it for writing: true when
// created, false when a file appeared there meanwhile.
Result<bool> createPrivate(Action action, const QString& path, QFile& file) {
#ifdef Q_OS_UNIX
    errno = 0;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int code = errno;
        if (code == EEXIST)
            return false;
        return failure(action, path, code, nullptr);
    }
    // The mask of the process may have taken the owner's rights too.
    ::fchmod(fd, 0600);
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        const int code = errno;
        ::close(fd);
        return failure(action, path, code, &file);
    }
    return true;
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        const int code = errno;
        if (QFileInfo::exists(path))
            return false;
        return failure(action, path, code, &file);
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
#endif
}

// What the file system says of an open file, for its stamp.
struct Meta {
    qint64 size = 0;
    qint64 modifiedMs = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool settled = false;
};

#ifdef Q_OS_UNIX
qint64 nanoseconds(const struct timespec& time) {
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

Meta metaOf(const struct stat& status) {
    Meta meta;
    meta.size = status.st_size;
    meta.modifiedNs = nanoseconds(status.st_mtim);
    meta.modifiedMs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
    meta.changedNs = nanoseconds(status.st_ctim);
    meta.device = quint64(status.st_dev);
    meta.inode = quint64(status.st_ino);
    // Taken after the status: a change after it falls into a later tick than the times
    // seen, unless those times are this recent (or in the future: another clock).
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    meta.settled = nanoseconds(now) - qMax(meta.modifiedNs, meta.changedNs) > settleNs;
    return meta;
}
#endif

// errno of a failed status call, or 0.
int metaOf(QFile& file, Meta& meta) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0)
        return errno;
    meta = metaOf(status);
    return 0;
#else
    meta = {};
    meta.size = file.size();
    meta.modifiedMs = file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    meta.modifiedNs = meta.modifiedMs * 1'000'000;
    return 0;
#endif
}

// The same for a closed file, by its name.
int metaAt(const QString& path, Meta& meta) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return errno;
    meta = metaOf(status);
    return 0;
#else
    const QFileInfo info(path);
    meta = {};
    meta.size = info.size();
    meta.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    meta.modifiedNs = meta.modifiedMs * 1'000'000;
    return 0;
#endif
}

FileStamp stampOf(const Meta& meta, ContentHash hash) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = meta.size;
    stamp.modified = meta.modifiedMs;
    stamp.modifiedNs = meta.modifiedNs;
    stamp.statusChangedNs = meta.changedNs;
    stamp.device = meta.device;
    stamp.inode = meta.inode;
    stamp.hash = hash.digest();
    stamp.settled = meta.settled;
    stamp.hashState = std::make_shared<const ContentHash>(std::move(hash));
    return stamp;
}

// Reads count bytes at offset into out; errno, or 0. A file that has fewer gives EIO.
int readAt(QFile& file, qint64 offset, char* out, qint64 count) {
#ifdef Q_OS_UNIX
    while (count > 0) {
        const ssize_t got = ::pread(file.handle(), out, size_t(count), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return EIO;
        out += got;
        offset += got;
        count -= got;
    }
    return 0;
#else
    if (!file.seek(offset) || file.read(out, count) != count)
        return EIO;
    return 0;
#endif
}

int writeAt(QFile& file, qint64 offset, QByteArrayView bytes) {
#ifdef Q_OS_UNIX
    const char* data = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::pwrite(file.handle(), data, size_t(left), off_t(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put < 0 ? errno : EIO;
        data += put;
        offset += put;
        left -= put;
    }
    return 0;
#else
    if (!file.seek(offset) || file.write(bytes.data(), bytes.size()) != bytes.size())
        return errno != 0 ? errno : EIO;
    return 0;
#endif
}

int setLength(QFile& file, qint64 size) {
#ifdef Q_OS_UNIX
    while (::ftruncate(file.handle(), off_t(size)) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
#else
    return file.resize(size) ? 0 : (errno != 0 ? errno : EIO);
#endif
}

int syncData(QFile& file) {
#ifdef Q_OS_UNIX
    while (::fdatasync(file.handle()) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
#else
    return file.flush() ? 0 : EIO;
#endif
}

// The hash of the file's first `size` bytes, read anew.
Result<ContentHash> hashOf(Action action, const QString& path, QFile& file, qint64 size) {
    ContentHash hash;
    QByteArray piece(qMin<qint64>(pieceSize, qMax<qint64>(size, 1)), Qt::Uninitialized);
    for (qint64 offset = 0; offset < size;) {
        const qint64 count = qMin<qint64>(piece.size(), size - offset);
        if (const int code = readAt(file, offset, piece.data(), count); code != 0)
            return failure(action, path, code, &file);
        hash.add(QByteArrayView(piece.constData(), count));
        offset += count;
    }
    return hash;
}

// Whether the open file (nullptr: there is none) is still the one `expected` stamps. When
// it is and its bytes had to be read to tell, `verified` gets their hash.
Result<bool> stillAsStamped(Action action, const QString& path, QFile* file,
                            const FileStamp& expected, std::optional<ContentHash>& verified) {
    if (file == nullptr || !expected.exists)
        return file == nullptr && !expected.exists;
    Meta meta;
    if (const int code = metaOf(*file, meta); code != 0)
        return failure(action, path, code, file);
    if (meta.size != expected.size || meta.modifiedNs != expected.modifiedNs ||
        meta.changedNs != expected.statusChangedNs || meta.device != expected.device ||
        meta.inode != expected.inode)
        return false;
    if (expected.settled && expected.hashState)
        return true;
    Result<ContentHash> hash = hashOf(action, path, *file, meta.size);
    if (!hash)
        return Error{hash.error()};
    if (hash->digest() != expected.hash)
        return false;
    verified = std::move(hash.value());
    return true;
}

Result<StoredFile> readStoredFile(Action action, const QString& path) {
    QFile file(path);
    const Result<bool> opened = openRegular(action, path, file, false);
    if (!opened)
        return Error{opened.error()};
    StoredFile result;
    if (!*opened) {
        qCDebug(lcRecords).noquote().nospace() << logged(action, path) << ": no such file";
        return result;
    }
    // The status before the bytes: a change while they are read changes the times after
    // it, so the stamp never passes for a file it does not describe.
    Meta meta;
    if (const int code = metaOf(file, meta); code != 0)
        return failure(action, path, code, &file);
    // One pass: each piece is hashed, scanned for its form and cut into lines as it comes.
    StoredLinesBuilder builder(meta.size);
    ContentHash hash;
    FileFormScanner scanner;
    qint64 total = 0;
    for (;;) {
        const auto [room, roomSize] = builder.room(pieceSize);
        const qint64 got = file.read(room, roomSize);
        if (got < 0) {
            const int code = errno;
            return failure(action, path, code, &file);
        }
        if (got == 0)
            break;
        const QByteArrayView fresh(room, got);
        hash.add(fresh);
        scanner.feed(fresh);
        builder.filled(got);
        total += got;
    }
    meta.size = total;
    result.exists = true;
    result.form = scanner.finish();
    result.formScanner = scanner;
    result.lines = builder.finish(result.form.isUtf8());
    result.stamp = stampOf(meta, std::move(hash));
    qCDebug(lcRecords).noquote().nospace()
        << logged(action, path) << ": " << total << " bytes, " << result.lines.count() << " lines";
    return result;
}

WriteResult changedSinceRead(Action action, const QString& path) {
    qCInfo(lcRecords).noquote() << logged(action, path)
                                << "refused: the file changed since it was read; nothing written";
    const QString name = fileNameOf(path);
    const QString why = u"файл изменился с тех пор, как окно его прочитало (его изменила другая "
                        u"программа или другая копия Квитора)"_s;
    const QString text =
        action == Action::Append
            ? u"Запись не дописана в файл «%1»: %2. Файл не изменён."_s.arg(name, why)
            : u"Файл «%1» не сохранён: %2. Файл не изменён."_s.arg(name, why);
    return WriteResult::refused(WriteResult::Outcome::FileChanged, text);
}

WriteResult failedWrite(const QString& message) {
    return WriteResult::refused(WriteResult::Outcome::Failed, message);
}

WriteResult refusedLine(Action action, const QString& path, const Reason& fault) {
    qCInfo(lcRecords).noquote() << logged(action, path)
                                << "refused before writing: a line holds a line break or a "
                                   "character outside Windows-1251";
    return failedWrite(withReason(action, path, fault).message);
}

// Where the file's own content ends and what its last line lacks: the bytes before a
// last piece left by an append cut short (no CR LF, a zero byte at its end) are the
// content; a last line without its CR LF needs it (or only the LF after a CR).
struct FileEnd {
    qint64 contentEnd = 0;
    QByteArray mend;
};

Result<FileEnd> endOf(Action action, const QString& path, QFile& file, qint64 size) {
    FileEnd end{size, {}};
    if (size == 0)
        return end;
    char last[2] = {};
    const qint64 tailSize = qMin<qint64>(size, 2);
    if (const int code = readAt(file, size - tailSize, last, tailSize); code != 0)
        return failure(action, path, code, &file);
    if (tailSize == 2 && last[0] == '\r' && last[1] == '\n')
        return end;
    if (last[tailSize - 1] != '\0') {
        end.mend = last[tailSize - 1] == '\r' ? QByteArray("\n") : QByteArray("\r\n");
        return end;
    }
    // A piece left by an append cut short: back to the CR LF before it.
    QByteArray piece(qMin<qint64>(pieceSize, size), Qt::Uninitialized);
    qint64 to = size;
    bool lf = false; // the byte after the piece read is an LF
    while (to > 0) {
        const qint64 from = qMax<qint64>(0, to - piece.size());
        if (const int code = readAt(file, from, piece.data(), to - from); code != 0)
            return failure(action, path, code, &file);
        for (qint64 i = to - from - 1; i >= 0; --i) {
            if (lf && piece[i] == '\r') {
                end.contentEnd = from + i + 2;
                return end;
            }
            lf = piece[i] == '\n';
        }
        to = from;
    }
    end.contentEnd = 0;
    return end;
}

// Puts bytes at the end of the file's content, which ends at `at` of its `size` bytes, and
// flushes them to the disk; errno, or 0.
//
// A write that stays within one page of the file is done by the system at once or not at
// all, whatever kills the process, and it is written so. A longer one could be cut short
// after a page: for it, the file is first made longer by the bytes to come (they read as
// zero bytes) and then they are written over that space, so that what a kill leaves ends
// in a zero byte or in the line's CR LF. A piece of an earlier append cut short is cut off
// first, so that its bytes never end the new room.
int writeEnd(QFile& file, qint64 at, qint64 size, QByteArrayView bytes) {
    static const qint64 page = [] {
#ifdef Q_OS_UNIX
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        return pageSize > 0 ? qint64(pageSize) : qint64(4096);
#else
        return qint64(4096);
#endif
    }();
    const bool onePage = at / page == (at + bytes.size() - 1) / page;
    int code = 0;
    if (at < size)
        code = setLength(file, at);
    if (code == 0 && !onePage)
        code = setLength(file, at + bytes.size());
    if (code == 0)
        code = writeAt(file, at, bytes);
    if (code == 0)
        code = syncData(file);
    return code;
}

// appendLine(), with the check against the stamp when one is given.
WriteResult append(const QString& path, const QString& line, const FileStamp* expected) {
    QByteArray lineBytes;
    lineBytes.reserve(line.size() + 2);
    if (const std::optional<Reason> fault = appendLineBytes(line, 0, lineBytes))
        return refusedLine(Action::Append, path, *fault);

    QFile file(path);
    Result<bool> opened = openRegular(Action::Append, path, file, true);
    if (!opened)
        return failedWrite(opened.error());
    bool created = false;
    if (!*opened) {
        if (expected != nullptr && expected->exists)
            return changedSinceRead(Action::Append, path);
        const Result<bool> made = createPrivate(Action::Append, path, file);
        if (!made)
            return failedWrite(made.error());
        if (!*made) {
            // Another writer created it just now.
            if (expected != nullptr)
                return changedSinceRead(Action::Append, path);
            opened = openRegular(Action::Append, path, file, true);
            if (!opened || !*opened)
                return failedWrite(opened ? failure(Action::Append, path, ENOENT, nullptr).message
                                          : opened.error());
        }
        created = *made;
    }
    std::optional<ContentHash> verified;
    if (expected != nullptr && !created) {
        const Result<bool> same = stillAsStamped(Action::Append, path, &file, *expected, verified);
        if (!same)
            return failedWrite(same.error());
        if (!*same)
            return changedSinceRead(Action::Append, path);
    }
    Meta before;
    if (const int code = metaOf(file, before); code != 0)
        return failedWrite(failure(Action::Append, path, code, &file).message);
    const Result<FileEnd> end = endOf(Action::Append, path, file, before.size);
    if (!end)
        return failedWrite(end.error());

    QByteArray added = end->mend;
    added += lineBytes;
    const qint64 at = end->contentEnd;
    const int code = writeEnd(file, at, before.size, added);
    if (code != 0) {
        // Back to the old content (without a piece cut off, which was no line), or to no
        // file, as before.
        const Error error = failure(Action::Append, path, code, &file);
        if (created) {
            file.close();
            QFile::remove(path);
        } else {
            setLength(file, at);
            syncData(file);
        }
        return failedWrite(error.message);
    }
    qCDebug(lcRecords).noquote().nospace()
        << logged(Action::Append, path) << ": " << added.size() << " bytes written";
    if (expected == nullptr)
        return WriteResult::written({});

    Meta after;
    if (metaOf(file, after) != 0)
        return WriteResult::written({}); // written; the next check finds a stamp that fits nothing
    ContentHash hash;
    if (at < before.size) {
        // The cut piece is in every hash taken before: the file is hashed anew.
        Result<ContentHash> fresh = hashOf(Action::Append, path, file, at);
        if (!fresh)
            return WriteResult::written({});
        hash = std::move(fresh.value());
    } else if (verified) {
        hash = std::move(*verified);
    } else if (!created && expected->hashState) {
        hash = *expected->hashState;
    }
    hash.add(added);
    return WriteResult::written(stampOf(after, std::move(hash)));
}

// Puts the pieces, one after another, in place of the file at path in one atomic step (see
// rewriteAll()), and gives the stamp of what it wrote.
WriteResult replaceFile(Action action, const QString& path, const QFileInfo& info,
                        const QList<QByteArrayView>& pieces) {
    // A read-only file stays read-only: the atomic replace would otherwise overwrite it.
    if (info.exists() && !info.isWritable())
        return failedWrite(failure(action, path, EACCES, nullptr).message);
    // No direct-write fallback: writing in place could tear the file, so a folder that
    // does not allow the new file beside the old one is reported instead.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int code = errno;
        return failedWrite(failure(action, path, code, &file).message);
    }
    // A file that is new is its owner's alone; one that exists keeps its mode.
    if (!info.exists())
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ContentHash hash;
    qint64 total = 0;
    for (const QByteArrayView piece : pieces) {
        if (file.write(piece.data(), piece.size()) != piece.size()) {
            const int code = errno;
            Error error = failure(action, path, code, &file);
            file.cancelWriting();
            return failedWrite(error.message);
        }
        hash.add(piece);
        total += piece.size();
    }
    if (!file.commit()) {
        const int code = errno;
        return failedWrite(failure(action, path, code, &file).message);
    }
    qCDebug(lcRecords).noquote().nospace()
        << logged(action, path) << ": " << total << " bytes written";
    Meta meta;
    if (metaAt(path, meta) != 0)
        return WriteResult::written({});
    meta.size = total;
    return WriteResult::written(stampOf(meta, std::move(hash)));
}

// rewriteAll() and rewriteStored(): the check against the stamp when one is given, then
// the replace.
WriteResult rewrite(const QString& path, const QList<QByteArrayView>& pieces,
                    const FileStamp* expected) {
    const QFileInfo info(path);
    if (info.isDir())
        return failedWrite(failure(Action::Rewrite, path, EISDIR, nullptr).message);
    if (expected != nullptr) {
        QFile file(path);
        const Result<bool> opened = openRegular(Action::Rewrite, path, file, false);
        if (!opened)
            return failedWrite(opened.error());
        std::optional<ContentHash> verified;
        const Result<bool> same =
            stillAsStamped(Action::Rewrite, path, *opened ? &file : nullptr, *expected, verified);
        if (!same)
            return failedWrite(same.error());
        if (!*same)
            return changedSinceRead(Action::Rewrite, path);
    } else if (info.exists() && !info.isFile()) {
        // The replace would put a regular file in place of the pipe or device.
        return failedWrite(refusedNotRegular(Action::Rewrite, path).message);
    }
    return replaceFile(Action::Rewrite, path, info, pieces);
}

WriteResult rewriteLines(const QString& path, const QStringList& lines, const FileStamp* expected) {
    const Reasoned<QByteArray> bytes = encodeLines(lines);
    if (!bytes)
        return refusedLine(Action::Rewrite, path, bytes.error());
    return rewrite(path, {QByteArrayView(*bytes)}, expected);
}

Status statusOf(const WriteResult& result) {
    if (!result)
        return Error{result.error()};
    return {};
}

} // namespace

QStringList parseLines(QByteArrayView bytes) {
    return StoredLines::fromBytes(bytes.toByteArray()).texts();
}

Result<QByteArray> serializeLines(const QStringList& lines) {
    Reasoned<QByteArray> bytes = encodeLines(lines);
    if (!bytes)
        return Error{u"Текст не может быть записан: %1."_s.arg(bytes.error().text())};
    return std::move(bytes).value();
}

Result<StoredFile> readStored(const QString& path) {
    return readStoredFile(Action::Read, path);
}

Result<FileLines> readAll(const QString& path) {
    Result<StoredFile> read = readStoredFile(Action::Read, path);
    if (!read)
        return Error{read.error()};
    FileLines result;
    result.exists = read->exists;
    result.lines = read->lines.texts();
    result.stamp = read->stamp;
    result.form = read->form;
    return result;
}

Status appendLine(const QString& path, const QString& line) {
    return statusOf(append(path, line, nullptr));
}

WriteResult appendLine(const QString& path, const QString& line, const FileStamp& expected) {
    return append(path, line, &expected);
}

Status rewriteAll(const QString& path, const QStringList& lines) {
    return statusOf(rewriteLines(path, lines, nullptr));
}

WriteResult rewriteAll(const QString& path, const QStringList& lines, const FileStamp& expected) {
    return rewriteLines(path, lines, &expected);
}

WriteResult rewriteStored(const QString& path, const StoredLines& lines, qsizetype leftOut,
                          const FileStamp& expected) {
    static constexpr char crlfBytes[] = "\r\n";
    const QByteArrayView crlfPiece(crlfBytes, 2);
    const QByteArrayView bytes = lines.bytes();
    const bool leaving = leftOut >= 0 && leftOut < lines.count();
    QList<QByteArrayView> pieces;
    if (lines.count() - (leaving ? 1 : 0) == 0) {
        pieces.append(crlfPiece); // no line left: one empty line
    } else if (!leaving) {
        pieces.append(bytes);
    } else if (leftOut + 1 == lines.count()) {
        pieces.append(bytes.first(lines.startOf(leftOut))); // the line before keeps its CR LF
    } else {
        pieces.append(bytes.first(lines.startOf(leftOut)));
        pieces.append(bytes.sliced(lines.nextStart(leftOut)));
    }
    const bool lastLeft = leaving && leftOut + 1 == lines.count();
    if (!lines.lastLineEnded() && !lastLeft && pieces.first().data() != crlfBytes)
        pieces.append(crlfPiece);
    return rewrite(path, pieces, &expected);
}

} // namespace kvitor
