#pragma once

#include "records/checkdigits.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kvitor {

// What does not add up in a box's text, or nothing when it passes.
using CheckFunction = std::function<std::optional<QString>(const QString& text)>;

// Watches a box (a QLineEdit or a QPlainTextEdit) and, while its text fails the check,
// gives it a quiet hint: a tinted frame and a tooltip saying what does not add up. The
// hint only advises: the box keeps every character typed, nothing is refused or shown
// in a message, and the hint goes as soon as the text passes. The watcher belongs to
// the box. `alsoWatch`, when given, is another box whose changes recheck this one.
void attachCheckHint(QWidget* box, CheckFunction check, QWidget* alsoWatch = nullptr);

// The same with one of the public rules. For CheckRule::Account with `bikBox`, the account
// is checked against the БИК in that box, and rechecked when it changes.
void attachCheckHint(QWidget* box, CheckRule rule, QWidget* bikBox = nullptr);

// The hint the box shows now; nothing when it shows none.
std::optional<QString> shownCheckHint(const QWidget* box);

} // namespace kvitor
