/*
 * Shows each message in a modal box and returns once the user has answered. If the parent window
 * has been destroyed, the guarded pointer is null and the box opens without a parent.
 */
#include "ui/qtprompter.h"

#include <QMessageBox>

namespace kvitor {

void QtPrompter::error(const QString& caption, const QString& text) {
    QMessageBox::critical(m_parent, caption, text, QMessageBox::Ok);
}

void QtPrompter::information(const QString& caption, const QString& text) {
    QMessageBox::information(m_parent, caption, text, QMessageBox::Ok);
}

bool QtPrompter::question(const QString& caption, const QString& text) {
    // No default button: Enter does not answer for the user.
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    box.setDefaultButton(QMessageBox::NoButton);
    // Esc counts as No, so only a pressed Yes gives true.
    return box.exec() == QMessageBox::Yes;
}

} // namespace kvitor
