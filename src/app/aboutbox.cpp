/*
 * Builds the about window: a frame with centred lines of text and a rule, and below it a button
 * that closes the window. Positions and sizes go through twips::place, relative to the parent
 * widget. Qt parents own the inner widgets, and the window is returned without being shown.
 */
#include "app/aboutbox.h"

#include "app/aboutsettings.h"
#include "ui/childwindow.h"
#include "ui/geometry.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

// Frame1 spans the box; every line inside spans Frame1 and centres its text.
constexpr int frameLeft = 120;
constexpr int frameTop = 60;
constexpr int frameWidth = 5280;
constexpr int frameHeight = 2340;
constexpr int lineLeft = 60;
// The same 60 margin on both sides: 5280 - 120 = 5160.
constexpr int lineWidth = frameWidth - 2 * lineLeft;
constexpr int buttonWidth = 1215;
constexpr int buttonHeight = 375;

// The frame owns the label, and top counts from the frame's edge. Long text wraps inside the given
// height.
QLabel* addCentredLine(QWidget* frame, const QString& name, const QString& text, int top,
                       int height) {
    auto* label = new QLabel(text, frame);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setWordWrap(true);
    twips::place(label, lineLeft, top, lineWidth, height);
    return label;
}

} // namespace

QMdiSubWindow* createAboutBox() {
    auto* window = new ChildWindow(u"Form7"_s, u"О программе ..."_s,
                                   ChildWindow::Frame::FixedSingle, 5640, 3465);
    QWidget* content = window->content();

    auto* frame = new QGroupBox(content);
    frame->setObjectName(u"Frame1"_s);
    twips::place(frame, frameLeft, frameTop, frameWidth, frameHeight);

    QLabel* name = addCentredLine(frame, u"Label1"_s, u"КВИТОР"_s, 240, 480);
    QFont nameFont(u"MS Sans Serif"_s);
    // If the named family is not installed, the hint steers Qt to another sans-serif font.
    nameFont.setStyleHint(QFont::SansSerif);
    nameFont.setPointSizeF(13.5);
    nameFont.setBold(true);
    name->setFont(nameFont);

    addCentredLine(frame, u"Label2"_s, u"Версия от 07.08.2007 г."_s, 840, 300);

    auto* rule = new QFrame(frame);
    rule->setObjectName(u"Line1"_s);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    // Sits in the gap between Label2, which ends at 840 + 300 = 1140, and Label3, which starts at
    // 1440.
    twips::place(rule, lineLeft, 1290, lineWidth, 30);

    addCentredLine(frame, u"Label3"_s,
                   u"Ваши пожелания предложения и отзывы "_s + feedbackAddress.toString(), 1440,
                   660);

    auto* ok = new QPushButton(u"ОК"_s, content);
    ok->setObjectName(u"Command1"_s);
    // A child of the content, not of the frame, so the frame's offset is added: left is 120 + 4065
    // / 2 = 2152 in whole numbers, top is 60 + 2340 + 150 = 2550.
    twips::place(ok, frameLeft + (frameWidth - buttonWidth) / 2, frameTop + frameHeight + 150,
                 buttonWidth, buttonHeight);
    QObject::connect(ok, &QPushButton::clicked, window, &QWidget::close);
    window->setCancelButton(ok);
    // The window is not visible yet; Qt remembers the request and gives the button focus once the
    // window becomes active.
    ok->setFocus();

    return window;
}

} // namespace kvitor
