#pragma once

#include "common/reason.h"

#include <QFileDevice>
#include <QProcess>
#include <QString>

#include <optional>

// Why a file or a process failed, in Russian words of our own. The system's own texts
// (QFileDevice::errorString(), strerror()) are English fragments on most systems and
// never reach a message.
namespace kvitor {

// What is known about a failed file operation.
struct FileFailure {
    int systemError = 0; // errno taken right after the failing call; 0 when unknown
    QFileDevice::FileError kind = QFileDevice::UnspecifiedError;
    bool isDirectory = false;    // a folder stands where the file was expected
    bool readOnlyVolume = false; // the volume that holds the file is mounted read-only
};

// errno in words, as a fragment like describeFileFailure(), when the cause lies with the
// disk itself whatever file or folder the call was about: no room, the quota used up, a
// file larger than the disk or the system allows, a read-only disk, a failing disk.
// Nothing for any other errno.
std::optional<Reason> describeDiskError(int systemError);

// errno in words: describeDiskError() and the causes that concern the file or its path
// (rights, a missing file, a folder in its place, a busy file, too many open files...).
// Nothing for an errno without words of its own, and for 0.
std::optional<Reason> describeSystemError(int systemError);

// The cause as a fragment that follows "…: " in a message, without a final stop. The
// read-only volume and a folder in the file's place come first, then errno, then the
// kind of error; "ошибка ввода-вывода" when nothing is known.
Reason describeFileFailure(const FileFailure& failure);

// The facts of a failure on `path`: the device's kind of error (if a device is given),
// errno as taken by the caller, whether `path` is a folder and whether its volume is
// read-only.
FileFailure fileFailureAt(const QString& path, int systemError,
                          const QFileDevice* device = nullptr);

// Whether the volume of `path` (or of its nearest existing folder) is mounted read-only.
bool onReadOnlyVolume(const QString& path);

// Why a program could not be run, as a fragment like describeFileFailure().
Reason describeProcessError(QProcess::ProcessError error);

} // namespace kvitor
