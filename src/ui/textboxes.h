#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;

// Text boxes that give back exactly what they were given: every character a record
// file can hold, and texts of any length.
namespace kvitor::textbox {

// The text of a multi-line box as a record keeps it: line breaks as CR LF, every other
// character as it stands (QPlainTextEdit::toPlainText() turns no-break spaces into spaces).
QString toStored(const QPlainTextEdit* box);

// A stored text as a multi-line box shows it: CR LF as the box's line break.
QString toShown(QString stored);

// Shows the stored text in the box unless the box already holds exactly that.
void show(QPlainTextEdit* box, const QString& stored);

// Lifts the single-line box's limit of 32767 characters, which cuts longer texts.
void allowAnyLength(QLineEdit* box);

} // namespace kvitor::textbox
