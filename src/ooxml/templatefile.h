#pragma once

#include "common/reason.h"

#include <QByteArray>
#include <QString>

namespace kvitor::ooxml {

// Reads the whole file at `path`, at most `maxBytes` of it, into memory, never waiting on
// what stands in the file's place: a named pipe, a device, a socket or a folder is refused
// before anything is read from it (on Linux the file is opened without blocking and then
// looked at; elsewhere it is looked at first). Fails with the reason: no file,
// not a regular file, larger than `maxBytes`, or the system's cause in Russian words.
Reasoned<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

} // namespace kvitor::ooxml
