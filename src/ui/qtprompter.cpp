/*
 * Turns each request for a message or a decision into a QMessageBox and blocks the caller until it
 * closes. The two-way questions come back as a bool that is true only for the accepting button.
 */
#include "ui/qtprompter.h"

#include <QMessageBox>
#include <QPushButton>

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
    // Esc picks No, the one button with a refusing role, so dismissing the box gives false.
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompter::choose(const QString& caption, const QString& text, const QString& accept,
                        const QString& reject) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, m_parent);
    // Otherwise Qt guesses the format, and text resembling HTML would lose its tags.
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(reject, QMessageBox::RejectRole);
    box.setEscapeButton(no);
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    box.exec();
    // Custom buttons have no StandardButton value to compare with exec()'s result, so the clicked
    // button itself decides.
    return box.clickedButton() == yes;
}

} // namespace kvitor
