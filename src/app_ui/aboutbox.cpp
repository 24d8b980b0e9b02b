/*
 * Builds the About box as a fixed window of twips-placed widgets. createAboutBox makes the window,
 * then a frame whose text lines all go through addCentredLine, then the button below the frame.
 * Tops passed for lines count from the frame's corner, the button's position from the content's.
 * Each widget gets a parent, which deletes it, so nothing is freed here.
 */
#include "app_ui/aboutbox.h"

#include "app_ui/aboutsettings.h"
#include "ui/childwindow.h"
#include "ui/formlayout.h"
#include "ui/geometry.h"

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
// The same margin of 60 is left on both sides: 5280 - 2 * 60 = 5160.
constexpr int lineWidth = frameWidth - 2 * lineLeft;
constexpr int buttonWidth = 1215;
constexpr int buttonHeight = 375;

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
    name->setFont(formlayout::designedFont(formlayout::titlePoints, true));

    addCentredLine(frame, u"Label2"_s,
                   u"Версия от %1 г."_s.arg(QStringLiteral(KVITOR_VERSION_DATE)), 840, 300);

    QFrame* rule = formlayout::addRule(frame, lineLeft, 1290, lineWidth, 30);
    rule->setObjectName(u"Line1"_s);

    addCentredLine(frame, u"Label3"_s,
                   u"Ваши пожелания предложения и отзывы "_s + feedbackAddress.toString(), 1440,
                   660);

    // Centred under the frame: left is 120 + (5280 - 1215) / 2 = 2152 and top is 60 + 2340 + 150 =
    // 2550, so the button ends at 2925, inside the window's 3465.
    QPushButton* ok = formlayout::addButton(
        content, u"Command1"_s, u"ОК"_s, frameLeft + (frameWidth - buttonWidth) / 2,
        frameTop + frameHeight + 150, buttonWidth, buttonHeight);
    QObject::connect(ok, &QPushButton::clicked, window, &QWidget::close);
    window->setCancelButton(ok);
    // The window is not shown yet; Qt remembers the choice and gives the button the focus once the
    // window becomes active.
    ok->setFocus();

    return window;
}

} // namespace kvitor
