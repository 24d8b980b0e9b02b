#include "records/recordfile.h"

#include "common/fileerror.h"
#include "records/cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

enum class Action { Read, Append, Rewrite };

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
    const QFileInfo info(path);
    if (info.isDir())
        return failure(Action::Read, path, EISDIR, nullptr);
    QFile file(path);
    const bool seen = file.exists();
    // A file that cannot be seen may be missing, or hidden by a folder that may not be
    // searched; only the attempt to open it tells them apart.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int code = errno;
        if (!seen && (code == 0 || code == ENOENT || code == ENOTDIR))
            return FileLines{};
        return failure(Action::Read, path, code, &file);
    }
    // Read in pieces, each cut into lines at once: the whole file is never held as
    // bytes beside its text. A line cut by the end of a piece waits for the next one.
    FileLines result{true, {}};
    LineCutter cutter(result.lines);
    QByteArray piece(pieceSize, Qt::Uninitialized);
    qsizetype carried = 0;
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
        const qsizetype filled = carried + got;
        const qsizetype used = cutter.cutWholeLines(QByteArrayView(piece.constData(), filled));
        carried = filled - used;
        std::memmove(piece.data(), piece.constData() + used, static_cast<size_t>(carried));
    }
    cutter.finish(QByteArrayView(piece.constData(), carried));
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

// Writes the bytes to a device such as /dev/full, which has no end to look at and
// nothing to replace.
Status writeToDevice(const QString& path, QByteArrayView bytes) {
    QFile device(path);
    if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int code = errno;
        return failure(Action::Append, path, code, &device);
    }
    if (device.write(bytes.data(), bytes.size()) != bytes.size()) {
        const int code = errno;
        return failure(Action::Append, path, code, &device);
    }
    return {};
}

} // namespace

Status appendLine(const QString& path, const QString& line) {
    const QFileInfo info(path);
    if (info.isDir())
        return failure(Action::Append, path, EISDIR, nullptr);
    QByteArray lineBytes;
    lineBytes.reserve(line.size() + 2);
    const QString fault = appendLineBytes(line, 0, lineBytes);
    if (!fault.isEmpty())
        return withReason(Action::Append, path, fault);
    if (info.exists() && !info.isFile())
        return writeToDevice(path, lineBytes);

    // Not written in place: a kill in the middle of a write may cut it short, and the
    // rest of the line would then be lost and the next one run into it. The old content
    // and the line replace the file at once, as rewriteAll() does.
    QByteArray bytes;
    if (info.exists()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            const int code = errno;
            return failure(Action::Append, path, code, &file);
        }
        const qint64 oldSize = file.size();
        bytes.reserve(oldSize + 2 + lineBytes.size());
        bytes.resize(oldSize);
        if (file.read(bytes.data(), oldSize) != oldSize) {
            const int code = errno;
            return failure(Action::Append, path, code, &file);
        }
        // A hand-edited last line may lack its CR LF, or keep only the CR.
        if (!bytes.isEmpty() && !bytes.endsWith(crlf))
            bytes += bytes.endsWith('\r') ? QByteArrayView("\n") : QByteArrayView(crlf);
    }
    bytes += lineBytes;
    return replaceFile(Action::Append, path, info, bytes);
}

Status rewriteAll(const QString& path, const QStringList& lines) {
    const QFileInfo info(path);
    if (info.isDir())
        return failure(Action::Rewrite, path, EISDIR, nullptr);
    const Result<QByteArray> bytes = encodeLines(lines);
    if (!bytes)
        return withReason(Action::Rewrite, path, bytes.error());
    return replaceFile(Action::Rewrite, path, info, *bytes);
}

} // namespace kvitor
