#include "records/recordfile.h"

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
        return u"файл превысил наибольший размер, который допускают диск или система"_s;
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
            return u"файл доступен только для чтения"_s;
        // A rewrite puts the new file beside the old one and then swaps them, so it needs
        // the folder even when the file itself may be written.
        if ((action == Action::Rewrite || !file.exists()) && !folder.isWritable())
            return u"нет прав на запись в папку программы «%1»"_s.arg(shownFolder);
    }
    if (systemError == EACCES || systemError == EPERM || systemError == EBUSY)
        return u"нет доступа к файлу (возможно, он занят другой программой)"_s;
    const QString detail = device != nullptr ? device->errorString() : QString();
    return detail.isEmpty() ? u"ошибка ввода-вывода"_s : u"ошибка ввода-вывода (%1)"_s.arg(detail);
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

qsizetype firstLineBreak(QStringView line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\r') || line[i] == QLatin1Char('\n'))
            return i;
    }
    return -1;
}

// Appends the line and CR LF to out, or gives why the line cannot be stored (out is
// then left as it was).
QString appendLineBytes(QStringView line, qsizetype number, QByteArray& out) {
    const qsizetype breakAt = firstLineBreak(line);
    const qsizetype start = out.size();
    const qsizetype unencodable = cp1251::appendEncoded(line, out);
    qsizetype bad = breakAt;
    if (unencodable >= 0 && (bad < 0 || unencodable < bad))
        bad = unencodable;
    if (bad >= 0) {
        out.truncate(start);
        return lineFault(line, number, bad);
    }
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

// The byte offset just past the CR LF that ends the line starting at from, and the
// length of the line without it; a final line without CR LF ends at the end.
struct LineEnd {
    qsizetype length;
    qsizetype next;
};

LineEnd findLineEnd(const char* data, qsizetype size, qsizetype from) {
    qsizetype search = from;
    while (search < size) {
        const void* hit = std::memchr(data + search, '\n', static_cast<size_t>(size - search));
        if (hit == nullptr)
            break;
        const qsizetype at = static_cast<const char*>(hit) - data;
        // A lone LF belongs to the line; only CR LF ends it.
        if (at > from && data[at - 1] == '\r')
            return {at - 1 - from, at + 1};
        search = at + 1;
    }
    return {size - from, size};
}

} // namespace

QStringList parseLines(QByteArrayView bytes) {
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    QStringList lines;
    qsizetype from = 0;
    while (from < size) {
        const LineEnd end = findLineEnd(data, size, from);
        lines.append(cp1251::decode(QByteArrayView(data + from, end.length)));
        from = end.next;
    }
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
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        const int code = errno;
        return failure(Action::Read, path, code, &file);
    }
    return FileLines{true, parseLines(bytes)};
}

Status appendLine(const QString& path, const QString& line) {
    if (QFileInfo(path).isDir())
        return failure(Action::Append, path, EISDIR, nullptr);
    QByteArray bytes;
    bytes.reserve(line.size() + 4);
    bytes += crlf; // the mend, cut off below when the file does not need it
    const QString fault = appendLineBytes(line, 0, bytes);
    if (!fault.isEmpty())
        return withReason(Action::Append, path, fault);

    QFile file(path);
    const bool existed = file.exists();
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        const int code = errno;
        return failure(Action::Append, path, code, &file);
    }
    // A device (a pipe, /dev/full) has no end to look at or go back to.
    const bool device = file.isSequential();
    const qint64 oldSize = device ? 0 : file.size();
    qsizetype mend = 0;
    if (oldSize > 0) {
        const qint64 tailSize = qMin<qint64>(oldSize, 2);
        if (!file.seek(oldSize - tailSize)) {
            const int code = errno;
            return failure(Action::Append, path, code, &file);
        }
        const QByteArray tail = file.read(tailSize);
        if (tail.size() != tailSize) {
            const int code = errno;
            return failure(Action::Append, path, code, &file);
        }
        // A hand-edited last line may lack its CR LF, or keep only the CR.
        if (!tail.endsWith(crlf))
            mend = tail.endsWith('\r') ? 1 : 2;
    }
    const QByteArrayView toWrite = QByteArrayView(bytes).sliced(2 - mend);
    if (!device && !file.seek(oldSize)) {
        const int code = errno;
        return failure(Action::Append, path, code, &file);
    }
    // One write of the whole line; on failure the partial tail is cut off again and a
    // file this call created is removed, so the file is as it was.
    if (file.write(toWrite.data(), toWrite.size()) != toWrite.size()) {
        const int code = errno;
        Error error = failure(Action::Append, path, code, &file);
        if (!existed)
            file.remove();
        else if (!device)
            file.resize(oldSize);
        return error;
    }
    file.close();
    return {};
}

Status rewriteAll(const QString& path, const QStringList& lines) {
    const QFileInfo info(path);
    if (info.isDir())
        return failure(Action::Rewrite, path, EISDIR, nullptr);
    Result<QByteArray> bytes = encodeLines(lines);
    if (!bytes)
        return withReason(Action::Rewrite, path, bytes.error());

    // A read-only file stays read-only: the atomic replace would otherwise overwrite it.
    if (info.exists() && !info.isWritable())
        return failure(Action::Rewrite, path, EACCES, nullptr);
    // No direct-write fallback: writing in place could tear the file, so a folder that
    // does not allow the new file beside the old one is reported instead.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int code = errno;
        return failure(Action::Rewrite, path, code, &file);
    }
    if (file.write(bytes.value()) != bytes->size()) {
        const int code = errno;
        Error error = failure(Action::Rewrite, path, code, &file);
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) {
        const int code = errno;
        return failure(Action::Rewrite, path, code, &file);
    }
    return {};
}

} // namespace kvitor
