#include "records/recordfile.h"

#include "records/cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

enum class Action { Read, Append, Rewrite };

// Why the file at path could not be used, in words a user can act on. Called right
// after the failing call, while errno still tells what the system said.
QString explainFailure(const QString& path, const QFileDevice& device)
{
    const int systemError = errno;
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (file.isDir())
        return u"на месте файла находится папка"_s;
    if (systemError == ENOSPC)
        return u"на диске нет свободного места"_s;
#ifdef EDQUOT
    if (systemError == EDQUOT)
        return u"исчерпана дисковая квота"_s;
#endif
    if (systemError == EROFS)
        return u"диск доступен только для чтения"_s;
    if (!folder.exists())
        return u"папка программы «%1» не найдена"_s.arg(QDir::toNativeSeparators(folder.filePath()));
    if (file.exists() && systemError == EACCES)
        return u"нет прав на доступ к файлу (файл только для чтения или занят)"_s;
    if (systemError == EACCES || systemError == EPERM)
        return u"нет прав на запись в папку программы"_s;
    const QString detail = device.errorString();
    return detail.isEmpty() ? u"ошибка ввода-вывода"_s : u"ошибка ввода-вывода (%1)"_s.arg(detail);
}

Error failure(Action action, const QString& path, const QFileDevice& device)
{
    const QString name = QFileInfo(path).fileName();
    const QString reason = explainFailure(path, device);
    switch (action) {
    case Action::Read:
        return Error{u"Не удалось прочитать файл «%1»: %2."_s.arg(name, reason)};
    case Action::Append:
        return Error{u"Не удалось дописать запись в файл «%1»: %2. Файл не изменён."_s.arg(name, reason)};
    case Action::Rewrite:
        return Error{u"Не удалось сохранить файл «%1»: %2. Файл не изменён."_s.arg(name, reason)};
    }
    return Error{};
}

Error directoryInPlace(Action action, const QString& path)
{
    QFile none;
    errno = EISDIR;
    return failure(action, path, none);
}

Result<QByteArray> encodeLine(const QString& line)
{
    const qsizetype bad = cp1251::firstUnencodable(line);
    if (bad >= 0) {
        return Error{u"Текст «%1» содержит символ «%2», которого нет в кодировке Windows-1251; "
                     u"запись не сохранена."_s.arg(line, QString(line[bad]))};
    }
    return cp1251::encode(line);
}

} // namespace

QStringList parseLines(QByteArrayView bytes)
{
    // CR and LF decode to themselves, so the whole file is decoded once and then cut.
    const QString text = cp1251::decode(bytes);
    QStringList lines;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf(u"\r\n"_s, from);
        if (end < 0)
            end = text.size();
        lines.append(text.sliced(from, end - from));
        from = end + 2;
    }
    return lines;
}

Result<QByteArray> serializeLines(const QStringList& lines)
{
    if (lines.isEmpty())
        return crlf;
    qsizetype total = 0;
    for (const QString& line : lines)
        total += line.size() + 2;
    QByteArray bytes;
    bytes.reserve(total);
    for (const QString& line : lines) {
        Result<QByteArray> encoded = encodeLine(line);
        if (!encoded)
            return Error{encoded.error()};
        bytes += encoded.value();
        bytes += crlf;
    }
    return bytes;
}

Result<FileLines> readAll(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return directoryInPlace(Action::Read, path);
    QFile file(path);
    if (!file.exists())
        return FileLines{};
    if (!file.open(QIODevice::ReadOnly))
        return failure(Action::Read, path, file);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failure(Action::Read, path, file);
    return FileLines{true, parseLines(bytes)};
}

Status appendLine(const QString& path, const QString& line)
{
    if (QFileInfo(path).isDir())
        return directoryInPlace(Action::Append, path);
    Result<QByteArray> encoded = encodeLine(line);
    if (!encoded)
        return Error{encoded.error()};
    QByteArray bytes = std::move(encoded).value();
    bytes += crlf;

    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return failure(Action::Append, path, file);
    const qint64 oldSize = file.size();
    if (oldSize > 0) {
        if (!file.seek(oldSize - qMin<qint64>(oldSize, 2)))
            return failure(Action::Append, path, file);
        if (!file.readAll().endsWith(crlf))
            bytes.prepend(crlf);
    }
    if (!file.seek(oldSize))
        return failure(Action::Append, path, file);
    // One write of the whole line; on any failure the partial tail is cut off again.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        Error error = failure(Action::Append, path, file);
        file.resize(oldSize);
        return error;
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        return failure(Action::Append, path, file);
    return {};
}

Status rewriteAll(const QString& path, const QStringList& lines)
{
    const QFileInfo info(path);
    if (info.isDir())
        return directoryInPlace(Action::Rewrite, path);
    Result<QByteArray> bytes = serializeLines(lines);
    if (!bytes)
        return Error{bytes.error()};

    // A read-only file stays read-only: the atomic replace would otherwise overwrite it.
    if (info.exists() && !info.isWritable()) {
        errno = EACCES;
        QFile none;
        return failure(Action::Rewrite, path, none);
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return failure(Action::Rewrite, path, file);
    if (file.write(bytes.value()) != bytes->size()) {
        Error error = failure(Action::Rewrite, path, file);
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return failure(Action::Rewrite, path, file);
    return {};
}

} // namespace kvitor
