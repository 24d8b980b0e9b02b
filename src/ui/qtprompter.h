#pragma once

#include "common/prompter.h"

#include <QPointer>
#include <QWidget>

namespace kvitor {

// Shows the program's message boxes with QMessageBox, modal to the given window.
class QtPrompter final : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr)
        : m_parent(parent) {}

    void error(const QString& caption, const QString& text) override;
    void information(const QString& caption, const QString& text) override;
    bool question(const QString& caption, const QString& text) override;
    bool choose(const QString& caption, const QString& text, const QString& accept,
                const QString& reject) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace kvitor
