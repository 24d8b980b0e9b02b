/*
 * Keeps the real child windows for the navigator, one slot for each WindowId. open creates a
 * window through the factory for its id, hands it to the MDI area and records it in its slot;
 * isOpen, raise and close then look it up through window(), which treats a hidden one as absent.
 * The references taken by the constructor are passed on to the windows, so they must outlive them.
 */
#include "app_ui/qtwindowhost.h"

#include "app_ui/aboutbox.h"
#include "directories_ui/directorywindow.h"
#include "taxform_ui/taxformwindow.h"
#include "ui/geometry.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <utility>

namespace kvitor {

namespace {

// The enumerators count up from 0, so CurrentTaxForm is slot 0 and About slot 5; giving one an
// explicit value would break the indexing.
std::size_t slot(WindowId id) {
    return static_cast<std::size_t>(id);
}

} // namespace

QtWindowHost::QtWindowHost(QMdiArea& area, ProgramDir dir, Prompter& prompter,
                           PrintHandler& printer, PrintProgressSource* progress)
    : m_area(area)
    , m_dir(std::move(dir))
    , m_prompter(prompter)
    , m_printer(printer)
    , m_progress(progress) {}

QMdiSubWindow* QtWindowHost::window(WindowId id) const {
    QMdiSubWindow* window = m_windows[slot(id)];
    // A closed window is hidden at once and deleted a moment later.
    return window && !window->isHidden() ? window : nullptr;
}

bool QtWindowHost::isOpen(WindowId id) const {
    return window(id) != nullptr;
}

QMdiSubWindow* QtWindowHost::create(WindowId id) {
    switch (id) {
    case WindowId::CurrentTaxForm:
        return createTaxFormWindow(TaxFormVariant::Current, m_dir, m_prompter, m_printer,
                                   m_progress);
    case WindowId::OldTaxForm:
        return createTaxFormWindow(TaxFormVariant::Old, m_dir, m_prompter, m_printer, m_progress);
    case WindowId::Banks:
        return createDirectoryWindow(DirectoryId::Banks, m_dir, m_prompter);
    case WindowId::Recipients:
        return createDirectoryWindow(DirectoryId::Recipients, m_dir, m_prompter);
    case WindowId::PaymentTypes:
        return createDirectoryWindow(DirectoryId::PaymentTypes, m_dir, m_prompter);
    case WindowId::About:
        return createAboutBox();
    }
    // Reached only by a value outside the enumeration; open then returns without touching the area
    // or a slot.
    return nullptr;
}

void QtWindowHost::open(WindowId id) {
    QMdiSubWindow* window = create(id);
    if (!window)
        return;
    m_area.addSubWindow(window);
    // Replaces whatever the slot held, such as a closed window still waiting for its deletion, so
    // lookups see the new one from here on.
    m_windows[slot(id)] = window;
    const WindowPlacement placement = placementOf(id);
    if (placement.maximised) {
        window->showMaximized();
    } else {
        // After adding: the workspace places a new window itself unless it was moved.
        window->move(twips::toPixels(placement.leftTwips), twips::toPixels(placement.topTwips));
        window->show();
    }
    m_area.setActiveSubWindow(window);
}

void QtWindowHost::raise(WindowId id) {
    // Written with this-> because the new local variable already hides the method window() in its
    // own initialiser.
    if (QMdiSubWindow* window = this->window(id)) {
        window->raise();
        m_area.setActiveSubWindow(window);
    }
}

void QtWindowHost::close(WindowId id) {
    // An id with no visible window is ignored, so closing twice in a row does no harm.
    if (QMdiSubWindow* window = this->window(id))
        window->close();
}

} // namespace kvitor
