/*
 * Drives a tax form window with pictures and a PDF that carry a payment code, and checks the
 * boxes, choices, messages and .pd4 files that result. A test that fills the form writes the .pd4
 * files first, opens the Window, clears the scripted prompter, queues its answers and only then
 * pastes or drops, because the questions come up during that step. Most payloads come from the
 * program's own writer, so writer, decoder and form are checked together. Tests that need a
 * decoder skip themselves in builds without one.
 */
#include "codepictures.h"
#include "codescan/codescan.h"
#include "qr/paymentpayload.h"
#include "records/cp1251.h"
#include "taxform_ui/taxformwindow.h"
#include "taxformworkspace.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace kvitor;
using namespace kvitor::test;
using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(kvitor::TaxFormVariant)

namespace {

// The amounts handed to the payload writer have a blank between thousands and a decimal comma, as
// in 1 234,50, so they are read by this locale and not by the machine's.
const QLocale russian(QLocale::Russian, QLocale::Russia);

// The single tax payment of a notice, as our own writer puts it into the printed form.
qr::PaymentDetails notice() {
    qr::PaymentDetails d;
    d.recipientName = u"Казначейство России (ФНС России)"_s;
    d.recipientAccount = u"03100643000000018500"_s;
    d.bankName = u"ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ"_s;
    d.bik = u"017003983"_s;
    d.correspondentAccount = u"40102810445370000059"_s;
    d.recipientInn = u"7727406020"_s;
    d.kbk = u"18201061201010000510"_s;
    d.territoryCode = u"70701000001"_s;
    d.payerName = u"Петров Пётр Петрович"_s;
    d.payerAddress = u"г. Тула, ул. Лесная, д. 7"_s;
    d.payerInn = u"770123456703"_s;
    d.paymentName = u"Налог на имущество"_s;
    d.paymentTerm = u"01.12.2026"_s;
    d.total = u"1 234,50"_s;
    return d;
}

// The arrow takes the payload out of the Result without asking whether there is one, so notice()
// must stay a set of details the writer accepts.
QByteArray noticeBytes() {
    return qr::buildPaymentPayload(notice(), russian)->bytes;
}

// The window active in its workspace, as the user has it when pasting or dropping.
struct Window : test::TaxFormWorkspace {
    // Hides the base open() and adds activation, since key presses and focus need an active
    // window. QVERIFY returns from the function it stands in, so this one has to be void.
    void open(TaxFormVariant variant) {
        TaxFormWorkspace::open(variant);
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        area.setActiveSubWindow(window);
    }
    QString text(int box) const {
        if (box == 2)
            return find<QPlainTextEdit>(u"Text2"_s)->toPlainText();
        return find<QLineEdit>(u"Text%1"_s.arg(box))->text();
    }
    // Box n stands at index n - 1, the order that filledTexts and the lists in the tests follow.
    QStringList texts() const {
        QStringList all;
        for (int box = 1; box <= 9; ++box)
            all.append(text(box));
        return all;
    }
    QStringList combos() const {
        QStringList all;
        for (int combo = 1; combo <= 3; ++combo)
            all.append(find<QComboBox>(u"Combo%1"_s.arg(combo))->currentText());
        return all;
    }
    QByteArray files() const {
        return dir.read(u"bank.pd4"_s) + '|' + dir.read(u"polplat.pd4"_s) + '|' +
               dir.read(u"vidplat.pd4"_s) + '|' + dir.read(u"platezhi.pd4"_s);
    }
    // Ctrl+V with the focus on the register list, outside every text box.
    void paste(const QImage& image) {
        QApplication::clipboard()->setImage(image);
        find<QListView>(u"List1"_s)->setFocus();
        // The key is delivered before keyClick returns, and the tests read the form straight
        // afterwards, so the prompter's answers have to be queued before paste() is called.
        QTest::keyClick(find<QListView>(u"List1"_s), Qt::Key_V, Qt::ControlModifier);
    }
    // A file dragged from the file manager and dropped on the widget.
    void drop(QWidget* target, const QString& path) {
        // The events keep only a pointer to this object. It may live on the stack because
        // sendEvent finishes before it returns; a posted event could outlive it.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        data.setText(path); // file managers offer the path as text too
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The enter event has to come first and be accepted, since Qt delivers a drop to the
        // widget that took the enter.
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
    }
    // The prompter gathers messages until it is cleared, so the list covers what was asked since
    // the last clear(), in the order shown.
    QStringList questions() const {
        QStringList asked;
        for (const auto& shown : prompter.shown()) {
            if (shown.icon == test::ScriptedPrompter::Icon::Question)
                asked.append(shown.text);
        }
        return asked;
    }
    QStringList errors() const {
        QStringList said;
        for (const auto& shown : prompter.shown()) {
            if (shown.icon == test::ScriptedPrompter::Icon::Error)
                said.append(shown.text);
        }
        return said;
    }
};

// Builds the expected content of a .pd4 file: Windows-1251 bytes with CR LF after each line, the
// last one included.
QByteArray crlf(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1251::encode(line) + "\r\n";
    return bytes;
}

// An amount as the window writes it: by the system's regional settings.
QString amount(const QString& roubles, const QString& kopecks) {
    return roubles + QLocale::system().decimalPoint() + kopecks;
}

// Boxes 1 to 9 after notice() was read. Boxes 4 and 5 stay empty because the writer puts neither a
// payer's account nor a separate term into the code. Box 9 equals box 6, as boxes 7 and 8 hold 0:
// 1234,50 + 0 + 0.
const QStringList filledTexts{u"Петров Пётр Петрович"_s,
                              u"г. Тула, ул. Лесная, д. 7"_s,
                              u"770123456703"_s,
                              QString(),
                              QString(),
                              amount(u"1234"_s, u"50"_s),
                              u"0"_s,
                              u"0"_s,
                              amount(u"1234"_s, u"50"_s)};

} // namespace

// Qt Test runs the private slots as tests and pairs a test with its rows by the suffix _data, so
// both names have to change together. Every test makes its own Window, and none relies on another
// having run.
class PayCodeWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pastedPicture_fillsTheForm_andAddsTheMissingLines_data();
    void pastedPicture_fillsTheForm_andAddsTheMissingLines();
    void droppedPdf_findsTheCodeOnItsSecondPage_andChoosesTheExistingLines_data() { variants(); }
    void droppedPdf_findsTheCodeOnItsSecondPage_andChoosesTheExistingLines();
    void refusedAdditions_leaveTheirListWithoutChoice();
    void failures_sayWhy_andChangeNothing_data();
    void failures_sayWhy_andChangeNothing();
    void pasteInATextBox_pastesText();
    void withoutADecoder_saysSo();

private:
    static void variants() {
        QTest::addColumn<TaxFormVariant>("variant");
        QTest::newRow("Form5") << TaxFormVariant::Current;
        QTest::newRow("Form4") << TaxFormVariant::Old;
    }
};

void PayCodeWindowTest::pastedPicture_fillsTheForm_andAddsTheMissingLines_data() {
    QTest::addColumn<TaxFormVariant>("variant");
    QTest::addColumn<QImage>("picture");
    const QByteArray bytes = noticeBytes();
    QTest::newRow("Form5, screenshot") << TaxFormVariant::Current << screenshot(bytes);
    QTest::newRow("Form4, screenshot") << TaxFormVariant::Old << screenshot(bytes);
    QTest::newRow("Form5, photographed") << TaxFormVariant::Current << photographed(bytes);
}

void PayCodeWindowTest::pastedPicture_fillsTheForm_andAddsTheMissingLines() {
    if (!codescan::readsCodes())
        QSKIP("this build reads no codes");
    QFETCH(TaxFormVariant, variant);
    QFETCH(QImage, picture);
    Window w;
    // A bank of another БИК, no recipients, no kinds of payment.
    w.dir.writeLines(u"bank.pd4"_s, {u"1;Сбербанк;044525225;30101810400000000225"_s});
    w.open(variant); // without polplat.pd4
    // Messages from opening the window are dropped here, so the counts below belong to the paste
    // alone.
    w.prompter.clear();
    for (int i = 0; i < 4; ++i)
        w.prompter.answerNext(true); // "Заполнить", then each addition
    w.paste(picture);

    QCOMPARE(w.errors(), QStringList());
    const QStringList asked = w.questions();
    // One summary plus three additions. QCOMPARE leaves the test on a mismatch, which keeps the
    // indexes 0 to 3 below within the list.
    QCOMPARE(asked.size(), 4);
    QVERIFY2(asked[0].contains(u"«Плательщик (ФИО)»: Петров Пётр Петрович"_s),
             qPrintable(asked[0]));
    QCOMPARE(asked[1],
             u"Добавить в справочник «Получатели платежа»: «Казначейство России (ФНС "
             u"России)», ИНН 7727406020, счет 03100643000000018500, ОКТМО 70701000001?"_s);
    QCOMPARE(asked[2], u"Добавить в справочник «Банки»: «ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ», БИК "
                       u"017003983, корсчет 40102810445370000059?"_s);
    // The payment's name and its term from notice() arrive as one text, which becomes the name of
    // the new kind.
    QCOMPARE(asked[3], u"Добавить в справочник «Виды платежей»: «Налог на имущество, срок уплаты "
                       u"01.12.2026», КБК 18201061201010000510?"_s);

    QCOMPARE(w.dir.read(u"bank.pd4"_s),
             crlf({u"1;Сбербанк;044525225;30101810400000000225"_s,
                   u"2;ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ;017003983;40102810445370000059"_s}));
    // The file did not exist before: the addition creates it and numbering starts at 1. The stored
    // order is territory code, INN, account, unlike the order in the question.
    QCOMPARE(w.dir.read(u"polplat.pd4"_s),
             crlf({u"1;Казначейство России (ФНС России);70701000001;7727406020;"
                   u"03100643000000018500"_s}));
    QCOMPARE(w.dir.read(u"vidplat.pd4"_s),
             crlf({u"1;Налог на имущество, срок уплаты 01.12.2026;18201061201010000510"_s}));
    QVERIFY(!w.dir.exists(u"platezhi.pd4"_s));

    QCOMPARE(w.combos(), (QStringList{u"1) Казначейство России (ФНС России)"_s,
                                      u"2) ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ"_s,
                                      u"1) Налог на имущество, срок уплаты 01.12.2026"_s}));
    // The index counts from 0, so 1 is the entry numbered 2, the bank just added.
    QCOMPARE(w.find<QComboBox>(u"Combo2"_s)->currentIndex(), 1);
    QCOMPARE(w.texts(), filledTexts);
}

// The codes in the directories match the payload while the names differ, so a lookup by name would
// miss them and ask for additions.
void PayCodeWindowTest::droppedPdf_findsTheCodeOnItsSecondPage_andChoosesTheExistingLines() {
    if (!codescan::readsPdf())
        QSKIP("this build reads no PDF");
    QFETCH(TaxFormVariant, variant);
    Window w;
    const QStringList banks{u"1;ОТДЕЛЕНИЕ ТУЛА;017003983;40102810445370000059"_s};
    // The first recipient has the right INN and territory code and differs in the account's last
    // digit, 1 against 0. A lookup that left the account out would stop at it.
    const QStringList recipients{u"1;Другой;70701000001;7727406020;03100643000000018501"_s,
                                 u"2;ФНС;70701000001;7727406020;03100643000000018500"_s};
    const QStringList kinds{u"1;Налог;18201061201010000510"_s};
    w.dir.writeLines(u"bank.pd4"_s, banks);
    w.dir.writeLines(u"polplat.pd4"_s, recipients);
    w.dir.writeLines(u"vidplat.pd4"_s, kinds);
    // A payload of our own with the payer's account and the term the writer leaves out.
    const QByteArray bytes = cp1251::encode(
        u"ST00011|Name=Казначейство России (ФНС России)|PersonalAcc=03100643000000018500|"
        u"BankName=ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ|BIC=017003983|CorrespAcc=40102810445370000059|"
        u"PayeeINN=7727406020|CBC=18201061201010000510|OKTMO=70701000001|LastName=Петров|"
        u"FirstName=Пётр|PersAcc=000123|PaymTerm=01.12.2026|Sum=5000"_s);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"уведомление.pdf"_s);
    writePdf(path, bytes);
    w.open(variant);
    w.prompter.clear();
    w.prompter.answerNext(true);
    // Dropped on a text box, which would otherwise take the path as text.
    w.drop(w.find<QLineEdit>(u"Text1"_s), path);

    QCOMPARE(w.errors(), QStringList());
    QCOMPARE(w.questions().size(), 1); // only the summary: every line is there
    QCOMPARE(w.dir.read(u"bank.pd4"_s), crlf(banks));
    QCOMPARE(w.dir.read(u"polplat.pd4"_s), crlf(recipients));
    QCOMPARE(w.dir.read(u"vidplat.pd4"_s), crlf(kinds));
    QCOMPARE(w.combos(), (QStringList{u"2) ФНС"_s, u"1) ОТДЕЛЕНИЕ ТУЛА"_s, u"1) Налог"_s}));
    // Sum=5000 is in kopecks and becomes 50 roubles 00. The code holds no middle name, address or
    // INN of the payer, so the name has two parts and boxes 2 and 3 are empty.
    QCOMPARE(w.texts(),
             (QStringList{u"Петров Пётр"_s, QString(), QString(), u"000123"_s, u"01.12.2026"_s,
                          amount(u"50"_s, u"00"_s), u"0"_s, u"0"_s, amount(u"50"_s, u"00"_s)}));
}

// An addition can fall through in two ways, by the directory's own rule after a yes and by a no.
// Either way the rest of the form is filled and that drop-down is left without a choice.
void PayCodeWindowTest::refusedAdditions_leaveTheirListWithoutChoice() {
    if (!codescan::readsCodes())
        QSKIP("this build reads no codes");
    Window w;
    w.dir.writeLines(u"bank.pd4"_s, {u"1;Сбербанк;044525225;30101810400000000225"_s});
    w.dir.writeLines(u"polplat.pd4"_s, {u"1;Другой;70701000001;7727406020;03100643000000018501"_s});
    w.dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог;18201061201010000510"_s});
    const QByteArray before = w.files();
    qr::PaymentDetails d = notice();
    d.territoryCode = u"70701000"_s; // eight digits: the recipients' window wants eleven
    w.open(TaxFormVariant::Current);
    w.prompter.clear();
    w.prompter.answerNext(true);  // "Заполнить"
    w.prompter.answerNext(true);  // the recipient: refused by the length rule
    w.prompter.answerNext(false); // the bank: not wanted
    w.paste(screenshot(qr::buildPaymentPayload(d, russian)->bytes));

    // Just one error, from the recipient's length rule; an addition declined by the user gives
    // none. The bank is still asked about after that error, which makes three questions. The kind
    // needs no question, as its code is in the file.
    QCOMPARE(w.errors(), QStringList{u"Проверьте ИНН, Номер счета или ОКАТО!"_s});
    QCOMPARE(w.questions().size(), 3);
    QCOMPARE(w.files(), before);
    QCOMPARE(w.find<QComboBox>(u"Combo1"_s)->currentIndex(), -1);
    QCOMPARE(w.find<QComboBox>(u"Combo2"_s)->currentIndex(), -1);
    QCOMPARE(w.combos(), (QStringList{QString(), QString(), u"1) Налог"_s}));
    QCOMPARE(w.text(1), u"Петров Пётр Петрович"_s);
}

// An empty text in the last column marks the row that expects no error, only the summary question.
void PayCodeWindowTest::failures_sayWhy_andChangeNothing_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("summaryAnswer");
    QTest::addColumn<QString>("says");

    const QByteArray bytes = noticeBytes();
    QTest::newRow("no code") << screenshot({}) << false << u"не найден код платежа"_s;
    QTest::newRow("a code of another kind")
        << screenshot("https://example.test/notice/12345") << false << u"нет кода платежа"_s;
    // Sixty bytes reach past Name and PersonalAcc but not to BankName, the first mandatory key
    // found missing.
    QTest::newRow("truncated") << screenshot(bytes.left(60)) << false
                               << u"нет обязательного реквизита «BankName»"_s;
    // The weighted sum of the first nine digits of this INN is 143, a multiple of 11, so the check
    // digit must be 0 and a final 1 fails.
    QByteArray wrongInn = bytes;
    wrongInn.replace("PayeeINN=7727406020", "PayeeINN=7727406021");
    QTest::newRow("check digits") << screenshot(wrongInn) << false << u"«ИНН получателя»"_s;
    // A semicolon separates the fields of a .pd4 line, so a value that holds one would shift the
    // fields after it.
    QByteArray semicolon = bytes;
    semicolon.replace("PayerAddress=", "PayerAddress=;");
    QTest::newRow("a value that cannot be stored")
        << screenshot(semicolon) << false << u"знак «;»"_s;
    QTest::newRow("the summary cancelled") << screenshot(bytes) << false << QString();
}

void PayCodeWindowTest::failures_sayWhy_andChangeNothing() {
    if (!codescan::readsCodes())
        QSKIP("this build reads no codes");
    QFETCH(QImage, picture);
    QFETCH(bool, summaryAnswer);
    QFETCH(QString, says);
    Window w;
    w.dir.writeLines(u"bank.pd4"_s, {u"1;Сбербанк;044525225;30101810400000000225"_s});
    w.dir.writeLines(u"polplat.pd4"_s, {u"1;УФК;45293554000;7726062105;40101810800000010041"_s});
    w.dir.writeLines(u"platezhi.pd4"_s, {u"0;0;-1;Сидоров;Москва;;;;100;0;0;100"_s});
    w.open(TaxFormVariant::Current);
    // A typed name gives the paste something to overwrite; with empty boxes a wrongly cleared form
    // would go unnoticed.
    w.find<QLineEdit>(u"Text1"_s)->setText(u"Сидоров"_s);
    const QByteArray files = w.files();
    const QStringList texts = w.texts();
    const QStringList combos = w.combos();
    w.prompter.clear();
    w.prompter.answerNext(summaryAnswer);
    w.paste(picture);

    if (says.isEmpty()) {
        QCOMPARE(w.errors(), QStringList());
        QCOMPARE(w.questions().size(), 1);
    } else {
        QCOMPARE(w.errors().size(), 1);
        QVERIFY2(w.errors().first().contains(says), qPrintable(w.errors().first()));
        QCOMPARE(w.questions(), QStringList());
    }
    QCOMPARE(w.files(), files);
    QCOMPARE(w.texts(), texts);
    QCOMPARE(w.combos(), combos);
}

// A focused text box keeps Ctrl+V for itself: the text goes in and no message may appear.
void PayCodeWindowTest::pasteInATextBox_pastesText() {
    Window w;
    w.open(TaxFormVariant::Current);
    w.prompter.clear();
    QApplication::clipboard()->setText(u"Иванов"_s);
    QLineEdit* name = w.find<QLineEdit>(u"Text1"_s);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(name->text(), u"Иванов"_s);
    QCOMPARE(w.prompter.shown().size(), 0);
    // Outside the boxes, text alone is not a code.
    w.find<QListView>(u"List1"_s)->setFocus();
    QTest::keyClick(w.find<QListView>(u"List1"_s), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.errors().size(), 1);
    QVERIFY(w.errors().first().contains(u"нет ни картинки, ни файла"_s));
}

// The mirror of the skips above: it runs only where codes cannot be read, and the paste must say
// so and leave the boxes alone.
void PayCodeWindowTest::withoutADecoder_saysSo() {
    if (codescan::readsCodes())
        QSKIP("this build reads codes");
    Window w;
    w.open(TaxFormVariant::Current);
    w.prompter.clear();
    const QStringList texts = w.texts();
    w.paste(screenshot(noticeBytes()));
    QCOMPARE(w.errors(), QStringList{u"Эта сборка программы не читает коды платежа."_s});
    QCOMPARE(w.texts(), texts);
}

// Makes the QApplication that the windows, the clipboard and the events need. The moc file is
// included below because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(PayCodeWindowTest)
#include "paycodewindow_test.moc"
