#include "app/navigation.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

WindowHost::~WindowHost() = default;

QList<Menu> mainMenu() {
    return {
        {u"mnuPd4"_s,
         u"Форма ПД-4"_s,
         {{u"mnuPd4nal"_s, u"ПД-4сб (налог)"_s, MenuItem::Pd4nal},
          {u"mnuPd4nalSt"_s, u"ПД-4сб (налог) старая"_s, MenuItem::Pd4nalSt}}},
        {u"mnuSprav"_s,
         u"Справочники"_s,
         {{u"mnuBank"_s, u"Банки"_s, MenuItem::Bank},
          {u"mnuPP"_s, u"Получатели платежа"_s, MenuItem::PP},
          {u"mnuVP"_s, u"Виды платежей"_s, MenuItem::VP}}},
        {u"mnuProg"_s, u"?"_s, {{u"mnuOProg"_s, u"О программе"_s, MenuItem::OProg}}},
    };
}

WindowPlacement placementOf(WindowId id) {
    switch (id) {
    case WindowId::Form5:
    case WindowId::Form4:
        return {true, 0, 0};
    case WindowId::Form1:
    case WindowId::Form2:
    case WindowId::Form3:
        return {false, 45, 330};
    case WindowId::Form7:
        return {false, 45, 495};
    }
    return {};
}

MenuRule ruleOf(MenuItem item) {
    // Both tax form windows close before a directory window or the About box opens;
    // a tax form window closes only the other one.
    const QList<WindowId> bothTaxForms{WindowId::Form5, WindowId::Form4};
    switch (item) {
    case MenuItem::Pd4nal:
        return {{WindowId::Form4}, WindowId::Form5};
    case MenuItem::Pd4nalSt:
        return {{WindowId::Form5}, WindowId::Form4};
    case MenuItem::Bank:
        return {bothTaxForms, WindowId::Form1};
    case MenuItem::PP:
        return {bothTaxForms, WindowId::Form2};
    case MenuItem::VP:
        return {bothTaxForms, WindowId::Form3};
    case MenuItem::OProg:
        return {bothTaxForms, WindowId::Form7};
    }
    return {{}, WindowId::Form5};
}

void Navigator::start() {
    showWindow(WindowId::Form5);
}

void Navigator::choose(MenuItem item) {
    const MenuRule rule = ruleOf(item);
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
