/*
 * Reads a file into memory with a size limit, once it is known to be a regular file. Outside
 * Windows the file is opened first and its descriptor examined, so the check and the read concern
 * the same file even if the path changes in between; on Windows the path is examined and then
 * opened. The size is tested both before and after reading.
 */
#include "ooxml/templatefile.h"

#include "common/fileerror.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvitor::ooxml {

using namespace Qt::Literals::StringLiterals;

namespace {

// Whole mebibytes, rounded down: 16777216 bytes show as 16.
Reason tooLarge(qint64 maxBytes) {
    return Reason(u"файл больше %1 МБ"_s.arg(maxBytes / (1024 * 1024)));
}

#ifndef Q_OS_WIN
// What stands at the path instead of a regular file, as a reason.
Reason notRegular(mode_t mode) {
    if (S_ISDIR(mode))
        return describeFileFailure({.isDirectory = true});
    if (S_ISFIFO(mode))
        return Reason(u"на месте файла находится именованный канал, а не файл"_s);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Reason(u"на месте файла находится устройство, а не файл"_s);
    return Reason(u"это не обычный файл"_s);
}
#endif

} // namespace

Reasoned<QByteArray> readRegularFile(const QString& path, qint64 maxBytes) {
    QFile in;
#ifndef Q_OS_WIN
    // Opening a named pipe for reading waits for a writer, unless it is opened without
    // blocking; a regular file reads the same either way.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Kept at once, since later calls may overwrite errno.
        const int systemError = errno;
        if (systemError == ENOENT)
            return Reason(u"файла нет"_s);
        return describeFileFailure(fileFailureAt(path, systemError));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int systemError = errno;
        ::close(fd);
        return describeFileFailure(fileFailureAt(path, systemError));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return notRegular(status.st_mode);
    }
    // On success `in` owns the descriptor and closes it on every return below; on failure it is
    // still this function's to close.
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return describeFileFailure(fileFailureAt(path, errno, &in));
    }
#else
    const QFileInfo info(path);
    if (!info.exists())
        return Reason(u"файла нет"_s);
    if (info.isDir())
        return describeFileFailure({.isDirectory = true});
    if (!info.isFile())
        return Reason(u"это не обычный файл"_s);
    in.setFileName(path);
    if (!in.open(QIODevice::ReadOnly))
        return describeFileFailure(fileFailureAt(path, errno, &in));
#endif
    if (in.size() > maxBytes)
        return tooLarge(maxBytes);
    // One byte more than allowed is requested, so a file that grew after size() was asked is
    // refused rather than cut short.
    QByteArray bytes = in.read(maxBytes + 1);
    if (in.error() != QFileDevice::NoError)
        return describeFileFailure(fileFailureAt(path, errno, &in));
    if (bytes.size() > maxBytes)
        return tooLarge(maxBytes);
    return bytes;
}

} // namespace kvitor::ooxml
