#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>

namespace kvitor {

// Either a value or a failure: the one outcome type of the program. E is what a failure
// keeps and error() gives; F is what a failure is made from: E itself, or a type whose
// `message` is the E (Result's Error). Plain C++ without Qt, so that the Windows automation
// layer uses it too (com/comerror.h).
template <typename T, typename E, typename F = E>
class [[nodiscard]] BasicResult {
public:
    BasicResult(T value)
        : m_value(std::move(value)) {}
    BasicResult(F failure)
        : m_error(take(std::move(failure))) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value of a success. Asking a failure for its value is a fault of the caller and
    // ends the program in every build, rather than reading a value that is not there.
    const T& value() const& { return checked(); }
    T& value() & { return checked(); }
    T&& value() && { return std::move(checked()); }
    const T& operator*() const& { return checked(); }
    const T* operator->() const { return &checked(); }

    // The failure; empty (default-made) when the operation succeeded.
    const E& error() const { return m_error; }

    static E take(F failure) {
        if constexpr (std::is_same_v<E, F>)
            return failure;
        else
            return std::move(failure.message);
    }

private:
    const T& checked() const {
        if (!m_value.has_value()) [[unlikely]] {
            std::fputs("Result::value() on a failed operation\n", stderr);
            std::abort();
        }
        return *m_value;
    }
    T& checked() { return const_cast<T&>(std::as_const(*this).checked()); }

    std::optional<T> m_value;
    E m_error{};
};

// The outcome of an operation that gives nothing back but can fail.
template <typename E, typename F>
class [[nodiscard]] BasicResult<void, E, F> {
public:
    BasicResult() = default;
    BasicResult(F failure)
        : m_failed(true)
        , m_error(BasicResult<int, E, F>::take(std::move(failure))) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const E& error() const { return m_error; }

private:
    bool m_failed = false;
    E m_error{};
};

} // namespace kvitor
