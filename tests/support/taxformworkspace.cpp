/*
 * Opens tax form windows in an MDI area and plays the user on them with key and mouse events.
 * open() passes on the prompter, print handler and progress source as set at that moment, so
 * directories, prompter and printing must be set up before it. press(), list() and clickRow() look
 * their controls up in the window opened last, so they come after it.
 */
#include "taxformworkspace.h"

#include "printing/printoperations.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace kvitor::test {

using namespace Qt::Literals::StringLiterals;

void typeKeys(QWidget* widget, const QString& text) {
    // The event names no key, only its text, so the widget must take the character from the text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

TaxFormWorkspace::TaxFormWorkspace(QSize size) {
    area.resize(size);
}

TaxFormWorkspace::~TaxFormWorkspace() {
    // A window may still point to a kept handler, so windows are deleted first.
    qDeleteAll(area.subWindowList());
    while (!m_kept.empty())
        m_kept.pop_back();
}

void TaxFormWorkspace::writeDirectories(const DirectoryLines& lines) const {
    dir.writeLines(u"polplat.pd4"_s, lines.recipients);
    dir.writeLines(u"bank.pd4"_s, lines.banks);
    dir.writeLines(u"vidplat.pd4"_s, lines.paymentTypes);
}

void TaxFormWorkspace::printThroughOffice() {
    m_handler = &keep<OfficePrintHandler>(office, prompter, dir.dir());
    m_progress = nullptr;
}

void TaxFormWorkspace::setPrinting(PrintHandler& handler, PrintProgressSource* progress) {
    m_handler = &handler;
    m_progress = progress;
}

QMdiSubWindow* TaxFormWorkspace::open(TaxFormVariant variant) {
    window =
        show(createTaxFormWindow(variant, dir.dir(), *m_windowPrompter, *m_handler, m_progress));
    return window;
}

QMdiSubWindow* TaxFormWorkspace::show(QMdiSubWindow* subWindow) {
    area.addSubWindow(subWindow);
    area.show();
    subWindow->show();
    return subWindow;
}

void TaxFormWorkspace::press(const QString& button) const {
    QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
}

QListView* TaxFormWorkspace::list() const {
    return find<QListView>(u"List1"_s);
}

void TaxFormWorkspace::clickRow(int row, Qt::KeyboardModifiers modifiers) const {
    QListView* rows = list();
    // visualRect() answers in viewport coordinates, so the click goes to the viewport, not the
    // list.
    const QRect item = rows->visualRect(rows->model()->index(row, 0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, modifiers, item.center());
}

} // namespace kvitor::test
