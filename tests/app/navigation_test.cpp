#include "app/navigation.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

constexpr WindowId allWindows[] = {WindowId::Form5, WindowId::Form4, WindowId::Form1,
                                   WindowId::Form2, WindowId::Form3, WindowId::Form7};
constexpr MenuItem allItems[] = {MenuItem::Pd4nal, MenuItem::Pd4nalSt, MenuItem::Bank,
                                 MenuItem::PP,     MenuItem::VP,       MenuItem::OProg};

bool isTaxForm(WindowId id) {
    return id == WindowId::Form5 || id == WindowId::Form4;
}

// How the calls and failures name a window.
QString windowName(WindowId id) {
    static const QString names[] = {u"Form5"_s, u"Form4"_s, u"Form1"_s,
                                    u"Form2"_s, u"Form3"_s, u"Form7"_s};
    for (std::size_t i = 0; i < std::size(allWindows); ++i) {
        if (allWindows[i] == id)
            return names[i];
    }
    return u"?"_s;
}

// Keeps the set of open windows and writes down every call, as "open Form5". A call
// that the host's contract does not allow (opening an open window, closing or raising
// one that is not open) fails the test.
class FakeHost final : public WindowHost {
public:
    explicit FakeHost(QSet<WindowId> open = {})
        : m_open(std::move(open)) {}

    bool isOpen(WindowId id) const override { return m_open.contains(id); }
    void open(WindowId id) override {
        EXPECT_FALSE(isOpen(id)) << "opened again: " << qPrintable(windowName(id));
        m_calls << u"open "_s + windowName(id);
        m_open.insert(id);
    }
    void raise(WindowId id) override {
        EXPECT_TRUE(isOpen(id)) << "raised while closed: " << qPrintable(windowName(id));
        m_calls << u"raise "_s + windowName(id);
    }
    void close(WindowId id) override {
        EXPECT_TRUE(isOpen(id)) << "closed while closed: " << qPrintable(windowName(id));
        m_calls << u"close "_s + windowName(id);
        m_open.remove(id);
    }

    // The user's own closing of a window (its close box or its "Отмена").
    void userCloses(WindowId id) { m_open.remove(id); }

    const QSet<WindowId>& openWindows() const { return m_open; }
    const QStringList& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    QSet<WindowId> m_open;
    QStringList m_calls;
};

struct MenuCase {
    const char* name;
    QSet<WindowId> openBefore;
    MenuItem item;
    QStringList calls;
    QSet<WindowId> openAfter;
};

void PrintTo(const MenuCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuItemTest : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuItemTest, closesItsWindowsInOrderThenShowsItsOwn) {
    const MenuCase& c = GetParam();
    FakeHost host(c.openBefore);
    Navigator(host).choose(c.item);
    EXPECT_EQ(host.calls(), c.calls);
    EXPECT_EQ(host.openWindows(), c.openAfter);
}

using W = WindowId;

INSTANTIATE_TEST_SUITE_P(
    Navigation, MenuItemTest,
    testing::Values(
        MenuCase{
            "pd4nal_nothingOpen_opensForm5", {}, MenuItem::Pd4nal, {u"open Form5"_s}, {W::Form5}},
        MenuCase{"pd4nal_form5Open_onlyRaisesIt",
                 {W::Form5},
                 MenuItem::Pd4nal,
                 {u"raise Form5"_s},
                 {W::Form5}},
        MenuCase{"pd4nal_form4Open_closesItFirst",
                 {W::Form4},
                 MenuItem::Pd4nal,
                 {u"close Form4"_s, u"open Form5"_s},
                 {W::Form5}},
        MenuCase{"pd4nal_besideEveryOtherWindow_closesNone",
                 {W::Form1, W::Form2, W::Form3, W::Form7},
                 MenuItem::Pd4nal,
                 {u"open Form5"_s},
                 {W::Form1, W::Form2, W::Form3, W::Form7, W::Form5}},
        MenuCase{"pd4nalSt_nothingOpen_opensForm4",
                 {},
                 MenuItem::Pd4nalSt,
                 {u"open Form4"_s},
                 {W::Form4}},
        MenuCase{"pd4nalSt_form5Open_closesItFirst",
                 {W::Form5, W::Form1},
                 MenuItem::Pd4nalSt,
                 {u"close Form5"_s, u"open Form4"_s},
                 {W::Form1, W::Form4}},
        MenuCase{"pd4nalSt_form4Open_onlyRaisesIt",
                 {W::Form4, W::Form7},
                 MenuItem::Pd4nalSt,
                 {u"raise Form4"_s},
                 {W::Form4, W::Form7}},
        MenuCase{"bank_form5Open_closesIt",
                 {W::Form5},
                 MenuItem::Bank,
                 {u"close Form5"_s, u"open Form1"_s},
                 {W::Form1}},
        MenuCase{"bank_form4Open_closesIt",
                 {W::Form4},
                 MenuItem::Bank,
                 {u"close Form4"_s, u"open Form1"_s},
                 {W::Form1}},
        MenuCase{"bank_bothTaxFormsOpen_closesForm5ThenForm4",
                 {W::Form5, W::Form4},
                 MenuItem::Bank,
                 {u"close Form5"_s, u"close Form4"_s, u"open Form1"_s},
                 {W::Form1}},
        MenuCase{"bank_alreadyOpen_onlyRaisesIt",
                 {W::Form1, W::Form2},
                 MenuItem::Bank,
                 {u"raise Form1"_s},
                 {W::Form1, W::Form2}},
        MenuCase{"bank_alreadyOpenBesideForm5_closesForm5AndRaises",
                 {W::Form1, W::Form5},
                 MenuItem::Bank,
                 {u"close Form5"_s, u"raise Form1"_s},
                 {W::Form1}},
        MenuCase{"pp_opensForm2BesideOtherDirectories",
                 {W::Form1, W::Form3, W::Form5},
                 MenuItem::PP,
                 {u"close Form5"_s, u"open Form2"_s},
                 {W::Form1, W::Form2, W::Form3}},
        MenuCase{"pp_bothTaxFormsOpen_closesForm5ThenForm4",
                 {W::Form4, W::Form5},
                 MenuItem::PP,
                 {u"close Form5"_s, u"close Form4"_s, u"open Form2"_s},
                 {W::Form2}},
        MenuCase{"vp_form4Open_closesIt",
                 {W::Form4, W::Form2},
                 MenuItem::VP,
                 {u"close Form4"_s, u"open Form3"_s},
                 {W::Form2, W::Form3}},
        MenuCase{"vp_bothTaxFormsOpen_closesForm5ThenForm4",
                 {W::Form5, W::Form4},
                 MenuItem::VP,
                 {u"close Form5"_s, u"close Form4"_s, u"open Form3"_s},
                 {W::Form3}},
        MenuCase{"oprog_form5Open_closesIt",
                 {W::Form5},
                 MenuItem::OProg,
                 {u"close Form5"_s, u"open Form7"_s},
                 {W::Form7}},
        MenuCase{"oprog_bothTaxFormsOpen_closesForm5ThenForm4",
                 {W::Form5, W::Form4},
                 MenuItem::OProg,
                 {u"close Form5"_s, u"close Form4"_s, u"open Form7"_s},
                 {W::Form7}},
        MenuCase{"oprog_alreadyOpen_onlyRaisesIt",
                 {W::Form7, W::Form3},
                 MenuItem::OProg,
                 {u"raise Form7"_s},
                 {W::Form7, W::Form3}}),
    caseName<MenuCase>);

TEST(Navigation, start_opensForm5Only) {
    FakeHost host;
    Navigator(host).start();
    EXPECT_EQ(host.calls(), QStringList{u"open Form5"_s});
}

TEST(Navigation, closingAWindowThatIsNotOpen_doesNothing) {
    for (WindowId id : allWindows) {
        FakeHost host({W::Form1, W::Form7});
        host.userCloses(id);
        Navigator(host).closeWindow(id);
        EXPECT_TRUE(host.calls().isEmpty()) << qPrintable(windowName(id));
    }
}

TEST(Navigation, placements_taxFormsMaximised_othersAtTheirDesignedPlace) {
    EXPECT_EQ(placementOf(W::Form5), (WindowPlacement{true, 0, 0}));
    EXPECT_EQ(placementOf(W::Form4), (WindowPlacement{true, 0, 0}));
    for (WindowId id : {W::Form1, W::Form2, W::Form3})
        EXPECT_EQ(placementOf(id), (WindowPlacement{false, 45, 330})) << qPrintable(windowName(id));
    EXPECT_EQ(placementOf(W::Form7), (WindowPlacement{false, 45, 495}));
}

// Every sequence of four steps, each a menu item or the user closing one window,
// starting from the program's start, keeps the rules that the windows' data rely on.
TEST(Navigation, everySequenceOfSteps_keepsTheInvariants) {
    struct Step {
        bool menu;
        MenuItem item;
        WindowId closed;
    };
    QList<Step> steps;
    for (MenuItem item : allItems)
        steps.append({true, item, W::Form5});
    for (WindowId id : allWindows)
        steps.append({false, MenuItem::Pd4nal, id});

    constexpr int depth = 4;
    std::function<void(FakeHost&, int, QString)> walk = [&](FakeHost& before, int level,
                                                            QString path) {
        if (level == depth)
            return;
        for (const Step& step : steps) {
            FakeHost host = before;
            host.clearCalls();
            QString here = path;
            if (step.menu) {
                const WindowId shown = ruleOf(step.item).shows;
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
                EXPECT_EQ(host.calls().contains(u"open "_s + windowName(shown)), !wasOpen) << where;
                EXPECT_EQ(host.calls().contains(u"raise "_s + windowName(shown)), wasOpen) << where;
                if (isTaxForm(shown)) {
                    // Only the other tax form window goes.
                    QSet<WindowId> expected = othersBefore;
                    expected.remove(W::Form5);
                    expected.remove(W::Form4);
                    QSet<WindowId> others = host.openWindows();
                    others.remove(shown);
                    EXPECT_EQ(others, expected) << where;
                } else {
                    EXPECT_FALSE(host.isOpen(W::Form5)) << where;
                    EXPECT_FALSE(host.isOpen(W::Form4)) << where;
                }
            } else {
                host.userCloses(step.closed);
                here += u" user closes "_s + windowName(step.closed);
            }
            ASSERT_FALSE(host.isOpen(W::Form5) && host.isOpen(W::Form4)) << here.toStdString();
            walk(host, level + 1, here);
        }
    };

    FakeHost host;
    Navigator(host).start();
    walk(host, 0, u"start"_s);
}

} // namespace
