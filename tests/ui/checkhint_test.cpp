// The check-digit hints in the real windows: typed into, looked at, and never in the way.
#include "directories_ui/directorywindow.h"
#include "taxform_ui/taxformwindow.h"
#include "taxformworkspace.h"
#include "ui/checkhint.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

// Lets QtTest carry a DirectoryId in a data column, which is stored by meta-type. The macro
// specialises a Qt template, so it stands outside the namespaces and uses the full name.
Q_DECLARE_METATYPE(kvitor::DirectoryId)

namespace {

// Replaces the box's text key by key, as a user selecting it all and typing would.
void retype(QLineEdit* box, const QString& text) {
    // The key clicks are sent to the box directly, but focus comes first so that the box behaves
    // as one being edited. Select-all and Delete also clear what an earlier retype() left.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

bool looksHinted(const QLineEdit* box) {
    // Both signs are required: a border in the style sheet and a tooltip that explains it. Either
    // one alone counts as not hinted.
    return box->styleSheet().contains(u"border"_s) && !box->toolTip().isEmpty();
}

} // namespace

// Each test opens a window in a fresh workspace through m_workspace, finds its boxes by object
// name with box(), types into them and judges the result with looksHinted(). The prompter and
// printer of the workspace record what the program asked for, so a test can also prove that no
// message appeared.
class CheckHintTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void directoryBox_hintsUntilTheValueAddsUp_data();
    void directoryBox_hintsUntilTheValueAddsUp();
    void directoryBox_storesTheFailingValueAsTyped_data();
    void directoryBox_storesTheFailingValueAsTyped();
    void bankWindow_checksTheAccountAgainstTheBikBeside();
    void chosenLine_withAFailingValue_showsTheHint();
    void taxForm_payerInn_hintsAndPrintsWhatWasTyped();

private:
    QMdiSubWindow* open(QMdiSubWindow* window);
    QLineEdit* box(const QString& name) const;

    std::unique_ptr<test::TaxFormWorkspace> m_workspace;
    // A QPointer becomes null by itself when the window is destroyed, so cleanup() need not reset
    // it.
    QPointer<QMdiSubWindow> m_window;
};

void CheckHintTest::init() {
    // QtTest calls init() and cleanup() around each data row, so rows share neither files nor
    // recorded messages.
    m_workspace = std::make_unique<test::TaxFormWorkspace>();
}

void CheckHintTest::cleanup() {
    m_workspace.reset();
}

QMdiSubWindow* CheckHintTest::open(QMdiSubWindow* window) {
    m_window = m_workspace->show(window);
    // qFatal() is used because QVERIFY leaves a function with a plain return, which does not fit
    // one that must return a value. The same holds in box().
    if (!QTest::qWaitForWindowExposed(&m_workspace->area))
        qFatal("workspace not shown");
    return window;
}

QLineEdit* CheckHintTest::box(const QString& name) const {
    auto* found = m_window->findChild<QLineEdit*>(name);
    if (!found)
        qFatal("no box %s", qPrintable(name));
    return found;
}

void CheckHintTest::directoryBox_hintsUntilTheValueAddsUp_data() {
    QTest::addColumn<DirectoryId>("id");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("mention");
    QTest::addColumn<QString>("right");

    // Most rows fail by length: this one has 8 digits of 9, and the account and КБК rows below
    // have 19 of 20.
    QTest::newRow("БИК") << DirectoryId::Banks << u"Text2"_s << u"04452522"_s
                         << u"БИК состоит из 9 цифр"_s << u"044525225"_s;
    QTest::newRow("корсчет") << DirectoryId::Banks << u"Text3"_s << u"4010281044537000005"_s
                             << u"Номер счета состоит из 20 цифр"_s << u"40102810445370000059"_s;
    // This value has the right length and fails on its check digit alone. The weighted sum of the
    // first nine digits is 143, which is 13 times 11, so the last digit must be 0, not 1.
    QTest::newRow("ИНН получателя") << DirectoryId::Recipients << u"Text1"_s << u"7727406021"_s
                                    << u"Контрольная цифра ИНН"_s << u"7727406020"_s;
    QTest::newRow("ОКАТО") << DirectoryId::Recipients << u"Text4"_s << u"4538200"_s
                           << u"8 или 11 цифр"_s << u"45382000"_s;
    // The length is right at 20 characters, but the last one is the letter O instead of a zero.
    QTest::newRow("счет получателя")
        << DirectoryId::Recipients << u"Text3"_s << u"0310064300000001850O"_s
        << u"не только цифры"_s << u"03100643000000018500"_s;
    QTest::newRow("КБК") << DirectoryId::PaymentTypes << u"Text2"_s << u"1820106120101000051"_s
                         << u"Код КБК состоит из 20 цифр"_s << u"18201061201010000510"_s;
}

void CheckHintTest::directoryBox_hintsUntilTheValueAddsUp() {
    QFETCH(DirectoryId, id);
    QFETCH(QString, box);
    QFETCH(QString, wrong);
    QFETCH(QString, mention);
    QFETCH(QString, right);
    open(createDirectoryWindow(id, m_workspace->dir.dir(), m_workspace->prompter));
    // The fetched column is also called box and hides the member function, hence this->.
    QLineEdit* edit = this->box(box);
    QVERIFY(!looksHinted(edit)); // an empty box is not a mistake

    retype(edit, wrong);
    QCOMPARE(edit->text(), wrong); // every character kept
    QVERIFY(looksHinted(edit));
    QVERIFY2(edit->toolTip().contains(mention), qPrintable(edit->toolTip()));
    // The query function and the tooltip must agree, so that code asking for the hint sees what
    // the user sees.
    QCOMPARE(shownCheckHint(edit), edit->toolTip());

    retype(edit, right);
    QCOMPARE(edit->text(), right);
    QVERIFY(!looksHinted(edit));
    // After a correct value the style sheet must be empty again, not merely without a border, and
    // shownCheckHint() must hold nothing.
    QCOMPARE(edit->styleSheet(), QString());
    QCOMPARE(shownCheckHint(edit), std::nullopt);
}

void CheckHintTest::directoryBox_storesTheFailingValueAsTyped_data() {
    QTest::addColumn<DirectoryId>("id");
    QTest::addColumn<QStringList>("typed"); // box name, text, box name, text ...
    QTest::addColumn<QString>("hinted");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");

    // The account ends in 226 where 225 would add up. With 025 from the БИК put in front and the
    // weights 7, 1, 3 repeated, 225 gives the sum 110, which ends in zero, while 226 gives 111.
    QTest::newRow("банк") << DirectoryId::Banks
                          << QStringList{u"Text1"_s,     u"Bank"_s,  u"Text2"_s,
                                         u"044525225"_s, u"Text3"_s, u"30101810400000000226"_s}
                          << u"Text3"_s << u"bank.pd4"_s
                          << u"1;Bank;044525225;30101810400000000226"_s;
    // The typing order differs from the order in the file. The stored line holds the number, then
    // Text2, Text4, Text1 and Text3, so the expected text also checks that each box reaches its
    // own field.
    QTest::newRow("получатель") << DirectoryId::Recipients
                                << QStringList{u"Text2"_s, u"UFK"_s,
                                               u"Text1"_s, u"7727406021"_s,
                                               u"Text4"_s, u"4538200000X"_s,
                                               u"Text3"_s, u"03100643000000018500"_s}
                                << u"Text1"_s << u"polplat.pd4"_s
                                << u"1;UFK;4538200000X;7727406021;03100643000000018500"_s;
}

// "Добавить" takes a value the hint complains about, without a word.
void CheckHintTest::directoryBox_storesTheFailingValueAsTyped() {
    QFETCH(DirectoryId, id);
    QFETCH(QStringList, typed);
    QFETCH(QString, hinted);
    QFETCH(QString, file);
    QFETCH(QString, line);
    open(createDirectoryWindow(id, m_workspace->dir.dir(), m_workspace->prompter));
    // Cleared here so that the count at the end covers only the typing and the click on the
    // button.
    m_workspace->prompter.clear(); // the message about the missing file
    // Takes the list in pairs: i = 0 types "Bank" into Text1, i = 2 fills Text2. The bound i + 1 <
    // size leaves out a name that has no text after it.
    for (qsizetype i = 0; i + 1 < typed.size(); i += 2) {
        QWidget* typedInto = m_window->findChild<QWidget*>(typed[i]); // line or multi-line
        QVERIFY(typedInto);
        typedInto->setFocus();
        QTest::keyClicks(typedInto, typed[i + 1]);
    }
    QVERIFY(looksHinted(box(hinted)));

    QPushButton* add = nullptr;
    for (QPushButton* button : m_window->findChildren<QPushButton*>()) {
        if (button->text() == u"Добавить"_s)
            add = button;
    }
    QVERIFY(add);
    QTest::mouseClick(add, Qt::LeftButton);

    QCOMPARE(m_workspace->prompter.shown().size(), 0);
    // The whole file is compared, so exactly one line with CR LF must have been written. The typed
    // values are plain ASCII, for which Latin-1 gives the same bytes as the file's encoding.
    QCOMPARE(m_workspace->dir.read(file), line.toLatin1() + "\r\n");
    QVERIFY(looksHinted(box(hinted))); // still advising, still not in the way
}

void CheckHintTest::bankWindow_checksTheAccountAgainstTheBikBeside() {
    open(createDirectoryWindow(DirectoryId::Banks, m_workspace->dir.dir(), m_workspace->prompter));
    QLineEdit* bik = box(u"Text2"_s);
    QLineEdit* account = box(u"Text3"_s);
    retype(bik, u"044525225"_s);
    retype(account, u"30101810400000000225"_s); // Sberbank's correspondent account
    QVERIFY(!looksHinted(account));

    // Only the БИК is retyped, so the account's hint must follow a change in the neighbouring box.
    // The prefix becomes 030 instead of 025 and the sum drops from 110 to 96, which no longer ends
    // in zero.
    retype(bik, u"044030653"_s); // a bank of another Bank of Russia unit
    QVERIFY(looksHinted(account));
    QVERIFY2(account->toolTip().contains(u"не сходится с БИК 044030653"_s),
             qPrintable(account->toolTip()));
    QVERIFY(!looksHinted(bik)); // the БИК itself is well formed

    retype(bik, u"044525225"_s);
    QVERIFY(!looksHinted(account));
}

// A line read from the file puts its values into the boxes, and they are checked too.
void CheckHintTest::chosenLine_withAFailingValue_showsTheHint() {
    // The file is written before the window opens, so the list has both lines. Row 0 holds a КБК
    // of 20 digits, row 1 one of 19.
    m_workspace->dir.writeLines(
        u"vidplat.pd4"_s, {u"1;Налог;18201061201010000510"_s, u"2;Опечатка;1820106120101000051"_s});
    open(createDirectoryWindow(DirectoryId::PaymentTypes, m_workspace->dir.dir(),
                               m_workspace->prompter));
    QLineEdit* kbk = box(u"Text2"_s);
    auto* list = m_window->findChild<QAbstractItemView*>(u"List1"_s);
    // An item view takes mouse events on its viewport, and visualRect() is in the viewport's
    // coordinates, so the click goes there and not to the list itself.
    const auto click = [list](int row) {
        const QRect item = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    };
    // The failing row is chosen first, so that choosing row 0 afterwards proves that the hint is
    // also taken away.
    click(1);
    QCOMPARE(kbk->text(), u"1820106120101000051"_s);
    QVERIFY(looksHinted(kbk));
    click(0);
    QVERIFY(!looksHinted(kbk));
    QCOMPARE(m_workspace->prompter.shown().size(), 0);
}

void CheckHintTest::taxForm_payerInn_hintsAndPrintsWhatWasTyped() {
    m_workspace->writeDirectories({.recipients = {u"1;УФК;;7727406020;03100643000000018500"_s},
                                   .banks = {u"1;Банк;017003983;40102810445370000059"_s},
                                   .paymentTypes = {u"1;ЕНП;18201061201010000510"_s}});
    m_window = m_workspace->open(TaxFormVariant::Current);
    QVERIFY(QTest::qWaitForWindowExposed(&m_workspace->area));
    QLineEdit* inn = box(u"Text3"_s);

    // For this ИНН the two weighted sums are 148 and 141, with remainders 5 and 9 by 11. It should
    // therefore end in 59, and the final 8 fails.
    retype(inn, u"500100732258"_s);
    QVERIFY(looksHinted(inn));
    QVERIFY2(inn->toolTip().contains(u"Контрольные цифры ИНН"_s), qPrintable(inn->toolTip()));

    auto* print = m_window->findChild<QPushButton*>(u"Command1"_s);
    QVERIFY(print);
    QTest::mouseClick(print, Qt::LeftButton);
    // One request with the typed digits and no message means that the hint neither stopped the
    // print nor altered the value.
    QCOMPARE(m_workspace->printer.requests().size(), 1);
    QCOMPARE(m_workspace->printer.requests().first().text(PaymentText::PayerInn),
             u"500100732258"_s);
    QCOMPARE(m_workspace->prompter.shown().size(), 0);

    // Ten digits instead of twelve: the weighted sum is 267, the remainder by 11 is 3, and the
    // last digit is 3.
    retype(inn, u"7707083893"_s); // an organisation's number is a valid ИНН too
    QVERIFY(!looksHinted(inn));
    retype(inn, u"500100732259"_s);
    QVERIFY(!looksHinted(inn));
}

QTEST_MAIN(CheckHintTest)
#include "checkhint_test.moc"
