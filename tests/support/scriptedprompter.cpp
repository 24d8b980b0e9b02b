/*
 * Each kind of message box goes into one shared list, so tests can compare their order across
 * kinds.
 */
#include "scriptedprompter.h"

namespace kvitor::test {

void ScriptedPrompter::error(const QString& caption, const QString& text) {
    m_shown.append({Icon::Error, caption, text});
}

void ScriptedPrompter::information(const QString& caption, const QString& text) {
    m_shown.append({Icon::Information, caption, text});
}

bool ScriptedPrompter::question(const QString& caption, const QString& text) {
    m_shown.append({Icon::Question, caption, text});
    if (m_answers.isEmpty()) {
        // The count tells this No from a scripted one.
        ++m_unanswered;
        return false;
    }
    return m_answers.takeFirst();
}

} // namespace kvitor::test
