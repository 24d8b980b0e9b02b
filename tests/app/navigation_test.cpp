/*
 * Checks the rules by which a menu choice closes, opens or raises windows, without creating any
 * real window. A Navigator works on a FakeHost, which keeps the set of open windows and a list of
 * the calls made; the tests compare both with what is expected. Table cases fix the exact order of
 * calls for single choices, and a recursive walk tries every short sequence of menu choices and
 * closings by the user. The only state carried from one step to the next is in the host, because a
 * new Navigator is made for each call.
 */
#include "app/navigation.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Uses the case's own name as the test's suffix. GoogleTest accepts only letters, digits and
// underscores there and needs each name to be unique within the suite.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// windowName() pairs this order with its own list by position, so the two must be changed
// together. The walk at the end also takes the windows that the user can close from here.
constexpr WindowId allWindows[] = {WindowId::CurrentTaxForm, WindowId::OldTaxForm,
                                   WindowId::Banks,          WindowId::Recipients,
                                   WindowId::PaymentTypes,   WindowId::About};
constexpr MenuItem allItems[] = {MenuItem::CurrentTaxForm, MenuItem::OldTaxForm,   MenuItem::Banks,
                                 MenuItem::Recipients,     MenuItem::PaymentTypes, MenuItem::About};

bool isTaxForm(WindowId id) {
    return id == WindowId::CurrentTaxForm || id == WindowId::OldTaxForm;
}

// How the calls and failures name a window.
QString windowName(WindowId id) {
    // Entry i names the window at position i of allWindows: WindowId::Banks is third there and
    // therefore gives Form1. The loop runs to the length of allWindows, so this list must be at
    // least as long.
    static const QString names[] = {u"Form5"_s, u"Form4"_s, u"Form1"_s,
                                    u"Form2"_s, u"Form3"_s, u"Form7"_s};
    for (std::size_t i = 0; i < std::size(allWindows); ++i) {
        if (allWindows[i] == id)
            return names[i];
    }
    // Reached only by an identifier that is not in allWindows; the text then shows up in the
    // recorded call or failure message.
    return u"?"_s;
}

// Keeps the set of open windows and writes down every call, as "open Form5". A call
// that the host's contract does not allow (opening an open window, closing or raising
// one that is not open) fails the test.
class FakeHost final : public WindowHost {
public:
    // The starting windows are put in directly and leave no entry in the list of calls. The class
    // can be copied, and the walk relies on that to branch from one state into many.
    explicit FakeHost(QSet<WindowId> open = {})
        : m_open(std::move(open)) {}

    bool isOpen(WindowId id) const override { return m_open.contains(id); }
    void open(WindowId id) override {
        // EXPECT does not leave the function, so after a breach the call is still recorded and the
        // test can also show the whole sequence.
        EXPECT_FALSE(isOpen(id)) << "opened again: " << qPrintable(windowName(id));
        m_calls << u"open "_s + windowName(id);
        m_open.insert(id);
    }
    void raise(WindowId id) override {
        EXPECT_TRUE(isOpen(id)) << "raised while closed: " << qPrintable(windowName(id));
        // Raising is only recorded, as the host keeps no stacking order.
        m_calls << u"raise "_s + windowName(id);
    }
    void close(WindowId id) override {
        EXPECT_TRUE(isOpen(id)) << "closed while closed: " << qPrintable(windowName(id));
        m_calls << u"close "_s + windowName(id);
        // The window leaves the set at once, so a later isOpen() within the same choice already
        // sees it as closed.
        m_open.remove(id);
    }

    // The user's own closing of a window (its close box or its "Отмена").
    void userCloses(WindowId id) { m_open.remove(id); }

    const QSet<WindowId>& openWindows() const { return m_open; }
    const QStringList& calls() const { return m_calls; }
    // Clears only the record; the open windows stay, so the next step can be judged by its own
    // calls.
    void clearCalls() { m_calls.clear(); }

private:
    QSet<WindowId> m_open;
    QStringList m_calls;
};

// One row of the table. The calls are compared in order, whereas the two sets have none, so the
// order in which a row lists its windows means nothing.
struct MenuCase {
    const char* name;
    QSet<WindowId> openBefore;
    MenuItem item;
    QStringList calls;
    QSet<WindowId> openAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MenuCase. Failures then print the name of the case instead of its raw bytes.
void PrintTo(const MenuCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuItemTest : public testing::TestWithParam<MenuCase> {};

// Both comparisons are needed: the calls show the order and any superfluous step, the set shows
// what is left open, including windows that no call mentions.
TEST_P(MenuItemTest, closesItsWindowsInOrderThenShowsItsOwn) {
    const MenuCase& c = GetParam();
    FakeHost host(c.openBefore);
    Navigator(host).choose(c.item);
    EXPECT_EQ(host.calls(), c.calls);
    EXPECT_EQ(host.openWindows(), c.openAfter);
}

using W = WindowId;

// With both tax forms open, the choice of Banks must give "close Form5", "close Form4", "open
// Form1" and leave Banks alone. The row for Recipients lists the two tax forms the other way round
// and expects the same order of closing, so that order comes from the rule and not from the host.
INSTANTIATE_TEST_SUITE_P(
    Navigation, MenuItemTest,
    testing::Values(MenuCase{"currentTaxForm_nothingOpen_opensForm5",
                             {},
                             MenuItem::CurrentTaxForm,
                             {u"open Form5"_s},
                             {W::CurrentTaxForm}},
                    MenuCase{"currentTaxForm_form5Open_onlyRaisesIt",
                             {W::CurrentTaxForm},
                             MenuItem::CurrentTaxForm,
                             {u"raise Form5"_s},
                             {W::CurrentTaxForm}},
                    MenuCase{"currentTaxForm_form4Open_closesItFirst",
                             {W::OldTaxForm},
                             MenuItem::CurrentTaxForm,
                             {u"close Form4"_s, u"open Form5"_s},
                             {W::CurrentTaxForm}},
                    MenuCase{
                        "currentTaxForm_besideEveryOtherWindow_closesNone",
                        {W::Banks, W::Recipients, W::PaymentTypes, W::About},
                        MenuItem::CurrentTaxForm,
                        {u"open Form5"_s},
                        {W::Banks, W::Recipients, W::PaymentTypes, W::About, W::CurrentTaxForm}},
                    MenuCase{"oldTaxForm_nothingOpen_opensForm4",
                             {},
                             MenuItem::OldTaxForm,
                             {u"open Form4"_s},
                             {W::OldTaxForm}},
                    MenuCase{"oldTaxForm_form5Open_closesItFirst",
                             {W::CurrentTaxForm, W::Banks},
                             MenuItem::OldTaxForm,
                             {u"close Form5"_s, u"open Form4"_s},
                             {W::Banks, W::OldTaxForm}},
                    MenuCase{"oldTaxForm_form4Open_onlyRaisesIt",
                             {W::OldTaxForm, W::About},
                             MenuItem::OldTaxForm,
                             {u"raise Form4"_s},
                             {W::OldTaxForm, W::About}},
                    MenuCase{"banks_form5Open_closesIt",
                             {W::CurrentTaxForm},
                             MenuItem::Banks,
                             {u"close Form5"_s, u"open Form1"_s},
                             {W::Banks}},
                    MenuCase{"banks_form4Open_closesIt",
                             {W::OldTaxForm},
                             MenuItem::Banks,
                             {u"close Form4"_s, u"open Form1"_s},
                             {W::Banks}},
                    MenuCase{"banks_bothTaxFormsOpen_closesForm5ThenForm4",
                             {W::CurrentTaxForm, W::OldTaxForm},
                             MenuItem::Banks,
                             {u"close Form5"_s, u"close Form4"_s, u"open Form1"_s},
                             {W::Banks}},
                    MenuCase{"banks_alreadyOpen_onlyRaisesIt",
                             {W::Banks, W::Recipients},
                             MenuItem::Banks,
                             {u"raise Form1"_s},
                             {W::Banks, W::Recipients}},
                    MenuCase{"banks_alreadyOpenBesideForm5_closesForm5AndRaises",
                             {W::Banks, W::CurrentTaxForm},
                             MenuItem::Banks,
                             {u"close Form5"_s, u"raise Form1"_s},
                             {W::Banks}},
                    MenuCase{"recipients_opensForm2BesideOtherDirectories",
                             {W::Banks, W::PaymentTypes, W::CurrentTaxForm},
                             MenuItem::Recipients,
                             {u"close Form5"_s, u"open Form2"_s},
                             {W::Banks, W::Recipients, W::PaymentTypes}},
                    MenuCase{"recipients_bothTaxFormsOpen_closesForm5ThenForm4",
                             {W::OldTaxForm, W::CurrentTaxForm},
                             MenuItem::Recipients,
                             {u"close Form5"_s, u"close Form4"_s, u"open Form2"_s},
                             {W::Recipients}},
                    MenuCase{"paymentTypes_form4Open_closesIt",
                             {W::OldTaxForm, W::Recipients},
                             MenuItem::PaymentTypes,
                             {u"close Form4"_s, u"open Form3"_s},
                             {W::Recipients, W::PaymentTypes}},
                    MenuCase{"paymentTypes_bothTaxFormsOpen_closesForm5ThenForm4",
                             {W::CurrentTaxForm, W::OldTaxForm},
                             MenuItem::PaymentTypes,
                             {u"close Form5"_s, u"close Form4"_s, u"open Form3"_s},
                             {W::PaymentTypes}},
                    MenuCase{"about_form5Open_closesIt",
                             {W::CurrentTaxForm},
                             MenuItem::About,
                             {u"close Form5"_s, u"open Form7"_s},
                             {W::About}},
                    MenuCase{"about_bothTaxFormsOpen_closesForm5ThenForm4",
                             {W::CurrentTaxForm, W::OldTaxForm},
                             MenuItem::About,
                             {u"close Form5"_s, u"close Form4"_s, u"open Form7"_s},
                             {W::About}},
                    MenuCase{"about_alreadyOpen_onlyRaisesIt",
                             {W::About, W::PaymentTypes},
                             MenuItem::About,
                             {u"raise Form7"_s},
                             {W::About, W::PaymentTypes}}),
    caseName<MenuCase>);

// Comparing the whole list also rules out any further call, such as a needless raise after the
// opening.
TEST(Navigation, start_opensForm5Only) {
    FakeHost host;
    Navigator(host).start();
    EXPECT_EQ(host.calls(), QStringList{u"open Form5"_s});
}

// Each window is removed from the host first, so it is closed whether it started open, as Banks
// and About did, or not. userCloses() records nothing, so any entry in the list comes from
// closeWindow(), which must ask whether the window is open before it closes it.
TEST(Navigation, closingAWindowThatIsNotOpen_doesNothing) {
    for (WindowId id : allWindows) {
        FakeHost host({W::Banks, W::About});
        host.userCloses(id);
        Navigator(host).closeWindow(id);
        EXPECT_TRUE(host.calls().isEmpty()) << qPrintable(windowName(id));
    }
}

TEST(Navigation, placements_taxFormsMaximised_othersAtTheirDesignedPlace) {
    // A maximised window has no place of its own, and its two coordinates are expected to be zero.
    EXPECT_EQ(placementOf(W::CurrentTaxForm), (WindowPlacement{true, 0, 0}));
    EXPECT_EQ(placementOf(W::OldTaxForm), (WindowPlacement{true, 0, 0}));
    for (WindowId id : {W::Banks, W::Recipients, W::PaymentTypes})
        EXPECT_EQ(placementOf(id), (WindowPlacement{false, 45, 330})) << qPrintable(windowName(id));
    EXPECT_EQ(placementOf(W::About), (WindowPlacement{false, 45, 495}));
}

// Every sequence of four steps, each a menu item or the user closing one window,
// starting from the program's start, keeps the rules that the windows' data rely on.
TEST(Navigation, everySequenceOfSteps_keepsTheInvariants) {
    // "menu" decides which field counts: "item" for a menu choice, "closed" for a closing by the
    // user. The other field holds a mere filler.
    struct Step {
        bool menu;
        MenuItem item;
        WindowId closed;
    };
    QList<Step> steps;
    for (MenuItem item : allItems)
        steps.append({true, item, W::CurrentTaxForm});
    for (WindowId id : allWindows)
        steps.append({false, MenuItem::CurrentTaxForm, id});

    // Six items and six windows make 12 steps, so four levels give 12 * 12 * 12 * 12 = 20736 full
    // sequences, and 22620 steps in all with the shorter ones on the way. Each further level
    // multiplies the work by twelve.
    constexpr int depth = 4;
    // A lambda cannot call itself by name, so it is kept in a std::function that it captures by
    // reference. "path" collects the steps taken, so that a failure message tells the whole
    // sequence that led to it.
    std::function<void(FakeHost&, int, QString)> walk = [&](FakeHost& before, int level,
                                                            QString path) {
        if (level == depth)
            return;
        for (const Step& step : steps) {
            // Each branch works on its own copy, so the steps tried next start again from the same
            // state.
            FakeHost host = before;
            host.clearCalls();
            QString here = path;
            if (step.menu) {
                const WindowId shown = ruleOf(step.item).shows;
                // Has to be read before the choice, which leaves the window open in either case.
                const bool wasOpen = host.isOpen(shown);
                const QSet<WindowId> othersBefore = [&] {
                    QSet<WindowId> s = host.openWindows();
                    s.remove(shown);
                    return s;
                }();
                Navigator(host).choose(step.item);
                here += u" choose "_s + windowName(shown);
                const std::string where = here.toStdString();

                ASSERT_TRUE(host.isOpen(shown)) << where;
                // This and the next check together demand exactly one kind of call: "open" if the
                // window was closed, "raise" if it was open.
                EXPECT_EQ(host.calls().contains(u"open "_s + windowName(shown)), !wasOpen) << where;
                EXPECT_EQ(host.calls().contains(u"raise "_s + windowName(shown)), wasOpen) << where;
                if (isTaxForm(shown)) {
                    // Only the other tax form window goes.
                    QSet<WindowId> expected = othersBefore;
                    // Both tax forms are removed without asking which one is shown, as the shown
                    // one is already missing from othersBefore. From Form4 and Form1, the choice
                    // of Form5 must leave just Form1 beside it.
                    expected.remove(W::CurrentTaxForm);
                    expected.remove(W::OldTaxForm);
                    QSet<WindowId> others = host.openWindows();
                    others.remove(shown);
                    EXPECT_EQ(others, expected) << where;
                } else {
                    // Any other window closes both tax forms, even when it was already open and is
                    // only raised.
                    EXPECT_FALSE(host.isOpen(W::CurrentTaxForm)) << where;
                    EXPECT_FALSE(host.isOpen(W::OldTaxForm)) << where;
                }
            } else {
                // The window may already be closed; the step then changes nothing and the walk
                // goes on from the same state.
                host.userCloses(step.closed);
                here += u" user closes "_s + windowName(step.closed);
            }
            // The central rule: the two tax forms are never open together, whichever kind of step
            // came last. A failed ASSERT returns only from this call of the walk, so the state
            // that broke the rule is not followed any further while the callers go on.
            ASSERT_FALSE(host.isOpen(W::CurrentTaxForm) && host.isOpen(W::OldTaxForm))
                << here.toStdString();
            walk(host, level + 1, here);
        }
    };

    FakeHost host;
    // The walk begins with Form5 open, as after the start of the program, and not with an empty
    // host.
    Navigator(host).start();
    walk(host, 0, u"start"_s);
}

} // namespace
