/*
 * Supplies the fallback for choose(), which ignores both button captions and asks question().
 */
#include "common/prompter.h"

namespace kvitor {

Prompter::~Prompter() = default;

bool Prompter::choose(const QString& caption, const QString& text, const QString&, const QString&) {
    return question(caption, text);
}

} // namespace kvitor
