#pragma once

#include "common/basicresult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// The outcome type of the Windows automation layer. Plain C++ without <windows.h> or Qt,
// so that the Qt side can include the application drivers' headers on any platform.
namespace kvitor::com {

// What kind of failure a call ended in; the Qt side turns each into its own message.
enum class ComErrorKind {
    Call,         // an automation call failed; message says which and why
    NotInstalled, // the program identifier is not registered: the application is missing
    NoSuchCell    // the word processor's error 5941: the table has no such cell
};

struct ComError {
    ComErrorKind kind = ComErrorKind::Call;
    // The HRESULT of the failed call, or of the exception when the call raised one.
    std::uint32_t code = 0;
    // The application's own error number (as Basic's Err.Number shows it, 5941 for a
    // missing cell in Word); 0 when the call gave none.
    int applicationNumber = 0;
    // Russian text for the user, ending with the code in hex.
    std::wstring message;
};

template <typename T>
using ComResult = BasicResult<T, ComError>;

using ComStatus = ComResult<void>;

// "0x800401F3": eight upper-case hex digits.
std::wstring hexCode(std::uint32_t code);

} // namespace kvitor::com
