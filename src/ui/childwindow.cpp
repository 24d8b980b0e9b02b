#include "ui/childwindow.h"

#include "ui/geometry.h"

#include <QAbstractButton>
#include <QShortcut>

namespace kvitor {

ChildWindow::ChildWindow(const QString& objectName, const QString& caption, Frame frame,
                         int widthTwips, int heightTwips, QWidget* parent)
    : QMdiSubWindow(parent)
    , m_content(new QWidget)
    , m_frame(frame)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    m_content->setObjectName(objectName + QLatin1String("Content"));
    setWidget(m_content);
    setWindowTitle(caption);
    const QSize outer = twips::size(widthTwips, heightTwips);
    if (frame == Frame::FixedSingle) {
        setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        setFixedSize(outer);
    } else {
        resize(outer);
    }
}

void ChildWindow::setCancelButton(QAbstractButton* button)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
}

} // namespace kvitor
