#pragma once

#include "common/basicresult.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace kvitor {

// A failure with a message in Russian that a window can show as it stands.
struct Error {
    QString message;
};

// Either a value or an Error. Every fallible operation of the program returns one;
// nothing throws across Qt code. error() gives the failure's message; empty on success.
template <typename T>
using Result = BasicResult<T, QString, Error>;

using Status = Result<void>;

} // namespace kvitor
