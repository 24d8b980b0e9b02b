#pragma once

#include "common/basicresult.h"

#include <QString>

#include <utility>

namespace kvitor {

// Why something failed, as a Russian fragment that follows "…: " in a sentence, without a
// capital letter or a final stop: «на диске нет свободного места». A reason is not a
// message: it reaches a window only inside a sentence that names what failed, which its
// caller writes around text(). So it is made from a QString only on purpose and turns
// back into one, or into an Error, only through text().
class Reason {
public:
    Reason() = default;
    explicit Reason(QString text)
        : m_text(std::move(text)) {}

    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    friend bool operator==(const Reason&, const Reason&) = default;

private:
    QString m_text;
};

// Either a value or the reason it could not be had: the outcome of a step whose caller
// puts the reason into its own sentence before it becomes an Error.
template <typename T>
using Reasoned = BasicResult<T, Reason>;

} // namespace kvitor
