/*
 * Converts between a box's line breaks and the CR LF of stored text.
 */
#include "ui/textboxes.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <limits>

namespace kvitor::textbox {

using namespace Qt::Literals::StringLiterals;

QString toStored(const QPlainTextEdit* box) {
    // The raw text marks line ends with Unicode separators, not with \n, hence the two
    // replacements.
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u"\r\n"_s);
    text.replace(QChar::LineSeparator, u"\r\n"_s);
    return text;
}

QString toShown(QString stored) {
    return stored.replace(u"\r\n"_s, u"\n"_s);
}

void show(QPlainTextEdit* box, const QString& stored) {
    // setPlainText() resets the cursor and the undo history, so an unchanged text is left alone.
    if (toStored(box) != stored)
        box->setPlainText(toShown(stored));
}

void allowAnyLength(QLineEdit* box) {
    box->setMaxLength(std::numeric_limits<int>::max());
}

} // namespace kvitor::textbox
