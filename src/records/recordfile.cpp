#include "records/recordfile.h"

#include "common/fileerror.h"
#include "records/cp1251.h"
#include "records/logging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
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
QString explainFailure(Action action, const QString& path, int systemError,
                       const QFileDevice* device) {
    const QFileInfo file(path);
    const QString folderPath = file.absolutePath();
    const QFileInfo folder(folderPath);
    const QString shownFolder = QDir::toNativeSeparators(folderPath);
    if (file.isDir())
        return u"на месте файла находится папка с тем же именем"_s;
    switch (systemError) {
    case ENOSPC:
        return u"на диске нет свободного места"_s;
    case EFBIG:
        return u"файл получился бы больше наибольшего размера, "
               u"который допускают диск или система"_s;
#ifdef EDQUOT
    case EDQUOT:
        return u"исчерпана дисковая квота"_s;
#endif
    case EROFS:
        return u"диск доступен только для чтения"_s;
    case EIO:
        return u"ошибка чтения или записи на диске"_s;
    default:
        break;
    }
    if (!folder.exists())
        return u"папка программы «%1» не найдена"_s.arg(shownFolder);
#ifndef Q_OS_WIN
    if (!folder.isExecutable())
        return u"нет доступа к папке программы «%1»"_s.arg(shownFolder);
#endif
    if (action == Action::Read) {
        if (!file.isReadable())
            return u"нет прав на чтение файла"_s;
    } else {
        if (file.exists() && !file.isWritable())
            return onReadOnlyVolume(path) ? describeFileFailure({.readOnlyVolume = true})
                                          : u"файл доступен только для чтения"_s;
        // Every change puts the new file beside the old one and then swaps them, so it
        // needs the folder even when the file itself may be written.
        if (!folder.isWritable())
            return u"нет прав на запись в папку программы «%1»"_s.arg(shownFolder);
    }
    if (systemError == EACCES || systemError == EPERM || systemError == EBUSY)
        return u"нет доступа к файлу (возможно, он занят другой программой)"_s;
    return describeFileFailure(fileFailureAt(path, systemError, device));
}

QString fileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

Error withReason(Action action, const QString& path, const QString& reason) {
    const QString name = fileNameOf(path);
    switch (action) {
    case Action::Read:
        return Error{u"Не удалось прочитать файл «%1»: %2."_s.arg(name, reason)};
    case Action::Append:
        return Error{
            u"Не удалось дописать запись в файл «%1»: %2. Файл не изменён."_s.arg(name, reason)};
    case Action::Rewrite:
        return Error{u"Не удалось сохранить файл «%1»: %2. Файл не изменён."_s.arg(name, reason)};
    }
    return Error{reason};
}

Error failure(Action action, const QString& path, int systemError, const QFileDevice* device) {
    qCWarning(lcRecords).noquote().nospace()
        << logged(action, path) << " failed, file unchanged: system error " << systemError << " ("
        << std::strerror(systemError) << "), file error " << (device ? int(device->error()) : 0);
    return withReason(action, path, explainFailure(action, path, systemError, device));
}

// Why a line cannot be written as one record line, or an empty text. number counts
// lines from 1 for the message; 0 means a single line.
QString lineFault(QStringView line, qsizetype number, qsizetype badPosition) {
    const QString which = number > 0 ? u"строка %1"_s.arg(number) : u"запись"_s;
    const QChar c = line[badPosition];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
        return u"%1 содержит перевод строки, который разбил бы её на две"_s.arg(which);
    char32_t codePoint = c.unicode();
    if (c.isHighSurrogate() && badPosition + 1 < line.size() &&
        line[badPosition + 1].isLowSurrogate())
        codePoint = QChar::surrogateToUcs4(c, line[badPosition + 1]);
    const QString shown = QChar::isSurrogate(codePoint) ? u"?"_s : QString::fromUcs4(&codePoint, 1);
    return u"%1 содержит символ «%2» (U+%3), которого нет в кодировке Windows-1251"_s.arg(
        which, shown, QString::number(codePoint, 16).toUpper().rightJustified(4, u'0'));
}

// Appends the line and CR LF to out, or gives why the line cannot be stored (out is
// then left as it was).
QString appendLineBytes(QStringView line, qsizetype number, QByteArray& out) {
    const qsizetype bad = cp1251::appendEncoded(line, out, true);
    if (bad >= 0)
        return lineFault(line, number, bad);
    out += crlf;
    return {};
}

Result<QByteArray> encodeLines(const QStringList& lines) {
    if (lines.isEmpty())
        return crlf;
    qsizetype total = 0;
    for (const QString& line : lines)
        total += line.size() + 2;
    QByteArray bytes;
    bytes.reserve(total);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString fault = appendLineBytes(lines[i], i + 1, bytes);
        if (!fault.isEmpty())
            return Error{fault};
    }
    return bytes;
}

// Cuts bytes into lines at CR LF, decoding each line as it is found.
class LineCutter {
public:
    explicit LineCutter(QStringList& lines)
        : m_lines(lines) {}

    // Adds every line of bytes that is ended by CR LF; gives how many bytes that used.
    // The rest is the start of a line that goes on in the next bytes.
    qsizetype cutWholeLines(QByteArrayView bytes) {
        const char* data = bytes.data();
        const qsizetype size = bytes.size();
        qsizetype from = 0;
        qsizetype search = 0;
        while (search < size) {
            const void* hit = std::memchr(data + search, '\n', static_cast<size_t>(size - search));
            if (hit == nullptr)
                break;
            const qsizetype at = static_cast<const char*>(hit) - data;
            search = at + 1;
            // A lone LF belongs to the line; only CR LF ends it.
            if (at > from && data[at - 1] == '\r') {
                m_lines.append(cp1251::decode(QByteArrayView(data + from, at - 1 - from)));
                from = search;
            }
        }
        return from;
    }

    // Adds what is left at the end of the file as its last line: a final line without
    // CR LF still counts, nothing left is no line.
    void finish(QByteArrayView rest) {
        if (!rest.isEmpty())
            m_lines.append(cp1251::decode(rest));
    }

private:
    QStringList& m_lines;
};

// Bytes read from a file at a time.
constexpr qsizetype pieceSize = 64 * 1024;

const QString notRegular = u"на месте файла находится не обычный файл, а именованный канал или "
                           u"устройство; программа читает и пишет только обычные файлы"_s;

Error refusedNotRegular(Action action, const QString& path) {
    qCWarning(lcRecords).noquote() << logged(action, path)
                                   << "refused: a named pipe or a device, not a regular file";
    return withReason(action, path, notRegular);
}

// Opens the file at path for reading when it is a regular file: true when it is open,
// false when there is no file. A named pipe is opened without waiting for a writer and
// then refused, as is a device, so that nothing blocks or reads without end.
Result<bool> openRegular(Action action, const QString& path, QFile& file) {
    const QFileInfo info(path);
    if (info.isDir())
        return failure(action, path, EISDIR, nullptr);
    // A file that cannot be seen may be missing, or hidden by a folder that may not be
    // searched; only the attempt to open it tells them apart.
    const bool seen = info.exists();
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    errno = 0;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int code = errno;
        ::close(fd);
        return failure(action, path, code, &file);
    }
    return true;
#else
    if (seen && !info.isFile())
        return refusedNotRegular(action, path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int code = errno;
        if (!seen && (code == 0 || code == ENOENT || code == ENOTDIR))
            return false;
        return failure(action, path, code, &file);
    }
    return true;
#endif
}

qint64 modifiedTime(const QFileDevice& file) {
    return file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
}

// Lines read as Windows-1251 (which keeps every byte) decoded again as UTF-8, the
// byte-order mark dropped.
void decodeAsUtf8(QStringList& lines) {
    for (QString& line : lines)
        line = QString::fromUtf8(cp1251::encode(line));
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);
}

// The file as it is now: its stamp and, when asked for, its bytes.
struct CurrentFile {
    FileStamp stamp;
    QByteArray bytes;
};

Result<CurrentFile> readCurrent(Action action, const QString& path, bool keepBytes) {
    QFile file(path);
    const Result<bool> opened = openRegular(action, path, file);
    if (!opened)
        return Error{opened.error()};
    CurrentFile current;
    if (!*opened)
        return current;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (keepBytes)
        current.bytes.reserve(file.size() + 2);
    QByteArray piece(pieceSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(piece.data(), piece.size());
        if (got < 0) {
            const int code = errno;
            return failure(action, path, code, &file);
        }
        if (got == 0)
            break;
        const QByteArrayView fresh(piece.constData(), got);
        hash.addData(fresh);
        if (keepBytes)
            current.bytes.append(fresh);
        total += got;
    }
    current.stamp = {true, total, modifiedTime(file), hash.result()};
    return current;
}

// The stamp of the bytes just written to path.
FileStamp stampOfWritten(const QString& path, QByteArrayView bytes) {
    return {true, bytes.size(), QFileInfo(path).lastModified().toMSecsSinceEpoch(),
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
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

} // namespace

QStringList parseLines(QByteArrayView bytes) {
    QStringList lines;
    LineCutter cutter(lines);
    cutter.finish(bytes.sliced(cutter.cutWholeLines(bytes)));
    return lines;
}

Result<QByteArray> serializeLines(const QStringList& lines) {
    Result<QByteArray> bytes = encodeLines(lines);
    if (!bytes)
        return Error{u"Текст не может быть записан: %1."_s.arg(bytes.error())};
    return bytes;
}

Result<FileLines> readAll(const QString& path) {
    QFile file(path);
    const Result<bool> opened = openRegular(Action::Read, path, file);
    if (!opened)
        return Error{opened.error()};
    if (!*opened) {
        qCDebug(lcRecords).noquote().nospace() << logged(Action::Read, path) << ": no such file";
        return FileLines{};
    }
    // Read in pieces, each cut into lines at once: the whole file is never held as
    // bytes beside its text. A line cut by the end of a piece waits for the next one.
    FileLines result{true, {}, {}, {}};
    LineCutter cutter(result.lines);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    FileFormScanner scanner;
    QByteArray piece(pieceSize, Qt::Uninitialized);
    qsizetype carried = 0;
    qint64 total = 0;
    for (;;) {
        if (carried == piece.size())
            piece.resize(piece.size() * 2); // a line longer than a piece
        const qint64 got = file.read(piece.data() + carried, piece.size() - carried);
        if (got < 0) {
            const int code = errno;
            return failure(Action::Read, path, code, &file);
        }
        if (got == 0)
            break;
        const QByteArrayView fresh(piece.constData() + carried, got);
        hash.addData(fresh);
        scanner.feed(fresh);
        total += got;
        const qsizetype filled = carried + got;
        const qsizetype used = cutter.cutWholeLines(QByteArrayView(piece.constData(), filled));
        carried = filled - used;
        std::memmove(piece.data(), piece.constData() + used, static_cast<size_t>(carried));
    }
    cutter.finish(QByteArrayView(piece.constData(), carried));
    result.stamp = {true, total, modifiedTime(file), hash.result()};
    result.form = scanner.finish();
    if (result.form.isUtf8())
        decodeAsUtf8(result.lines);
    qCDebug(lcRecords).noquote().nospace() << logged(Action::Read, path) << ": " << total
                                           << " bytes, " << result.lines.size() << " lines";
    return result;
}

namespace {

// Puts bytes in place of the file at path in one atomic step (see rewriteAll()).
Status replaceFile(Action action, const QString& path, const QFileInfo& info,
                   const QByteArray& bytes) {
    // A read-only file stays read-only: the atomic replace would otherwise overwrite it.
    if (info.exists() && !info.isWritable())
        return failure(action, path, EACCES, nullptr);
    // No direct-write fallback: writing in place could tear the file, so a folder that
    // does not allow the new file beside the old one is reported instead.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int code = errno;
        return failure(action, path, code, &file);
    }
    if (file.write(bytes) != bytes.size()) {
        const int code = errno;
        Error error = failure(action, path, code, &file);
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) {
        const int code = errno;
        return failure(action, path, code, &file);
    }
    return {};
}

} // namespace

namespace {

WriteResult refusedLine(Action action, const QString& path, const QString& fault) {
    qCInfo(lcRecords).noquote() << logged(action, path)
                                << "refused before writing: a line holds a line break or a "
                                   "character outside Windows-1251";
    return failedWrite(withReason(action, path, fault).message);
}

WriteResult writtenNow(Action action, const QString& path, const QByteArray& bytes) {
    qCDebug(lcRecords).noquote().nospace()
        << logged(action, path) << ": " << bytes.size() << " bytes written";
    return WriteResult::written(stampOfWritten(path, bytes));
}

// appendLine() and rewriteAll(), with the check against the stamp when one is given.
WriteResult append(const QString& path, const QString& line, const FileStamp* expected) {
    QByteArray lineBytes;
    lineBytes.reserve(line.size() + 2);
    const QString fault = appendLineBytes(line, 0, lineBytes);
    if (!fault.isEmpty())
        return refusedLine(Action::Append, path, fault);

    // Not written in place: a kill in the middle of a write may cut it short, and the
    // rest of the line would then be lost and the next one run into it. The old content
    // and the line replace the file at once, as rewriteAll() does.
    Result<CurrentFile> current = readCurrent(Action::Append, path, true);
    if (!current)
        return failedWrite(current.error());
    if (expected != nullptr && current->stamp != *expected)
        return changedSinceRead(Action::Append, path);
    QByteArray bytes = std::move(current.value().bytes);
    // A hand-edited last line may lack its CR LF, or keep only the CR.
    if (!bytes.isEmpty() && !bytes.endsWith(crlf))
        bytes += bytes.endsWith('\r') ? QByteArrayView("\n") : QByteArrayView(crlf);
    bytes += lineBytes;
    const Status replaced = replaceFile(Action::Append, path, QFileInfo(path), bytes);
    if (!replaced)
        return failedWrite(replaced.error());
    return writtenNow(Action::Append, path, bytes);
}

WriteResult rewrite(const QString& path, const QStringList& lines, const FileStamp* expected) {
    const QFileInfo info(path);
    if (info.isDir())
        return failedWrite(failure(Action::Rewrite, path, EISDIR, nullptr).message);
    const Result<QByteArray> bytes = encodeLines(lines);
    if (!bytes)
        return refusedLine(Action::Rewrite, path, bytes.error());
    if (expected != nullptr) {
        const Result<CurrentFile> current = readCurrent(Action::Rewrite, path, false);
        if (!current)
            return failedWrite(current.error());
        if (current->stamp != *expected)
            return changedSinceRead(Action::Rewrite, path);
    } else if (info.exists() && !info.isFile()) {
        // The replace would put a regular file in place of the pipe or device.
        return failedWrite(refusedNotRegular(Action::Rewrite, path).message);
    }
    const Status replaced = replaceFile(Action::Rewrite, path, info, *bytes);
    if (!replaced)
        return failedWrite(replaced.error());
    return writtenNow(Action::Rewrite, path, *bytes);
}

Status statusOf(const WriteResult& result) {
    if (!result)
        return Error{result.error()};
    return {};
}

} // namespace

Status appendLine(const QString& path, const QString& line) {
    return statusOf(append(path, line, nullptr));
}

WriteResult appendLine(const QString& path, const QString& line, const FileStamp& expected) {
    return append(path, line, &expected);
}

Status rewriteAll(const QString& path, const QStringList& lines) {
    return statusOf(rewrite(path, lines, nullptr));
}

WriteResult rewriteAll(const QString& path, const QStringList& lines, const FileStamp& expected) {
    return rewrite(path, lines, &expected);
}

} // namespace kvitor
