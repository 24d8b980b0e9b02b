#pragma once

#include <QList>
#include <QString>

// The main window's navigation: which child windows a menu item closes, in which
// order, and which window it then shows. Plain logic on a WindowHost, so that the
// rule is the same for the real workspace and for a test's fake.
namespace kvitor {

// The six child windows of the main window, with their object names.
enum class WindowId {
    CurrentTaxForm, // Form5, the tax form in its current layout
    OldTaxForm,     // Form4, the tax form in its older layout
    Banks,          // Form1
    Recipients,     // Form2, payment recipients
    PaymentTypes,   // Form3, kinds of payment
    About,          // Form7, the About box
};

// The items of the main window's menu bar.
enum class MenuItem {
    CurrentTaxForm, // mnuPd4nal "ПД-4сб (налог)"
    OldTaxForm,     // mnuPd4nalSt "ПД-4сб (налог) старая"
    Banks,          // mnuBank "Банки"
    Recipients,     // mnuPP "Получатели платежа"
    PaymentTypes,   // mnuVP "Виды платежей"
    About,          // mnuOProg "О программе"
};

// One item of a menu: its object name, its caption and what it stands for.
struct MenuEntry {
    QString name;
    QString caption;
    MenuItem item;
};

// One menu of the menu bar with its items in order.
struct Menu {
    QString name;
    QString caption;
    QList<MenuEntry> entries;
};

// The main window's menu bar, menus and items in their order. No item has a
// shortcut, a check mark or a disabled state.
QList<Menu> mainMenu();

// Where a window stands when it opens: maximised in the workspace, or with its top
// left corner at a point in twips from the top left of the workspace.
struct WindowPlacement {
    bool maximised = false;
    int leftTwips = 0;
    int topTwips = 0;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

WindowPlacement placementOf(WindowId id);

// What the menu item does: close these windows, in this order, then show that one.
struct MenuRule {
    QList<WindowId> closesFirst;
    WindowId shows;
};

MenuRule ruleOf(MenuItem item);

// The workspace in which the child windows live.
class WindowHost {
public:
    virtual ~WindowHost();

    virtual bool isOpen(WindowId id) const = 0;
    // Creates the window, which runs its loading, and shows it at its placement.
    // Called only for a window that is not open.
    virtual void open(WindowId id) = 0;
    // Brings an open window to the front; nothing is reloaded.
    virtual void raise(WindowId id) = 0;
    // Ends an open window without asking anything. Called only for an open window.
    virtual void close(WindowId id) = 0;
};

// Carries out the main window's start and its menu items on a host.
class Navigator {
public:
    explicit Navigator(WindowHost& host)
        : m_host(host) {}

    // The main window's loading: shows the current tax form, Form5.
    void start();
    // A menu item's click: closes its windows in order, then shows its own.
    void choose(MenuItem item);

    // Closing a window that is not open does nothing.
    void closeWindow(WindowId id);
    // Opens a window that is not open; only brings an open one to the front.
    void showWindow(WindowId id);

private:
    WindowHost& m_host;
};

} // namespace kvitor
