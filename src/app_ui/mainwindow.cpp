/*
 * Sets up the main window around an MDI area and turns menu clicks into navigation. The
 * constructor builds the area and the menu, but a click does nothing until load creates the host
 * and the navigator. From then on a click runs from the action through choose to the Navigator,
 * which opens and closes child windows through the QtWindowHost. Size and position are set twice,
 * in the constructor and again at the first show, when the frame's size can be known.
 */
#include "app_ui/mainwindow.h"

#include "app_ui/qtwindowhost.h"
#include "ui/geometry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QWindow>

#include <utility>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int outerWidthTwips = 9555;
constexpr int outerHeightTwips = 7695;

} // namespace

QColor applicationWorkspaceColor() {
#ifdef Q_OS_WIN
    const COLORREF colour = GetSysColor(COLOR_APPWORKSPACE);
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
#else
    return QApplication::palette().color(QPalette::Active, QPalette::Dark);
#endif
}

MainWindow::MainWindow(ProgramDir dir, QWidget* parent)
    : QMainWindow(parent)
    , m_dir(std::move(dir))
    , m_area(new QMdiArea(this)) {
    setObjectName(u"MDIForm1"_s);
    setWindowTitle(u"Квитор"_s);
    m_area->setObjectName(u"MDIClient"_s);
    m_area->setBackground(applicationWorkspaceColor());
    // Windows of a fixed size are never maximised because a maximised one was active.
    m_area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    setCentralWidget(m_area);
    buildMenu();
    placeOnScreen();
}

// Defined here, where QtWindowHost is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
MainWindow::~MainWindow() = default;

void MainWindow::buildMenu() {
    for (const Menu& menu : mainMenu()) {
        QMenu* qmenu = menuBar()->addMenu(menu.caption);
        qmenu->setObjectName(menu.name);
        for (const MenuEntry& entry : menu.entries) {
            QAction* action = qmenu->addAction(entry.caption);
            action->setObjectName(entry.name);
            // Copied out so that the lambda holds its own value: entry refers into the list from
            // mainMenu(), which is gone once the loop ends.
            const MenuItem item = entry.item;
            connect(action, &QAction::triggered, this, [this, item] { choose(item); });
        }
    }
}

void MainWindow::load(Prompter& prompter, PrintHandler& printer, PrintProgressSource* progress) {
    m_host = std::make_unique<QtWindowHost>(*m_area, m_dir, prompter, printer, progress);
    // The navigator keeps a reference to the host, so the host is made first; as the later member,
    // the navigator is also destroyed first.
    m_navigator = std::make_unique<Navigator>(*m_host);
    m_navigator->start();
}

void MainWindow::deleteChildWindows() {
    // The area keeps its child windows directly under its viewport. Searching there also finds
    // those that are closed but still waiting for deletion.
    qDeleteAll(m_area->viewport()->findChildren<QMdiSubWindow*>(Qt::FindDirectChildrenOnly));
}

void MainWindow::choose(MenuItem item) {
    if (m_navigator)
        m_navigator->choose(item);
}

void MainWindow::placeOnScreen() {
    // The designed size is the outer one; the frame is known only once the window
    // system has the window, so the first show corrects the size for it.
    const QWindow* handle = windowHandle();
    // Called from the constructor there is no native window yet, so the margins are zero and the
    // whole outer size goes to resize, which takes a size without the frame.
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    const QSize outer = twips::size(outerWidthTwips, outerHeightTwips);
    resize(outer.shrunkBy(frame));

    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect placed(QPoint(), outer);
    // With 600 pixels of available height from 0, a window 700 high gets its top at -50; the clamp
    // below makes that 0, and the overhang goes to the bottom.
    placed.moveCenter(available.center());
    // Never put the title bar out of reach on a screen smaller than the window.
    placed.moveTopLeft(
        {qMax(placed.left(), available.left()), qMax(placed.top(), available.top())});
    move(placed.topLeft());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show places the window; a later one, after hiding, leaves it where the user
    // moved it.
    if (!m_placed) {
        m_placed = true;
        placeOnScreen();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    m_area->closeAllSubWindows();
    event->accept();
}

} // namespace kvitor
