#pragma once

#include <QString>

namespace kvitor {

// Modal message boxes, as every window shows them: a caption, a text and an icon.
// The Qt implementation shows QMessageBox; tests use a scripted fake.
class Prompter {
public:
    virtual ~Prompter();

    // Error icon, one OK button.
    virtual void error(const QString& caption, const QString& text) = 0;
    // Information icon, one OK button.
    virtual void information(const QString& caption, const QString& text) = 0;
    // Question icon, Yes and No buttons; true when Yes was pressed.
    virtual bool question(const QString& caption, const QString& text) = 0;
    // Question icon, two buttons captioned `accept` and `reject`; true when `accept` was
    // pressed. Where buttons cannot be captioned, the Yes/No question.
    virtual bool choose(const QString& caption, const QString& text, const QString& accept,
                        const QString& reject);
};

} // namespace kvitor
