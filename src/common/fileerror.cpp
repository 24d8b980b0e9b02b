#include "common/fileerror.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

std::optional<Reason> describeDiskError(int systemError) {
    switch (systemError) {
    case ENOSPC:
        return Reason(u"на диске нет свободного места"_s);
#ifdef EDQUOT
    case EDQUOT:
        return Reason(u"исчерпана дисковая квота"_s);
#endif
    case EFBIG:
        return Reason(u"файл получился бы больше наибольшего размера, который допускают диск или "
                      u"система"_s);
    case EROFS:
        return Reason(u"диск доступен только для чтения"_s);
    case EIO:
        return Reason(u"ошибка чтения или записи на диске"_s);
    default:
        return std::nullopt;
    }
}

std::optional<Reason> describeSystemError(int systemError) {
    if (std::optional<Reason> disk = describeDiskError(systemError))
        return disk;
    switch (systemError) {
    case EACCES:
    case EPERM:
        return Reason(u"нет прав доступа"_s);
    case EISDIR:
        return Reason(u"на месте файла находится папка"_s);
    case ENOENT:
        return Reason(u"файл или папка не найдены"_s);
    case ENOTDIR:
        return Reason(u"часть пути к файлу — не папка"_s);
    case ENAMETOOLONG:
        return Reason(u"слишком длинное имя файла"_s);
    case EEXIST:
        return Reason(u"файл с таким именем уже есть"_s);
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return Reason(u"файл занят другой программой"_s);
    case EMFILE:
    case ENFILE:
        return Reason(u"открыто слишком много файлов"_s);
    case ENOMEM:
        return Reason(u"не хватает памяти"_s);
    default:
        return std::nullopt;
    }
}

namespace {

QString byKind(QFileDevice::FileError kind) {
    switch (kind) {
    case QFileDevice::ReadError:
        return u"ошибка чтения"_s;
    case QFileDevice::WriteError:
        return u"ошибка записи"_s;
    case QFileDevice::OpenError:
        return u"файл не открывается"_s;
    case QFileDevice::PermissionsError:
        return u"нет прав доступа"_s;
    case QFileDevice::ResourceError:
        return u"не хватает места или других ресурсов системы"_s;
    case QFileDevice::ResizeError:
        return u"не удалось изменить размер файла"_s;
    case QFileDevice::PositionError:
        return u"ошибка перехода к месту в файле"_s;
    case QFileDevice::RenameError:
    case QFileDevice::CopyError:
        return u"не удалось заменить файл"_s;
    case QFileDevice::RemoveError:
        return u"не удалось удалить файл"_s;
    case QFileDevice::TimeOutError:
        return u"истекло время ожидания"_s;
    case QFileDevice::AbortError:
        return u"операция прервана"_s;
    // These kinds name no cause. UnspecifiedError is also the initial value in FileFailure, so a
    // failure without a device ends here.
    case QFileDevice::FatalError:
    case QFileDevice::UnspecifiedError:
    case QFileDevice::NoError:
        break;
    }
    return {};
}

} // namespace

Reason describeFileFailure(const FileFailure& failure) {
    if (failure.readOnlyVolume)
        return Reason(u"диск доступен только для чтения"_s);
    if (failure.isDirectory)
        return Reason(u"на месте файла находится папка"_s);
    if (std::optional<Reason> text = describeSystemError(failure.systemError))
        return *text;
    if (QString text = byKind(failure.kind); !text.isEmpty())
        return Reason(std::move(text));
    return Reason(u"ошибка ввода-вывода"_s);
}

bool onReadOnlyVolume(const QString& path) {
    QFileInfo at(path);
    // The nearest existing folder tells the volume of a file that is not there yet.
    while (!at.exists()) {
        const QString parent = at.absolutePath();
        // A root is its own parent. Without this test a root that does not exist, such as an
        // absent drive, would keep the loop running forever.
        if (parent == at.absoluteFilePath())
            return false;
        // For /a/b/c.txt where only /a exists, the loop tries the file, then /a/b, and stops at
        // /a.
        at = QFileInfo(parent);
    }
    const QStorageInfo volume(at.absoluteFilePath());
    return volume.isValid() && volume.isReadOnly();
}

FileFailure fileFailureAt(const QString& path, int systemError, const QFileDevice* device) {
    FileFailure failure;
    failure.systemError = systemError;
    if (device != nullptr)
        failure.kind = device->error();
    const QFileInfo file(path);
    failure.isDirectory = file.isDir();
    // Qt on Windows opens files without the C library, so errno says nothing about the call
    // (it is 0 or left from an earlier one); a file that is not there says what it met.
#ifdef Q_OS_WIN
    const bool errnoTells = false;
#else
    const bool errnoTells = failure.systemError != 0;
#endif
    if (!errnoTells && !file.exists() && !file.isSymLink())
        failure.systemError = ENOENT;
    failure.readOnlyVolume = onReadOnlyVolume(path);
    return failure;
}

Reason describeProcessError(QProcess::ProcessError error) {
    switch (error) {
    case QProcess::FailedToStart:
        return Reason(u"программа не запустилась: нет такого файла, нет прав на его запуск или не "
                      u"хватает ресурсов"_s);
    case QProcess::Crashed:
        return Reason(u"программа завершилась аварийно"_s);
    case QProcess::Timedout:
        return Reason(u"программа не ответила вовремя"_s);
    case QProcess::WriteError:
        return Reason(u"не удалось передать данные программе"_s);
    case QProcess::ReadError:
        return Reason(u"не удалось прочитать вывод программы"_s);
    case QProcess::UnknownError:
        break;
    }
    return Reason(u"неизвестная ошибка запуска программы"_s);
}

} // namespace kvitor
