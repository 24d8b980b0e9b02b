#pragma once

#include "app/navigation.h"
#include "common/programdir.h"

#include <QColor>
#include <QMainWindow>

#include <memory>

class QMdiArea;

namespace kvitor {

class Prompter;
class PrintHandler;
class PrintProgressSource;
class QtWindowHost;

// The system colour of an application's workspace behind its child windows: the
// Windows colour COLOR_APPWORKSPACE there, the palette's dark shade elsewhere.
QColor applicationWorkspaceColor();

// MDIForm1 "Квитор": the workspace of the child windows and the menu that moves
// between them. It opens at its designed outer size, centred on the primary screen.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ProgramDir dir, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's loading: shows Form5 maximised, and from then on the menu works.
    // The prompter, the print handler and the progress source (where prints run in the
    // background) must outlive the window.
    void load(Prompter& prompter, PrintHandler& printer, PrintProgressSource* progress = nullptr);

    // Deletes every child window at once, closed or open, asking nothing.
    void deleteChildWindows();

    QMdiArea* workspace() const { return m_area; }
    // Null before load().
    QtWindowHost* host() const { return m_host.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    // Closes every child window, asking nothing, and lets the window close.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void choose(MenuItem item);
    void placeOnScreen();

    ProgramDir m_dir;
    QMdiArea* m_area;
    std::unique_ptr<QtWindowHost> m_host;
    std::unique_ptr<Navigator> m_navigator;
    bool m_placed = false;
};

} // namespace kvitor
