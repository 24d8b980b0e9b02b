#pragma once

#include "app/navigation.h"
#include "common/programdir.h"

#include <QPointer>

#include <array>

class QMdiArea;
class QMdiSubWindow;

namespace kvitor {

class Prompter;
class PrintHandler;
class PrintProgressSource;

// The child windows of the main window in its workspace. Windows are made by their
// own factories (which load them) and delete themselves when closed; a window counts
// as open from its creation until it is closed or deleted.
class QtWindowHost final : public WindowHost {
public:
    // The area, the prompter, the print handler and the progress source (null: every press
    // prints at once) must outlive the host's windows.
    QtWindowHost(QMdiArea& area, ProgramDir dir, Prompter& prompter, PrintHandler& printer,
                 PrintProgressSource* progress = nullptr);

    bool isOpen(WindowId id) const override;
    // Adds the new window to the workspace: tax form windows maximised, the others at
    // their designed place, measured from the top left of the workspace.
    void open(WindowId id) override;
    // Makes the window the active one, in front of the others.
    void raise(WindowId id) override;
    void close(WindowId id) override;

    // The open window of that id; null when it is not open.
    QMdiSubWindow* window(WindowId id) const;

private:
    QMdiSubWindow* create(WindowId id);

    QMdiArea& m_area;
    ProgramDir m_dir;
    Prompter& m_prompter;
    PrintHandler& m_printer;
    PrintProgressSource* m_progress;
    std::array<QPointer<QMdiSubWindow>, 6> m_windows;
};

} // namespace kvitor
