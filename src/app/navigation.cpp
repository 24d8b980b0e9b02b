/*
 * Holds the menu's contents, the opening places and the closing rules as tables, and carries them
 * out through a WindowHost. A menu item goes to Navigator::choose(), which looks up ruleOf(),
 * closes the listed windows and then shows the target. No window state is kept here: the navigator
 * asks the host what is open before it acts.
 */
#include "app/navigation.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

WindowHost::~WindowHost() = default;

QList<Menu> mainMenu() {
    return {
        {u"mnuPd4"_s,
         u"Форма ПД-4"_s,
         {{u"mnuPd4nal"_s, u"ПД-4сб (налог)"_s, MenuItem::CurrentTaxForm},
          {u"mnuPd4nalSt"_s, u"ПД-4сб (налог) старая"_s, MenuItem::OldTaxForm}}},
        {u"mnuSprav"_s,
         u"Справочники"_s,
         {{u"mnuBank"_s, u"Банки"_s, MenuItem::Banks},
          {u"mnuPP"_s, u"Получатели платежа"_s, MenuItem::Recipients},
          {u"mnuVP"_s, u"Виды платежей"_s, MenuItem::PaymentTypes}}},
        {u"mnuProg"_s, u"?"_s, {{u"mnuOProg"_s, u"О программе"_s, MenuItem::About}}},
    };
}

WindowPlacement placementOf(WindowId id) {
    switch (id) {
    case WindowId::CurrentTaxForm:
    case WindowId::OldTaxForm:
        return {true, 0, 0};
    case WindowId::Banks:
    case WindowId::Recipients:
    case WindowId::PaymentTypes:
        // In twips: at 96 dpi, 15 to a pixel, this is 3 pixels right and 22 down.
        return {false, 45, 330};
    case WindowId::About:
        return {false, 45, 495};
    }
    return {};
}

MenuRule ruleOf(MenuItem item) {
    // Both tax form windows close before a directory window or the About box opens;
    // a tax form window closes only the other one.
    const QList<WindowId> bothTaxForms{WindowId::CurrentTaxForm, WindowId::OldTaxForm};
    switch (item) {
    // Its own window is left off the list, so choosing a form that is already open only raises it
    // and reloads nothing.
    case MenuItem::CurrentTaxForm:
        return {{WindowId::OldTaxForm}, WindowId::CurrentTaxForm};
    case MenuItem::OldTaxForm:
        return {{WindowId::CurrentTaxForm}, WindowId::OldTaxForm};
    case MenuItem::Banks:
        return {bothTaxForms, WindowId::Banks};
    case MenuItem::Recipients:
        return {bothTaxForms, WindowId::Recipients};
    case MenuItem::PaymentTypes:
        return {bothTaxForms, WindowId::PaymentTypes};
    case MenuItem::About:
        return {bothTaxForms, WindowId::About};
    }
    return {{}, WindowId::CurrentTaxForm};
}

void Navigator::start() {
    showWindow(WindowId::CurrentTaxForm);
}

void Navigator::choose(MenuItem item) {
    const MenuRule rule = ruleOf(item);
    // Banks chosen while the current form is open closes that form, skips the old one as not open,
    // then opens the directory; other directory windows stay.
    for (WindowId id : rule.closesFirst)
        closeWindow(id);
    showWindow(rule.shows);
}

void Navigator::closeWindow(WindowId id) {
    if (m_host.isOpen(id))
        m_host.close(id);
}

void Navigator::showWindow(WindowId id) {
    if (m_host.isOpen(id))
        m_host.raise(id);
    else
        m_host.open(id);
}

} // namespace kvitor
