/*
 * Builds a sub-window around a content widget and keeps a fixed-size form's inner area at its
 * designed size. The frame's thickness depends on the style, so the outer size is worked out again
 * after each event that may change it. A sizable window takes the designed size once and is then
 * left alone.
 */
#include "ui/childwindow.h"

#include "ui/geometry.h"

#include <QAbstractButton>
#include <QEvent>
#include <QShortcut>

namespace kvitor {

ChildWindow::ChildWindow(const QString& objectName, const QString& caption, Frame frame,
                         int widthTwips, int heightTwips, QWidget* parent)
    : QMdiSubWindow(parent)
    , m_content(new QWidget)
    , m_frame(frame) {
    setObjectName(objectName);
    // Closing destroys the window, so a pointer kept past that must be guarded.
    setAttribute(Qt::WA_DeleteOnClose);
    m_content->setObjectName(objectName + QLatin1String("Content"));
    setWidget(m_content);
    setWindowTitle(caption);
    m_designedSize = twips::size(widthTwips, heightTwips);
    if (frame == Frame::FixedSingle) {
        setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        fitFixedSize();
    } else {
        resize(m_designedSize);
    }
}

bool ChildWindow::event(QEvent* event) {
    // Decided before the base class handles the event: a deferred delete destroys the
    // window inside QMdiSubWindow::event(), and nothing of it may be touched afterwards.
    bool refit = false;
    if (m_frame == Frame::FixedSingle) {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::StyleChange:
        case QEvent::Polish:
        case QEvent::Show:
            refit = true;
            break;
        default:
            break;
        }
    }
    const bool handled = QMdiSubWindow::event(event);
    if (refit)
        fitFixedSize();
    return handled;
}

void ChildWindow::fitFixedSize() {
    // The margins hold the frame and title bar: a 400x300 area with margins of 4 left, right and
    // below and 30 above gives 408x334.
    const QSize outer = m_designedSize.grownBy(contentsMargins());
    // These events recur, so a size that already fits is not set again.
    if (size() != outer || minimumSize() != outer || maximumSize() != outer)
        setFixedSize(outer);
}

void ChildWindow::setCancelButton(QAbstractButton* button) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc counts only while the focus is inside this window, so one child window's key does not
    // press another's button. Call this once per window: two Esc shortcuts here would be
    // ambiguous, and neither would emit activated.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
}

} // namespace kvitor
