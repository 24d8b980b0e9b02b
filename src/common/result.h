#pragma once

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
// nothing throws across Qt code.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value)) {}
    Result(Error error)
        : m_error(std::move(error.message)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value of a success. Asking a failure for its value is a fault of the caller and
    // ends the program in every build, rather than reading a value that is not there.
    const T& value() const& { return checked(); }
    T& value() & { return checked(); }
    T&& value() && { return std::move(checked()); }
    const T& operator*() const& { return checked(); }
    const T* operator->() const { return &checked(); }

    // The message of a failure; empty when the operation succeeded.
    const QString& error() const { return m_error; }

private:
    const T& checked() const {
        if (!m_value.has_value()) [[unlikely]]
            qFatal("Result::value() on a failed operation");
        return *m_value;
    }
    T& checked() {
        if (!m_value.has_value()) [[unlikely]]
            qFatal("Result::value() on a failed operation");
        return *m_value;
    }

    std::optional<T> m_value;
    QString m_error;
};

// The outcome of an operation that gives nothing back but can fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : m_failed(true)
        , m_error(std::move(error.message)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_error; }

private:
    bool m_failed = false;
    QString m_error;
};

using Status = Result<void>;

} // namespace kvitor
