#pragma once

#include "common/prompter.h"

#include <QList>
#include <QString>

namespace kvitor::test {

// Records every message box a window shows and answers its questions from a script.
class ScriptedPrompter final : public Prompter {
public:
    enum class Icon { Error, Information, Question };
    struct Shown {
        Icon icon;
        QString caption;
        QString text;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    void error(const QString& caption, const QString& text) override;
    void information(const QString& caption, const QString& text) override;
    // Takes the next scripted answer; a question nobody scripted fails the test run
    // by answering No and being recorded, so that the test sees it.
    bool question(const QString& caption, const QString& text) override;

    // The answers to the next questions, in order.
    void answerNext(bool yes) { m_answers.append(yes); }

    const QList<Shown>& shown() const { return m_shown; }
    void clear() { m_shown.clear(); }
    int unansweredQuestions() const { return m_unanswered; }

private:
    QList<Shown> m_shown;
    QList<bool> m_answers;
    int m_unanswered = 0;
};

} // namespace kvitor::test
