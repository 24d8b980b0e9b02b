/*
 * Makes the fonts, buttons and rules that the windows are composed of. Positions go through
 * twips::place(), so they scale with the screen's DPI, and the parent passed in owns each widget.
 */
#include "ui/formlayout.h"

#include "ui/geometry.h"

#include <QFrame>
#include <QPushButton>
#include <QString>

namespace kvitor::formlayout {

using namespace Qt::Literals::StringLiterals;

QFont designedFont(qreal points, bool bold) {
    QFont font(u"MS Sans Serif"_s);
    font.setFamilies(
        {u"MS Sans Serif"_s, u"Microsoft Sans Serif"_s, u"Arial"_s, u"Liberation Sans"_s});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont directoryFont(const QFont& system) {
    QFont font = system;
    font.setPointSizeF(directoryPoints);
    return font;
}

QPushButton* addButton(QWidget* parent, const QString& objectName, const QString& caption, int left,
                       int top, int width, int height) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter would press
    // it.
    button->setAutoDefault(false);
    button->setDefault(false);
    twips::place(button, left, top, width, height);
    return button;
}

QFrame* addRule(QWidget* parent, int left, int top, int width, int height) {
    auto* line = new QFrame(parent);
    line->setFrameShape(width > height ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // 30 twips are 2 pixels at 96 DPI: a rule 3000 wide and 0 high becomes 200x2 pixels instead of
    // vanishing.
    twips::place(line, left, top, qMax(width, 30), qMax(height, 30));
    return line;
}

} // namespace kvitor::formlayout
