/*
 * Drives a whole MainWindow, loaded from a temporary program directory, by triggering its menu
 * actions and closing its child windows, then checks which windows are open, active, placed and
 * maximised. The state the tests share is the window and its helpers, built afresh by init() and
 * taken down by cleanup(), which also fails a test if any prompt was shown. Tests act through
 * choose() and look through openNames() and child(), which ignore windows already hidden but not
 * yet deleted. Where a test must know that a closed window is really gone, it calls settle()
 * before looking.
 */
#include "app_ui/aboutsettings.h"
#include "app_ui/mainwindow.h"
#include "app_ui/qtwindowhost.h"
#include "scriptedprompter.h"
#include "taxform/paymentform.h"
#include "tempprogramdir.h"
#include "ui/geometry.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// No test here presses a print button.
class UnusedPrintHandler final : public PrintHandler {
public:
    // qFail() marks the running test as failed but, unlike QVERIFY, does not leave the test
    // function, so the test goes on after this call.
    void print(const PrintRequest&) override {
        QTest::qFail("a print operation was started", __FILE__, __LINE__);
    }
};

// Lets the windows closed so far finish their deletion.
void settle() {
    // A null receiver means every object of this thread. The event type has to be named: plain
    // event processing does not carry out a deleteLater() asked for at the same loop level, and
    // other posted events stay queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Turns a designed position into pixels, each coordinate by itself. A twip is 1/1440 of an inch,
// so the pixel result depends on the scale that twips::toPixels() uses, and the tests compare with
// the same conversion instead of fixed pixels.
QPoint twipsPoint(int left, int top) {
    return {twips::toPixels(left), twips::toPixels(top)};
}

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after it. A slot
// whose name ends in _data fills the table for its namesake, and init() and cleanup() then run
// around every row. The helpers stand outside the slots section so that they are not taken for
// tests.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // The child windows that are open, by name, sorted; a closed window that still
    // waits for its deletion does not count.
    QStringList openNames() const {
        QStringList names;
        // QMdiArea keeps its sub-windows as children of its viewport, so the search starts there
        // and goes no deeper.
        const auto children = m_window->workspace()->viewport()->findChildren<QMdiSubWindow*>(
            Qt::FindDirectChildrenOnly);
        for (const QMdiSubWindow* child : children) {
            // isHidden() is true for a window that was itself hidden or closed, not for one that
            // is merely invisible because its parent is. With isVisible() the children would seem
            // closed as soon as the main window was.
            if (!child->isHidden())
                names << child->objectName();
        }
        // The search order follows the children's order under the viewport, so sorting makes the
        // result independent of which window was opened or raised first. Expected lists must be
        // written in the same order: Form1 before Form5.
        names.sort();
        return names;
    }

    // The one open child window of that name; null when none is open.
    QMdiSubWindow* child(const QString& name) const {
        QMdiSubWindow* found = nullptr;
        const auto children = m_window->workspace()->viewport()->findChildren<QMdiSubWindow*>(
            name, Qt::FindDirectChildrenOnly);
        for (QMdiSubWindow* candidate : children) {
            // A closed window and its successor can exist under one name until the deletion is
            // carried out, so hidden ones are passed over before counting.
            if (candidate->isHidden())
                continue;
            // Two open windows of one name are an error in themselves. The null result also stops
            // a caller that checks the pointer with QVERIFY, since qFail() alone would not.
            if (found) {
                QTest::qFail(qPrintable(u"two windows "_s + name + u" are open"_s), __FILE__,
                             __LINE__);
                return nullptr;
            }
            found = candidate;
        }
        return found;
    }

    // Finds a menu action by object name, at any depth, and triggers it as a click would. True
    // means only that the action exists: trigger() on a disabled action does nothing, so callers
    // check the resulting windows themselves.
    bool choose(const QString& actionName) {
        auto* action = m_window->findChild<QAction*>(actionName);
        if (!action) {
            QTest::qFail(qPrintable(u"no action "_s + actionName), __FILE__, __LINE__);
            return false;
        }
        action->trigger();
        return true;
    }

    // Members are destroyed in reverse order of declaration: the window goes before the prompter
    // and the print handler that load() received by reference, and the directory goes last.
    std::unique_ptr<test::TempProgramDir> m_dir;
    std::unique_ptr<test::ScriptedPrompter> m_prompter;
    std::unique_ptr<UnusedPrintHandler> m_printer;
    std::unique_ptr<MainWindow> m_window;

private Q_SLOTS:
    // Runs before every test and every data row, so no row sees windows left by another. Each test
    // therefore starts from the state that start_showsForm5MaximisedAndNothingElse() pins down:
    // Form5 open and maximised.
    void init() {
        m_dir = std::make_unique<test::TempProgramDir>();
        // Every file the windows read at their loading, so that none has a reason to speak.
        m_dir->writeLines(u"bank.pd4"_s, {u"1;Сбербанк;044525225;30101810400000000225"_s});
        m_dir->writeLines(u"polplat.pd4"_s, {u"1;УФК по г. Москве"_s});
        m_dir->writeLines(u"vidplat.pd4"_s, {u"1;Земельный налог"_s});
        m_dir->writeLines(u"platezhi.pd4"_s, {});
        m_prompter = std::make_unique<test::ScriptedPrompter>();
        m_printer = std::make_unique<UnusedPrintHandler>();
        m_window = std::make_unique<MainWindow>(m_dir->dir());
        m_window->load(*m_prompter, *m_printer);
        m_window->show();
        // Showing a window is asynchronous. The tests on geometry and activation need the window
        // to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Also runs when init() or the test itself failed part-way, hence the null checks.
    void cleanup() {
        if (m_prompter)
            QCOMPARE(m_prompter->shown(), QList<test::ScriptedPrompter::Shown>());
        // From here the teardown goes from the user to the used: child windows, main window, the
        // two handlers, and the directory last.
        if (m_window)
            m_window->deleteChildWindows();
        m_window.reset();
        m_printer.reset();
        m_prompter.reset();
        m_dir.reset();
    }

    // Later tests rely on this starting state: a row with no preparing steps still begins with
    // Form5 open.
    void start_showsForm5MaximisedAndNothingElse() {
        QCOMPARE(openNames(), QStringList{u"Form5"_s});
        QMdiSubWindow* form5 = child(u"Form5"_s);
        QVERIFY(form5);
        QCOMPARE(form5->windowTitle(), u"ПД-4сб  (налог) Новая"_s);
        QVERIFY(form5->isMaximized());
        QCOMPARE(m_window->workspace()->activeSubWindow(), form5);
        // Maximised, it fills the workspace.
        QCOMPARE(form5->geometry(), m_window->workspace()->viewport()->rect());
    }

    void mainWindow_designedOuterSize_centredOnScreen() {
        QCOMPARE(m_window->objectName(), u"MDIForm1"_s);
        // frameGeometry() includes the title bar and borders, so the designed size is that of the
        // whole window, not of its client area.
        QCOMPARE(m_window->frameGeometry().size(), twips::size(9555, 7695));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint offset = m_window->frameGeometry().center() - available.center();
        // One pixel of slack covers integer rounding. A frame 638 wide on a screen 1023 wide
        // starts at (1023 - 638) / 2 = 192 and ends at 829, so its centre is 510, while the
        // screen's is 511.
        QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
                 qPrintable(u"off centre by %1, %2"_s.arg(offset.x()).arg(offset.y())));
        QCOMPARE(m_window->centralWidget(), m_window->workspace());
        QCOMPARE(m_window->workspace()->background().color(), applicationWorkspaceColor());
        QCOMPARE(m_window->workspace()->background().style(), Qt::SolidPattern);
    }

    void menuBar_menusAndItemsInOrder() {
        struct Item {
            QString name;
            QString caption;
        };
        struct Expected {
            QString name;
            QString caption;
            QList<Item> items;
        };
        const QList<Expected> expected{
            {u"mnuPd4"_s,
             u"Форма ПД-4"_s,
             {{u"mnuPd4nal"_s, u"ПД-4сб (налог)"_s},
              {u"mnuPd4nalSt"_s, u"ПД-4сб (налог) старая"_s}}},
            {u"mnuSprav"_s,
             u"Справочники"_s,
             {{u"mnuBank"_s, u"Банки"_s},
              {u"mnuPP"_s, u"Получатели платежа"_s},
              {u"mnuVP"_s, u"Виды платежей"_s}}},
            {u"mnuProg"_s, u"?"_s, {{u"mnuOProg"_s, u"О программе"_s}}},
        };

        // The maximised Form5 adds its own buttons to the menu bar, not menus.
        QList<QMenu*> menus;
        for (QAction* action : m_window->menuBar()->actions()) {
            if (action->menu())
                menus << action->menu();
        }
        // The sizes are compared before the loops, here and for each menu's items, because
        // QCOMPARE leaves the function on a mismatch and so keeps the indexes below in range.
        QCOMPARE(menus.size(), expected.size());
        for (qsizetype m = 0; m < menus.size(); ++m) {
            QCOMPARE(menus[m]->objectName(), expected[m].name);
            QCOMPARE(menus[m]->title(), expected[m].caption);
            const QList<QAction*> items = menus[m]->actions();
            QCOMPARE(items.size(), expected[m].items.size());
            for (qsizetype i = 0; i < items.size(); ++i) {
                QCOMPARE(items[i]->objectName(), expected[m].items[i].name);
                QCOMPARE(items[i]->text(), expected[m].items[i].caption);
                QVERIFY(items[i]->shortcut().isEmpty());
                QVERIFY(!items[i]->isCheckable());
                QVERIFY(items[i]->isEnabled());
                QVERIFY(!items[i]->isSeparator());
            }
        }
    }

    // Columns: the items chosen beforehand, the item under test, the sorted names open afterwards,
    // and the window that must be active. The rows fix one rule: the tax forms Form5 and Form4
    // close each other and are closed by any other window's item, while the remaining windows stay
    // open beside whatever comes next.
    void menuItem_closesThenShows_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("openAfter");
        QTest::addColumn<QString>("shown");

        QTest::newRow("ПД-4сб while Form5 is open")
            << QStringList{} << u"mnuPd4nal"_s << QStringList{u"Form5"_s} << u"Form5"_s;
        QTest::newRow("старая closes Form5")
            << QStringList{} << u"mnuPd4nalSt"_s << QStringList{u"Form4"_s} << u"Form4"_s;
        QTest::newRow("ПД-4сб closes Form4") << QStringList{u"mnuPd4nalSt"_s} << u"mnuPd4nal"_s
                                             << QStringList{u"Form5"_s} << u"Form5"_s;
        QTest::newRow("Банки closes Form5")
            << QStringList{} << u"mnuBank"_s << QStringList{u"Form1"_s} << u"Form1"_s;
        QTest::newRow("Банки closes Form4") << QStringList{u"mnuPd4nalSt"_s} << u"mnuBank"_s
                                            << QStringList{u"Form1"_s} << u"Form1"_s;
        QTest::newRow("Получатели платежа closes Form5")
            << QStringList{} << u"mnuPP"_s << QStringList{u"Form2"_s} << u"Form2"_s;
        QTest::newRow("Виды платежей closes Form4")
            << QStringList{u"mnuPd4nalSt"_s} << u"mnuVP"_s << QStringList{u"Form3"_s} << u"Form3"_s;
        QTest::newRow("О программе closes Form5")
            << QStringList{} << u"mnuOProg"_s << QStringList{u"Form7"_s} << u"Form7"_s;
        QTest::newRow("О программе closes Form4") << QStringList{u"mnuPd4nalSt"_s} << u"mnuOProg"_s
                                                  << QStringList{u"Form7"_s} << u"Form7"_s;
        QTest::newRow("ПД-4сб beside Банки leaves it open")
            << QStringList{u"mnuBank"_s} << u"mnuPd4nal"_s << QStringList{u"Form1"_s, u"Form5"_s}
            << u"Form5"_s;
        // The first step closes the initial Form5, and the next three add Form2, Form3 and Form7
        // beside Form1. Form4 then joins them and closes nothing.
        QTest::newRow("старая beside every other window")
            << QStringList{u"mnuBank"_s, u"mnuPP"_s, u"mnuVP"_s, u"mnuOProg"_s} << u"mnuPd4nalSt"_s
            << QStringList{u"Form1"_s, u"Form2"_s, u"Form3"_s, u"Form4"_s, u"Form7"_s}
            << u"Form4"_s;
        QTest::newRow("directory windows stay beside each other")
            << QStringList{u"mnuBank"_s, u"mnuOProg"_s} << u"mnuVP"_s
            << QStringList{u"Form1"_s, u"Form3"_s, u"Form7"_s} << u"Form3"_s;
        // Traced: Банки replaces Form5 with Form1, ПД-4сб adds Form5 beside it, and Банки again
        // finds Form1 already open. Choosing an open window must still close the tax form.
        QTest::newRow("Банки beside Form5 closes it")
            << QStringList{u"mnuBank"_s, u"mnuPd4nal"_s} << u"mnuBank"_s << QStringList{u"Form1"_s}
            << u"Form1"_s;
    }

    void menuItem_closesThenShows() {
        QFETCH(QStringList, before);
        QFETCH(QString, item);
        QFETCH(QStringList, openAfter);
        QFETCH(QString, shown);

        for (const QString& step : before)
            QVERIFY(choose(step));
        QVERIFY(choose(item));
        // Compared before and after the deletions: the closed windows must disappear at once, and
        // carrying out their deletion must not change what is open.
        QCOMPARE(openNames(), openAfter);
        settle();
        QCOMPARE(openNames(), openAfter);

        QMdiSubWindow* window = child(shown);
        QVERIFY(window);
        QCOMPARE(m_window->workspace()->activeSubWindow(), window);
        for (const QString& name : openAfter) {
            QMdiSubWindow* open = child(name);
            QVERIFY(open);
            const bool taxForm = name == u"Form5"_s || name == u"Form4"_s;
            // By default QMdiArea maximises the next window it activates when the active one was
            // maximised. This would catch a fixed window that took over the state of a tax form.
            QCOMPARE(open->isMaximized(), taxForm);
            if (!taxForm) {
                // At their designed place, and fixed: no minimise, no maximise button.
                const QPoint designed =
                    name == u"Form7"_s ? twipsPoint(45, 495) : twipsPoint(45, 330);
                QCOMPARE(open->pos(), designed);
                QVERIFY(!(open->windowFlags() & Qt::WindowMaximizeButtonHint));
                QVERIFY(!(open->windowFlags() & Qt::WindowMinimizeButtonHint));
            }
        }
    }

    // The tax forms have no window to cover them, since choosing any other item would close them.
    // Their rows check that choosing the item of the form already in front neither replaces nor
    // empties it.
    void alreadyOpenWindow_isOnlyBroughtToTheFront_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("other"); // a window opened on top of it meanwhile

        QTest::newRow("Form5") << u"mnuPd4nal"_s << u"Form5"_s << QString();
        QTest::newRow("Form4") << u"mnuPd4nalSt"_s << u"Form4"_s << QString();
        QTest::newRow("Form1") << u"mnuBank"_s << u"Form1"_s << u"mnuPP"_s;
        QTest::newRow("Form2") << u"mnuPP"_s << u"Form2"_s << u"mnuVP"_s;
        QTest::newRow("Form3") << u"mnuVP"_s << u"Form3"_s << u"mnuOProg"_s;
        QTest::newRow("Form7") << u"mnuOProg"_s << u"Form7"_s << u"mnuBank"_s;
    }

    void alreadyOpenWindow_isOnlyBroughtToTheFront() {
        QFETCH(QString, item);
        QFETCH(QString, name);
        QFETCH(QString, other);

        QVERIFY(choose(item));
        // A QPointer turns null when its window is deleted, so after settle() it tells a window
        // kept from one closed and made again under the same name.
        const QPointer<QMdiSubWindow> first = child(name);
        QVERIFY(first);
        // What the user typed into the window.
        auto* typed = new QLineEdit(first->widget());
        // The box is the test's own and belongs to the window's widget, so its text can survive
        // only if that very widget is kept.
        QTest::keyClicks(typed, u"7701234567"_s);
        const QPoint place = first->pos();
        if (!other.isEmpty()) {
            QVERIFY(choose(other));
            // Makes sure the window under test has really lost the front; otherwise the check on
            // activation below would prove nothing.
            QVERIFY(m_window->workspace()->activeSubWindow() != first);
        }

        QVERIFY(choose(item));
        settle();
        QVERIFY(first);
        QCOMPARE(child(name), first.data());
        QCOMPARE(m_window->workspace()->activeSubWindow(), first.data());
        QCOMPARE(typed->text(), u"7701234567"_s);
        QCOMPARE(first->pos(), place);
    }

    void closedTaxForm_opensAgainEmpty() {
        QPointer<QMdiSubWindow> form5 = child(u"Form5"_s);
        QVERIFY(form5);
        // A marker planted in the old form, which owns it. The test thus does not depend on which
        // fields the form has.
        new QLineEdit(u"Иванов"_s, form5->widget());

        QVERIFY(choose(u"mnuBank"_s));
        settle();
        // The closed form is deleted, not just hidden, so the next opening cannot bring the old
        // one back.
        QVERIFY(!form5);

        QVERIFY(choose(u"mnuPd4nal"_s));
        QMdiSubWindow* reopened = child(u"Form5"_s);
        QVERIFY(reopened);
        QVERIFY(reopened->isMaximized());
        // Loaded afresh: nothing of what was typed before.
        for (const QLineEdit* box : reopened->findChildren<QLineEdit*>())
            QVERIFY(box->text() != u"Иванов"_s);
        QCOMPARE(openNames(), (QStringList{u"Form1"_s, u"Form5"_s}));
    }

    // The user's own closing hides a window at once and deletes it a moment later; the
    // menu opens a new one even before the old one is gone.
    void windowClosedByTheUser_opensAnew_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("name");
        QTest::newRow("Form5") << u"mnuPd4nal"_s << u"Form5"_s;
        QTest::newRow("Form1") << u"mnuBank"_s << u"Form1"_s;
        QTest::newRow("Form7") << u"mnuOProg"_s << u"Form7"_s;
    }

    void windowClosedByTheUser_opensAnew() {
        QFETCH(QString, item);
        QFETCH(QString, name);

        QVERIFY(choose(item));
        QMdiSubWindow* window = child(name);
        QVERIFY(window);
        QVERIFY(window->close());
        // The host must count the window as closed straight after close(), without waiting for its
        // deletion. The last branch serves Form7, the one name left in the table.
        QVERIFY(!m_window->host()->isOpen(name == u"Form5"_s   ? WindowId::CurrentTaxForm
                                          : name == u"Form1"_s ? WindowId::Banks
                                                               : WindowId::About));

        QVERIFY(choose(item));
        QMdiSubWindow* reopened = child(name);
        QVERIFY(reopened);
        // There was no settle() since the close, so the old window still exists, hidden, and its
        // address cannot have been reused. Different pointers therefore mean different windows.
        QVERIFY(reopened != window);
        QCOMPARE(m_window->workspace()->activeSubWindow(), reopened);
    }

    // When the active sub-window closes, QMdiArea activates another, which could inherit the
    // maximised state. Form1 must instead keep its designed place and size.
    void fixedWindow_staysInPlace_whenAMaximisedTaxFormCloses() {
        QVERIFY(choose(u"mnuBank"_s));
        QVERIFY(choose(u"mnuPd4nal"_s));
        QMdiSubWindow* form5 = child(u"Form5"_s);
        QVERIFY(form5 && form5->isMaximized());
        QVERIFY(form5->close());
        settle();

        QMdiSubWindow* form1 = child(u"Form1"_s);
        QVERIFY(form1);
        QVERIFY(!form1->isMaximized());
        QCOMPARE(form1->pos(), twipsPoint(45, 330));
        QCOMPARE(form1->widget()->size(), twips::size(5040, 4485));
        // While a maximised child is open, Qt may add its title to the main window's. With Form5
        // closed the plain title must be back.
        QCOMPARE(m_window->windowTitle(), u"Квитор"_s);
    }

    void closingTheMainWindow_closesEveryChildWithoutAsking() {
        QVERIFY(choose(u"mnuBank"_s));
        QVERIFY(choose(u"mnuOProg"_s));
        // Chosen last on purpose: either of the two items above would close Form5 again.
        QVERIFY(choose(u"mnuPd4nal"_s));
        QCOMPARE(openNames(), (QStringList{u"Form1"_s, u"Form5"_s, u"Form7"_s}));

        QVERIFY(m_window->close());
        QVERIFY(!m_window->isVisible());
        // The children are invisible anyway once the main window is. An empty list shows more:
        // each was closed itself, because openNames() goes by isHidden().
        QCOMPARE(openNames(), QStringList());
        // cleanup() checks that nothing was asked.
    }

    void aboutBox_asDesigned() {
        QVERIFY(choose(u"mnuOProg"_s));
        QMdiSubWindow* form7 = child(u"Form7"_s);
        QVERIFY(form7);
        QCOMPARE(form7->windowTitle(), u"О программе ..."_s);
        QCOMPARE(form7->widget()->size(), twips::size(5640, 3465));
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(form7->minimumSize(), form7->maximumSize());
        QCOMPARE(m_window->windowTitle(), u"Квитор"_s);

        auto* frame = form7->findChild<QGroupBox*>(u"Frame1"_s);
        QVERIFY(frame);
        QVERIFY(frame->title().isEmpty());
        QVERIFY(form7->widget()->rect().contains(frame->geometry()));

        struct Line {
            QString name;
            QString text;
        };
        const QList<Line> lines{
            {u"Label1"_s, u"КВИТОР"_s},
            {u"Label2"_s, u"Версия от 07.08.2007 г."_s},
            {u"Label3"_s, u"Ваши пожелания предложения и отзывы "_s + feedbackAddress.toString()},
        };
        // Carries the lower edge of the last checked element down the frame, so that each label
        // must start at or below it.
        int previousBottom = 0;
        for (const Line& line : lines) {
            auto* label = frame->findChild<QLabel*>(line.name);
            QVERIFY2(label, qPrintable(line.name));
            QCOMPARE(label->text(), line.text);
            QVERIFY(label->alignment() & Qt::AlignHCenter);
            // Centred across the frame, inside it, under the line before.
            QVERIFY(qAbs(label->geometry().center().x() - frame->rect().center().x()) <= 1);
            // A label's geometry() is in the coordinates of its parent, so it is compared with the
            // frame's rect(), which starts at 0,0, and not with the frame's geometry().
            QVERIFY(frame->rect().contains(label->geometry()));
            QVERIFY(label->geometry().top() >= previousBottom);
            previousBottom = label->geometry().bottom();
            // The whole text shows.
            QVERIFY(label->heightForWidth(label->width()) <= label->height());
            // The rule is checked in the middle of the loop, while previousBottom still holds the
            // lower edge of the version line.
            if (line.name == u"Label2"_s) {
                // The rule lies between the version line and the feedback line.
                auto* rule = frame->findChild<QFrame*>(u"Line1"_s);
                QVERIFY(rule);
                QCOMPARE(rule->frameShape(), QFrame::HLine);
                QVERIFY(rule->geometry().top() > previousBottom);
                // Multiplying before dividing keeps the integer result close: a frame 355 wide
                // asks for 3195 / 10 = 319 pixels.
                QVERIFY(rule->width() >= frame->width() * 9 / 10);
                QVERIFY(qAbs(rule->geometry().center().x() - frame->rect().center().x()) <= 1);
                // The feedback line is now measured against the rule, not against the version
                // line.
                previousBottom = rule->geometry().bottom();
            }
        }

        const QFont nameFont = frame->findChild<QLabel*>(u"Label1"_s)->font();
        // family() returns the family asked for, not the one the system substituted, so this holds
        // on machines without that font.
        QCOMPARE(nameFont.family(), u"MS Sans Serif"_s);
        QVERIFY(nameFont.bold());
        // pointSizeF() is needed because pointSize() is an integer and would lose the half point.
        QCOMPARE(nameFont.pointSizeF(), 13.5);

        auto* ok = form7->findChild<QPushButton*>(u"Command1"_s);
        QVERIFY(ok);
        QCOMPARE(ok->text(), u"\u041E\u041A"_s); // Cyrillic О and К
        QVERIFY(ok->geometry().top() > frame->geometry().bottom());
        QVERIFY(form7->widget()->rect().contains(ok->geometry()));
        QCOMPARE(form7->widget()->findChildren<QPushButton*>().size(), 1);
    }

    void aboutBox_okAndEscClose_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("ОК") << false;
        QTest::newRow("Esc") << true;
    }

    void aboutBox_okAndEscClose() {
        QFETCH(bool, escape);

        // Form1 is opened as a bystander, so that the checks at the end show that closing the box
        // leaves other windows alone.
        QVERIFY(choose(u"mnuBank"_s));
        QVERIFY(choose(u"mnuOProg"_s));
        QPointer<QMdiSubWindow> form7 = child(u"Form7"_s);
        QVERIFY(form7);
        auto* ok = form7->findChild<QPushButton*>(u"Command1"_s);
        QVERIFY(ok);
        if (escape) {
            // The application has a focus widget only while one of its windows is active, and the
            // key below is sent to that widget. Without the wait focusWidget() could be null.
            QApplication::setActiveWindow(m_window.get());
            QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
            ok->setFocus();
            // The key goes to the focused button, as a real press would, so the test covers Esc
            // with the focus on a child rather than on the box itself.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        // The box must be out of sight at once, before settle() carries out its deletion.
        QCOMPARE(openNames(), QStringList{u"Form1"_s});
        settle();
        QVERIFY(!form7);
        QVERIFY(child(u"Form1"_s));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
