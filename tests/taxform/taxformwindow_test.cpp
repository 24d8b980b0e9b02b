/*
 * Drives the tax form window, in its two variants, by clicks and keys, and compares what it shows
 * with the bytes of its register platezhi.pd4. A test makes its own Fixture, writes the directory
 * files and, where it needs documents, the register, and then calls open(), so the files have to
 * be in place by then. Messages and questions are recorded in f.prompter, and an answer has to be
 * queued before the press that asks for it. A register line holds three list positions counted
 * from 0 and then nine fields; Combo1 to Combo3 and Text1 to Text9 show them.
 */
#include "filesizelimit.h"
#include "records/cp1251.h"
#include "records/recordfile.h"
#include "taxform/taxform.h"
#include "taxform_ui/taxformwindow.h"
#include "taxformworkspace.h"
#include "ui/geometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <memory>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

// Lets the variant be a column type of the QTest tables below, from which QFETCH takes it back. It
// stands outside every namespace, as the macro requires.
Q_DECLARE_METATYPE(kvitor::TaxFormVariant)

namespace {

// Five documents, each with its own payer name, recipient and bank.
const QStringList fiveDocuments{
    u"0;0;0;Первый;Москва;7701000001;1;2026;100;0;0;100"_s,
    u"1;1;0;Второй;Тверь;7701000002;2;2026;200;0;0;200"_s,
    u"2;0;1;Третий;Тула;7701000003;3;2026;300;0;0;300"_s,
    u"1;1;1;Четвертый;Орёл;7701000004;4;2026;400;0;0;400"_s,
    u"0;0;0;Пятый;Клин;7701000005;5;2026;500;0;0;500"_s,
};

// The bytes of a whole register: each line in code page 1251 with its own CR LF, the last one too.
// So crlf(documents) + crlf({third}) is the register with one more line at its end, and an empty
// list gives no bytes.
QByteArray crlf(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1251::encode(line) + "\r\n";
    return bytes;
}

// The tax form window of these tests, over three recipients, two banks and two kinds of payment.
struct Fixture : test::TaxFormWorkspace {
    // Hides the base's method of the same name, hence the qualified call inside. Position 1 in a
    // document therefore means "2) ИФНС", "2) ВТБ" or "2) Сбор", and a recipient position above 2
    // names nothing.
    void writeDirectories() const {
        TaxFormWorkspace::writeDirectories(
            {.recipients = {u"1;УФК;1;2;3"_s, u"2;ИФНС;1;2;3"_s, u"3;Третий;1;2;3"_s},
             .banks = {u"1;Сбербанк;1;2"_s, u"2;ВТБ;1;2"_s},
             .paymentTypes = {u"1;Налог;1"_s, u"2;Сбор;1"_s}});
    }
    // Holds every selected row, so a comparison with {2} also fails if a second row is highlighted
    // along with it. No selection gives an empty list.
    QList<int> highlighted() const {
        QList<int> rows;
        for (const QModelIndex& index : list()->selectionModel()->selectedIndexes())
            rows.append(index.row());
        return rows;
    }
    // Text1 shows the fourth field of a register line, which differs in each of the five documents
    // and so tells which one was brought back.
    QString payer() const { return find<QLineEdit>(u"Text1"_s)->text(); }
    // Replaces the text of a drop-down list's edit field, key by key.
    void typeInto(const QString& combo, const QString& text) const {
        // The old text goes by a Delete key and the new one comes by key presses, so the window
        // sees the edits a user would make. Calling setText() would not send textEdited.
        QLineEdit* edit = find<QComboBox>(combo)->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        test::typeKeys(edit, text);
    }
    // Takes twips and gives pixels. A widget's geometry() is relative to its parent, so for a
    // control inside a frame the numbers count from that frame.
    QRect designed(int left, int top, int width, int height) const {
        return twips::rect(left, top, width, height);
    }
};

} // namespace

// QTest runs a slot once for each row that the slot of the same name with _data adds, and once if
// there is no such partner. The column names and types in the _data slot must match the QFETCH
// lines of its test.
class TaxFormWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesCaptionsAndDifferences_data();
    void namesCaptionsAndDifferences();
    void opening_missingFile_showsMessage_emptiesThatList();
    void longItem_showsItsBeginning_data();
    void longItem_showsItsBeginning();
    void add_select_delete();
    void listAfterAddsAndDeletes_isWhatTheFileHolds();
    void sumButton_totalsIntoText9();
    void printButtons_callTheHandler_data();
    void printButtons_callTheHandler();
    void resize_followsTheRule_neverNegative();
    void cancel_closesTheWindow();
    // Declared and defined in one line, as the shared table needs nothing more: the test runs once
    // for each of the two variants.
    void deletion_keepsTheInputs_highlightsAndSelectsNothing_data() { variants(); }
    void deletion_keepsTheInputs_highlightsAndSelectsNothing();
    void failedDeletion_keepsTheSelection_andTheRetryDeletesIt_data() { variants(); }
    void failedDeletion_keepsTheSelection_andTheRetryDeletesIt();
    void deleteRightAfterAdd_deletesTheHighlightedDocument_data() { variants(); }
    void deleteRightAfterAdd_deletesTheHighlightedDocument();
    void keysSelectLikeClicks_andTheHighlightIsTheSelection_data() { variants(); }
    void keysSelectLikeClicks_andTheHighlightIsTheSelection();
    void dropDownText_choosesTheItemOfEqualTextOrNone();
    void selectAndAdd_writesTheDocumentBackByteForByte_data();
    void selectAndAdd_writesTheDocumentBackByteForByte();

private:
    // The table shared by the tests that must hold for both forms. It is no slot, so QTest does
    // not take it for a test.
    static void variants() {
        QTest::addColumn<TaxFormVariant>("variant");
        QTest::newRow("Form5") << TaxFormVariant::Current;
        QTest::newRow("Form4") << TaxFormVariant::Old;
    }
};

// prints and printPlaces run in parallel: entry i belongs to the button Command(i + 1), so both
// lists need the same length.
void TaxFormWindowTest::namesCaptionsAndDifferences_data() {
    QTest::addColumn<TaxFormVariant>("variant");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("sum");
    QTest::addColumn<QRect>("totalLabel");
    QTest::addColumn<QStringList>("prints");
    QTest::addColumn<QList<QRect>>("printPlaces");

    // The total's label starts at 7200 here and at 6840 in Form4. The sum button, which Form5
    // alone has, ends at 6720 + 255 = 6975 and would overlap a label placed at 6840.
    QTest::newRow("Form5") << TaxFormVariant::Current << u"Form5"_s << u"ПД-4сб  (налог) Новая"_s
                           << true << twips::rect(7200, 3720, 1455, 255) << QStringList{u"Печать"_s}
                           << QList<QRect>{twips::rect(3000, 240, 1455, 375)};
    // The blank at the end of the first button's text is part of the expected caption, since the
    // texts are compared exactly.
    QTest::newRow("Form4") << TaxFormVariant::Old << u"Form4"_s << u"ПД-4сб  (налог)"_s << false
                           << twips::rect(6840, 3720, 1695, 255)
                           << QStringList{u"Печать лицевой "_s, u"Печать оборотной"_s}
                           << QList<QRect>{twips::rect(1320, 240, 1455, 375),
                                           twips::rect(2880, 240, 1575, 375)};
}

void TaxFormWindowTest::namesCaptionsAndDifferences() {
    QFETCH(TaxFormVariant, variant);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, sum);
    QFETCH(QRect, totalLabel);
    QFETCH(QStringList, prints);
    QFETCH(QList<QRect>, printPlaces);

    Fixture f;
    f.writeDirectories();
    f.open(variant);
    QCOMPARE(f.window->objectName(), name);
    QCOMPARE(f.window->windowTitle(), caption);

    struct Control {
        const char16_t* name;
        QRect place;
    };
    // Controls that both variants have at the same place. What differs between them comes from the
    // data row and is checked further down.
    const Control controls[] = {
        {u"Combo1", f.designed(240, 360, 5055, 315)},
        {u"Combo2", f.designed(240, 840, 5055, 315)},
        {u"Combo3", f.designed(240, 1320, 5055, 315)},
        {u"Text1", f.designed(240, 1920, 3135, 285)},
        {u"Text2", f.designed(240, 2400, 3135, 615)},
        {u"Text3", f.designed(1680, 3240, 1695, 285)},
        {u"Text4", f.designed(240, 3720, 3135, 285)},
        {u"Text5", f.designed(5280, 1920, 1455, 285)},
        {u"Text6", f.designed(5280, 2400, 1455, 285)},
        {u"Text7", f.designed(5280, 2880, 1455, 285)},
        {u"Text8", f.designed(5280, 3240, 1455, 285)},
        {u"Text9", f.designed(5280, 3720, 1455, 285)},
        {u"Frame2", f.designed(120, 4200, 4575, 735)},
        {u"Check1", f.designed(120, 240, 1335, 255)},
        {u"Command3", f.designed(4800, 4440, 1335, 375)},
        {u"Command4", f.designed(6240, 4440, 1335, 375)},
        {u"Command5", f.designed(7680, 4440, 1215, 375)},
    };
    for (const Control& control : controls) {
        const QString controlName = QString::fromUtf16(control.name);
        auto* widget = f.find<QWidget>(controlName);
        // Has to come before geometry() is called: it leaves the test if the control is missing,
        // and names the control, which the plain macro could not do inside a loop.
        QVERIFY2(widget, qPrintable(controlName));
        QCOMPARE(widget->geometry(), control.place);
    }
    QVERIFY(qobject_cast<QPlainTextEdit*>(f.find<QWidget>(u"Text2"_s)));
    for (const QString& combo : {u"Combo1"_s, u"Combo2"_s, u"Combo3"_s})
        QVERIFY(f.find<QComboBox>(combo)->isEditable());
    // Only the corner is compared, because the width of Frame1 follows the window. The size of 1
    // by 1 is a filler for the conversion of the two coordinates.
    QCOMPARE(f.find<QWidget>(u"Frame1"_s)->pos(), twips::rect(120, 0, 1, 1).topLeft());
    QCOMPARE(f.find<QPushButton>(u"Command3"_s)->text(), u"Добавить"_s);
    QCOMPARE(f.find<QPushButton>(u"Command4"_s)->text(), u"Удалить"_s);
    QCOMPARE(f.find<QPushButton>(u"Command5"_s)->text(), u"Отмена"_s);
    QCOMPARE(f.find<QCheckBox>(u"Check1"_s)->text(), u"Просмотр"_s);
    QVERIFY(!f.find<QCheckBox>(u"Check1"_s)->isChecked());

    auto* command6 = f.find<QPushButton>(u"Command6"_s);
    // Checks both ways: the button must exist in Form5 and must be absent in Form4. The pointer is
    // therefore used only under the condition below.
    QCOMPARE(command6 != nullptr, sum);
    if (sum) {
        QCOMPARE(command6->text(), u"S"_s);
        QCOMPARE(command6->toolTip(), u"Сумма"_s);
        QCOMPARE(command6->geometry(), f.designed(6720, 3720, 255, 280));
    }

    // The label is looked up by its text, not by an object name. If no label has that text, the
    // pointer stays null and the check after the loop ends the test before it is used.
    QLabel* total = nullptr;
    for (QLabel* label : f.window->findChildren<QLabel*>()) {
        if (label->text() == u"Итого к уплате"_s)
            total = label;
    }
    QVERIFY(total);
    QCOMPARE(total->geometry(), totalLabel);
    QVERIFY(total->font().bold());
    QCOMPARE(total->font().family(), u"MS Sans Serif"_s);

    // Both numbers are tried in both variants. Form5 has one caption, so at i = 1 the condition 1
    // < 1 is false and Command2 must not exist.
    for (int i = 0; i < 2; ++i) {
        auto* print = f.find<QPushButton>(u"Command%1"_s.arg(i + 1));
        QCOMPARE(print != nullptr, i < prints.size());
        if (print) {
            QCOMPARE(print->text(), prints[i]);
            QCOMPARE(print->geometry(), printPlaces[i]);
            QCOMPARE(print->parentWidget()->objectName(), u"Frame2"_s);
        }
    }
}

void TaxFormWindowTest::opening_missingFile_showsMessage_emptiesThatList() {
    Fixture f;
    f.writeDirectories();
    // Between the two calls on purpose: writeDirectories() has just made the file, and the window
    // has to find it missing when it opens.
    QFile::remove(f.dir.path(u"bank.pd4"_s));
    f.open(TaxFormVariant::Current);

    QCOMPARE(f.prompter.shown().size(), 1);
    QCOMPARE(f.prompter.shown()[0].caption, u"ОШИБКА!"_s);
    QCOMPARE(f.prompter.shown()[0].text, u"Файл с банками не создан!"_s);
    auto* banks = f.find<QComboBox>(u"Combo2"_s);
    QCOMPARE(banks->count(), 0);
    QCOMPARE(banks->currentIndex(), -1);
    QCOMPARE(banks->currentText(), QString());
    // The other lists are still filled and stand on their first item; the missing file costs the
    // window no more than its own list.
    auto* recipients = f.find<QComboBox>(u"Combo1"_s);
    QCOMPARE(recipients->count(), 3);
    QCOMPARE(recipients->currentText(), u"1) УФК"_s);
    QCOMPARE(f.find<QLineEdit>(u"Text6"_s)->text(), u"0"_s);
    QCOMPARE(f.find<QLineEdit>(u"Text1"_s)->text(), QString());
    QCOMPARE(f.find<QListView>(u"List1"_s)->model()->rowCount(), 0);

    QTest::mouseClick(f.find<QPushButton>(u"Command3"_s), Qt::LeftButton);
    // The empty bank list does not stop the add. The line reads: recipient 0, bank -1 for none,
    // payment type 0, five empty texts, and the four amounts at their initial 0.
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s), QByteArray("0;-1;0;;;;;;0;0;0;0\r\n"));
}

namespace {

// This name and the next must stay wider than the fields that show them, otherwise the test could
// not tell a scrolled field from an unscrolled one.
const QString longBank = u"ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула"_s;
const QString longRecipient =
    u"Управление Федерального казначейства по Тульской области (ИФНС России по г. Туле)"_s;

// Whether the edit field, as painted, starts at the text's first character.
bool showsBeginning(QComboBox* combo) {
    QLineEdit* edit = combo->lineEdit();
    edit->grab(); // lays the text out in the field as the screen would show it
    // Asks which character position lies at the left edge, one pixel inside the field. A field
    // scrolled towards the end of a long text would answer with a larger number than 0.
    return edit->cursorPositionAt(QPoint(edit->contentsRect().left() + 1, edit->height() / 2)) == 0;
}

} // namespace

// The string picks the branch that brings the long name into the field. The value "opened" matches
// no branch, so that row goes straight to the checks.
void TaxFormWindowTest::longItem_showsItsBeginning_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("opened and activated") << u"opened"_s;
    QTest::newRow("window reopened") << u"reopened"_s;
    QTest::newRow("document brought back") << u"broughtBack"_s;
    QTest::newRow("chosen with the arrow keys") << u"keys"_s;
    QTest::newRow("field left after typing") << u"typed"_s;
}

// Names longer than their fields: each field shows where its name begins, however the
// item came there, and its tooltip holds the whole name; a name that fits has none.
void TaxFormWindowTest::longItem_showsItsBeginning() {
    QFETCH(QString, how);
    Fixture f;
    f.writeDirectories();
    // Written after writeDirectories() to replace its recipients and banks. In both files the long
    // name is the first item, the one a newly opened window stands on.
    f.dir.writeLines(u"polplat.pd4"_s, {u"1;"_s + longRecipient + u";1;2;3"_s});
    f.dir.writeLines(u"bank.pd4"_s,
                     {u"1;"_s + longBank + u";017003983;40102810445370000059"_s, u"2;ВТБ;1;2"_s});
    // The two documents differ in the bank: the first has position 1, "2) ВТБ", the second
    // position 0, the long name. Clicking one after the other makes the field change away and
    // back.
    f.dir.writeLines(u"platezhi.pd4"_s,
                     {u"0;1;0;Иванов;;;;;5;0;0;5"_s, u"0;0;0;Петров;;;;;5;0;0;5"_s});
    f.open(TaxFormVariant::Current);
    // setFocus() takes effect only in the active window, and the rows with keys and typing depend
    // on the focus really moving.
    QApplication::setActiveWindow(&f.area);
    f.area.setActiveSubWindow(f.window);
    auto* banks = f.find<QComboBox>(u"Combo2"_s);
    auto* recipients = f.find<QComboBox>(u"Combo1"_s);

    if (how == u"reopened"_s) {
        f.window->close();
        // The closed window is deleted later, from the event loop, so the check is repeated until
        // the pointer has become null.
        QTRY_VERIFY(f.window.isNull());
        f.open(TaxFormVariant::Current);
        f.area.setActiveSubWindow(f.window);
        // The pointers found earlier belonged to the deleted window; using them after this point
        // would be an access to freed objects.
        banks = f.find<QComboBox>(u"Combo2"_s);
        recipients = f.find<QComboBox>(u"Combo1"_s);
    } else if (how == u"broughtBack"_s) {
        f.clickRow(0);
        QCOMPARE(banks->currentText(), u"2) ВТБ"_s);
        f.clickRow(1);
        QCOMPARE(f.payer(), u"Петров"_s);
    } else if (how == u"keys"_s) {
        // Down goes from the long item to the short one, which fits and must have no tooltip. Up
        // then returns to the long one, so the tooltip has to be set afresh.
        banks->setFocus(Qt::TabFocusReason);
        QTest::keyClick(banks, Qt::Key_Down);
        QCOMPARE(banks->currentText(), u"2) ВТБ"_s);
        QVERIFY(banks->toolTip().isEmpty());
        QTest::keyClick(banks, Qt::Key_Up);
    } else if (how == u"typed"_s) {
        // Typing leaves the cursor at the end of the text, so the field shows that end until the
        // focus moves to Text1.
        f.typeInto(u"Combo2"_s, longBank + u" (Тула)"_s);
        f.find<QLineEdit>(u"Text1"_s)->setFocus(Qt::TabFocusReason);
    }

    // A typed text is no item, so its tooltip is the text itself without the "1) " in front. The
    // recipients are not touched in that case and are not checked.
    if (how != u"typed"_s) {
        QCOMPARE(banks->currentText(), u"1) "_s + longBank);
        QCOMPARE(banks->toolTip(), u"1) "_s + longBank);
        QCOMPARE(recipients->currentText(), u"1) "_s + longRecipient);
        QCOMPARE(recipients->toolTip(), u"1) "_s + longRecipient);
        QVERIFY(showsBeginning(recipients));
    } else {
        QCOMPARE(banks->toolTip(), longBank + u" (Тула)"_s);
    }
    // Keeps the last check meaningful: if the text fitted into the field, its beginning would be
    // visible in any case.
    QVERIFY(banks->lineEdit()->fontMetrics().horizontalAdvance(banks->currentText()) >
            banks->lineEdit()->width());
    QVERIFY(showsBeginning(banks));
}

// One continuous story in Form4, in which each step relies on the file and the list as the
// previous one left them: add, refused add, typed bank, click, delete.
void TaxFormWindowTest::add_select_delete() {
    Fixture f;
    f.writeDirectories();
    f.dir.writeLines(u"platezhi.pd4"_s, {u"1;1;1;Сидоров;г. Тверь,\u00A0ул. Мира;;;;5;0;0;5"_s});
    f.open(TaxFormVariant::Old);
    QVERIFY(f.prompter.shown().isEmpty());
    auto* list = f.find<QListView>(u"List1"_s);
    QCOMPARE(list->model()->rowCount(), 1);
    QVERIFY(!list->selectionModel()->hasSelection());

    // Position 2 is the third recipient and goes into the new line as "2"; bank and payment type
    // stay on their first items and give "0;0".
    f.find<QComboBox>(u"Combo1"_s)->setCurrentIndex(2);
    test::typeKeys(f.find<QLineEdit>(u"Text1"_s), u"Иванов"_s);
    QTest::mouseClick(f.find<QPushButton>(u"Command3"_s), Qt::LeftButton);
    // The whole file is compared, so the add must leave the stored line as it was, with its
    // non-breaking blank, and put the new one after it.
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s),
             cp1251::encode(u"1;1;1;Сидоров;г. Тверь,\u00A0ул. Мира;;;;5;0;0;5\r\n"
                            u"2;0;0;Иванов;;;;;0;0;0;0\r\n"));
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(f.find<QLineEdit>(u"Text1"_s)->text(), u"Иванов"_s);

    // A line break typed into the address is refused, naming the box.
    auto* address = f.find<QPlainTextEdit>(u"Text2"_s);
    test::typeKeys(address, u"ул."_s);
    QTest::keyClick(address, Qt::Key_Return);
    test::typeKeys(address, u"5"_s);
    QTest::mouseClick(f.find<QPushButton>(u"Command3"_s), Qt::LeftButton);
    QCOMPARE(f.prompter.shown().size(), 1);
    QVERIFY(f.prompter.shown()[0].text.contains(u"«Адрес плательщика»"_s));
    QCOMPARE(list->model()->rowCount(), 2);
    // A refused add leaves the typed text in the box, with its line break, for the user to
    // correct.
    QCOMPARE(address->toPlainText(), u"ул.\n5"_s);
    f.prompter.clear();

    // Typing into a drop-down's edit field adds no item; a text that is no item's chooses none.
    auto* banks = f.find<QComboBox>(u"Combo2"_s);
    banks->lineEdit()->selectAll();
    test::typeKeys(banks->lineEdit(), u"Новый банк"_s);
    // With its default insert policy an editable QComboBox adds the typed text as a new item on
    // Return, so this is the key to try.
    QTest::keyClick(banks->lineEdit(), Qt::Key_Return);
    QCOMPARE(banks->count(), 2);
    QCOMPARE(banks->currentIndex(), -1);
    QCOMPARE(banks->currentText(), u"Новый банк"_s);

    // The place of the first row is used for two clicks. It stays right because the list does not
    // change between them.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    // The address is then read with toRawText(), because toPlainText() turns a non-breaking blank
    // into an ordinary one and would hide its loss.
    QCOMPARE(f.find<QLineEdit>(u"Text1"_s)->text(), u"Сидоров"_s);
    // The non-breaking blank survives, so storing the document again keeps it.
    QCOMPARE(address->document()->toRawText(), u"г. Тверь,\u00A0ул. Мира"_s);
    QCOMPARE(f.find<QLineEdit>(u"Text9"_s)->text(), u"5"_s);
    QCOMPARE(f.find<QComboBox>(u"Combo1"_s)->currentText(), u"2) ИФНС"_s);
    QCOMPARE(f.find<QComboBox>(u"Combo2"_s)->currentText(), u"2) ВТБ"_s);

    // Changing an input and clicking the same item again brings the document back again.
    test::typeKeys(f.find<QLineEdit>(u"Text1"_s), u"ов"_s);
    // The item is already current and selected, so this click changes neither. The document comes
    // back only if the window reacts to the click itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(f.find<QLineEdit>(u"Text1"_s)->text(), u"Сидоров"_s);

    f.prompter.answerNext(true);
    QTest::mouseClick(f.find<QPushButton>(u"Command4"_s), Qt::LeftButton);
    // The one message is the question answered with yes; a deletion that succeeds reports nothing
    // further.
    QCOMPARE(f.prompter.shown().size(), 1);
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s), cp1251::encode(u"2;0;0;Иванов;;;;;0;0;0;0\r\n"));
    QCOMPARE(list->model()->rowCount(), 1);
    QVERIFY(!list->selectionModel()->hasSelection());

    // The deletion ended the selection: a second press deletes nothing.
    f.prompter.clear();
    QTest::mouseClick(f.find<QPushButton>(u"Command4"_s), Qt::LeftButton);
    QCOMPARE(f.prompter.shown().size(), 1);
    QCOMPARE(f.prompter.shown()[0].icon, test::ScriptedPrompter::Icon::Error);
    QCOMPARE(list->model()->rowCount(), 1);
}

// List1 after each press shows exactly what a read of the file shows: after adds to a
// register whose last line was edited by hand without its CR LF, after a delete, and
// after another writer's line, which makes the next add refused and the list read anew.
void TaxFormWindowTest::listAfterAddsAndDeletes_isWhatTheFileHolds() {
    Fixture f;
    f.writeDirectories();
    // The second line is encoded without crlf(), so the file ends in the middle of a line, as a
    // hand edit can leave it.
    f.dir.write(u"platezhi.pd4"_s, crlf({fiveDocuments[0]}) + cp1251::encode(fiveDocuments[1]));
    f.open(TaxFormVariant::Current);
    QVERIFY(f.prompter.shown().isEmpty());
    // Reads the rows through the model's display text, in list order, so order and content are
    // compared together.
    const auto shown = [&] {
        QStringList items;
        for (int row = 0; row < f.list()->model()->rowCount(); ++row)
            items.append(f.list()->model()->index(row, 0).data().toString());
        return items;
    };
    // On a failed read it gives a marker line that no document equals, so the comparison fails
    // instead of matching an empty list.
    const auto inFile = [&] {
        const Result<FileLines> read = readAll(f.dir.path(u"platezhi.pd4"_s));
        return read ? read->lines : QStringList{u"(unreadable)"_s};
    };
    test::typeKeys(f.find<QLineEdit>(u"Text1"_s), u"Иванов"_s);
    f.press(u"Command3"_s);
    f.press(u"Command3"_s);
    QCOMPARE(shown(), inFile());
    // Two lines and two adds make 4. If the first add had been written straight behind the unended
    // line, the two would read as one line and the count would be 3.
    QCOMPARE(shown().size(), 4);

    f.clickRow(1);
    QCOMPARE(f.payer(), u"Второй"_s);
    f.prompter.answerNext(true);
    f.press(u"Command4"_s);
    QCOMPARE(shown(), inFile());
    QCOMPARE(shown().size(), 3);
    // The deletion left the second document in the inputs, so this add stores that document again.
    f.press(u"Command3"_s);
    QCOMPARE(shown(), inFile());

    // Written past the window: the file now has 5 lines while the list still shows 4. The next
    // press must notice this.
    QVERIFY(appendLine(f.dir.path(u"platezhi.pd4"_s), fiveDocuments[2]).ok());
    f.prompter.clear();
    f.press(u"Command3"_s);
    QCOMPARE(f.prompter.shown().size(), 1);
    QVERIFY(f.prompter.shown()[0].text.contains(u"файл изменился"_s));
    QCOMPARE(shown(), inFile());
    // The last row is the other writer's document and not another copy of the one in the inputs,
    // which shows that the refused press added nothing.
    f.clickRow(int(shown().size()) - 1);
    QCOMPARE(f.payer(), u"Третий"_s);
}

void TaxFormWindowTest::sumButton_totalsIntoText9() {
    Fixture f;
    f.writeDirectories();
    f.open(TaxFormVariant::Current);
    auto* tax = f.find<QLineEdit>(u"Text6"_s);
    // The field starts with "0", which the typed amount has to replace; otherwise the digits would
    // join it.
    tax->selectAll();
    test::typeKeys(tax, u"100"_s);
    QTest::mouseClick(f.find<QPushButton>(u"Command6"_s), Qt::LeftButton);
    QCOMPARE(f.find<QLineEdit>(u"Text9"_s)->text(),
             u"100"_s + QLocale::system().decimalPoint() + u"00"_s);

    // Typed beside the "0" already there, the letter makes the field no number. The message must
    // name that box, and the total must stay as the last good sum left it.
    test::typeKeys(f.find<QLineEdit>(u"Text7"_s), u"x"_s);
    QTest::mouseClick(f.find<QPushButton>(u"Command6"_s), Qt::LeftButton);
    QCOMPARE(f.prompter.shown().size(), 1);
    QVERIFY(f.prompter.shown()[0].text.contains(u"«Пеня»"_s));
    const QString example = u"(например, 2"_s + QLocale::system().decimalPoint() + u"5)"_s;
    QVERIFY2(f.prompter.shown()[0].text.contains(example), qPrintable(f.prompter.shown()[0].text));
    QCOMPARE(f.find<QLineEdit>(u"Text9"_s)->text(),
             u"100"_s + QLocale::system().decimalPoint() + u"00"_s);

    // More than four decimals count rounded to four, half to even; the box keeps what was typed.
    const QString point = QLocale::system().decimalPoint();
    // Text7 goes back to a valid 0. In Text8, 1.23456 counts as 1.2346, so the sum is 100 + 0 +
    // 1.2346 = 101.2346, which Text9 shows with two decimals as 101.23.
    for (const auto& [box, typed] :
         {std::pair{u"Text7"_s, u"0"_s}, std::pair{u"Text8"_s, u"1"_s + point + u"23456"_s}}) {
        auto* edit = f.find<QLineEdit>(box);
        edit->selectAll();
        test::typeKeys(edit, typed);
    }
    f.prompter.clear();
    QTest::mouseClick(f.find<QPushButton>(u"Command6"_s), Qt::LeftButton);
    QCOMPARE(f.prompter.shown().size(), 0);
    QCOMPARE(f.find<QLineEdit>(u"Text9"_s)->text(), u"101"_s + point + u"23"_s);
    QCOMPARE(f.find<QLineEdit>(u"Text8"_s)->text(), u"1"_s + point + u"23456"_s);
}

// The same object name means different things: Command1 prints the Word form in Form5 but the
// front side in Form4. The expected button is kept as an int, and the test casts the request's
// button likewise.
void TaxFormWindowTest::printButtons_callTheHandler_data() {
    QTest::addColumn<TaxFormVariant>("variant");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("expected");
    QTest::newRow("Form5 Печать") << TaxFormVariant::Current << u"Command1"_s
                                  << int(PrintButton::WordForm);
    QTest::newRow("Form4 лицевой")
        << TaxFormVariant::Old << u"Command1"_s << int(PrintButton::FrontSide);
    QTest::newRow("Form4 оборотной")
        << TaxFormVariant::Old << u"Command2"_s << int(PrintButton::BackSide);
}

void TaxFormWindowTest::printButtons_callTheHandler() {
    QFETCH(TaxFormVariant, variant);
    QFETCH(QString, button);
    QFETCH(int, expected);
    Fixture f;
    f.writeDirectories();
    f.open(variant);
    f.find<QComboBox>(u"Combo3"_s)->setCurrentIndex(1);
    QTest::mouseClick(f.find<QCheckBox>(u"Check1"_s), Qt::LeftButton);
    // Unlike an add, printing accepts a line break in the address; the request carries it as CR
    // LF, the text box holds a bare line feed.
    test::typeKeys(f.find<QPlainTextEdit>(u"Text2"_s), u"а"_s);
    QTest::keyClick(f.find<QPlainTextEdit>(u"Text2"_s), Qt::Key_Return);
    test::typeKeys(f.find<QPlainTextEdit>(u"Text2"_s), u"б"_s);

    QTest::mouseClick(f.find<QPushButton>(button), Qt::LeftButton);

    QCOMPARE(f.printer.requests().size(), 1);
    // Refers into the recorder's list, so no further print may be requested while it is used.
    const PrintRequest& request = f.printer.requests()[0];
    QCOMPARE(int(request.button), expected);
    QCOMPARE(request.paymentType.position, 1);
    QCOMPARE(request.paymentType.shown, f.find<QComboBox>(u"Combo3"_s)->itemText(1));
    // This value was taken when the button was pressed. The next click on the box unticks it, and
    // previewNow() must then answer false.
    QVERIFY(request.preview);
    QCOMPARE(request.text(PaymentText::PayerAddress), u"а\r\nб"_s);
    // The switch is read again through the request, live from the window.
    QTest::mouseClick(f.find<QCheckBox>(u"Check1"_s), Qt::LeftButton);
    QVERIFY(!request.previewNow());
}

void TaxFormWindowTest::resize_followsTheRule_neverNegative() {
    Fixture f;
    f.writeDirectories();
    f.open(TaxFormVariant::Current);
    auto* frame1 = f.find<QWidget>(u"Frame1"_s);
    auto* list = f.find<QWidget>(u"List1"_s);

    f.window->resize(twips::toPixels(9015), twips::toPixels(6630));
    // Computed from the size the window really has after the resize, converted back from pixels,
    // so that rounding to whole pixels does not spoil the comparison.
    const TaxFormLayout expected =
        layoutFor(twips::fromPixels(f.window->width()), twips::fromPixels(f.window->height()));
    // Pins the computed layout to fixed numbers; without it the window and layoutFor() could be
    // wrong together. The inner parentheses keep the commas in the braces from splitting the
    // macro's argument.
    QVERIFY(expected == (TaxFormLayout{8665, 8665, 1040}));
    QCOMPARE(frame1->width(), twips::toPixels(8665));
    QCOMPARE(list->width(), twips::toPixels(8665));
    QCOMPARE(list->height(), twips::toPixels(1040));
    QCOMPARE(list->pos(), twips::rect(120, 5040, 1, 1).topLeft());
    QCOMPARE(frame1->height(), twips::toPixels(4215));

    // Above, the list is 9015 - 8665 = 350 narrower and 6630 - 1040 = 5590 lower than the window.
    // Taken off 300 by 3000, that would give -50 and -2590, where 0 is expected.
    f.window->resize(twips::toPixels(300), twips::toPixels(3000));
    QCOMPARE(frame1->width(), 0);
    QCOMPARE(list->width(), 0);
    QCOMPARE(list->height(), 0);
    QCOMPARE(f.find<QWidget>(u"Command5"_s)->geometry(), twips::rect(7680, 4440, 1215, 375));
}

void TaxFormWindowTest::cancel_closesTheWindow() {
    Fixture f;
    f.writeDirectories();
    f.open(TaxFormVariant::Old);
    QApplication::setActiveWindow(&f.area);
    // The Escape key goes by way of the focused field, so the window has to be active first.
    QVERIFY(QTest::qWaitForWindowActive(&f.area));
    const QByteArray before = f.dir.read(u"platezhi.pd4"_s);
    test::typeKeys(f.find<QLineEdit>(u"Text1"_s), u"не сохранено"_s);
    QTest::keyClick(f.find<QLineEdit>(u"Text1"_s), Qt::Key_Escape);
    QTRY_VERIFY(f.window.isNull());
    // Closing with typed but unsaved input must ask nothing of the register: its bytes are the
    // same as before.
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s), before);

    // The second way out, tried in the other variant: the button instead of the key. The same
    // fixture can open again because the first window is gone.
    f.open(TaxFormVariant::Current);
    QTest::mouseClick(f.find<QPushButton>(u"Command5"_s), Qt::LeftButton);
    QTRY_VERIFY(f.window.isNull());
}

// The story of a mistaken deletion: the inputs still hold the deleted document, so
// "Добавить" puts it back; nothing is highlighted or selected after the deletion.
void TaxFormWindowTest::deletion_keepsTheInputs_highlightsAndSelectsNothing() {
    QFETCH(TaxFormVariant, variant);
    Fixture f;
    f.writeDirectories();
    // A copy that follows each expected change of the file, so crlf(documents) is the content the
    // file should have at any step.
    QStringList documents = fiveDocuments;
    f.dir.writeLines(u"platezhi.pd4"_s, documents);
    f.open(variant);

    f.clickRow(2);
    QCOMPARE(f.payer(), u"Третий"_s);
    f.prompter.answerNext(true);
    f.press(u"Command4"_s);
    // Takes the line out of the expected content and keeps it for the add further down.
    const QString third = documents.takeAt(2);
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s), crlf(documents));
    QCOMPARE(f.payer(), u"Третий"_s);
    QCOMPARE(f.find<QComboBox>(u"Combo3"_s)->currentText(), u"2) Сбор"_s);
    // Both are checked, as a list view can have a current item without any selected one, and the
    // arrow keys would go on from it.
    QCOMPARE(f.highlighted(), QList<int>{});
    QVERIFY(!f.list()->currentIndex().isValid());

    f.prompter.clear();
    f.press(u"Command4"_s);
    // Without a selection the press ends in an error message, not in the question whether to
    // delete.
    QCOMPARE(f.prompter.shown().size(), 1);
    QCOMPARE(f.prompter.shown()[0].icon, test::ScriptedPrompter::Icon::Error);
    QCOMPARE(f.prompter.unansweredQuestions(), 0);

    f.press(u"Command3"_s);
    // The document put back goes to the end of the file, not to its old third place.
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s), crlf(documents) + crlf({third}));
    QCOMPARE(f.highlighted(), QList<int>{});

    // Answered No: the highlight and the inputs stay.
    f.clickRow(0);
    f.prompter.answerNext(false);
    f.press(u"Command4"_s);
    QCOMPARE(f.highlighted(), QList<int>{0});
    QCOMPARE(f.payer(), u"Первый"_s);
}

// A rewrite that fails (a file size limit stands for a full disk) leaves the document
// highlighted, shown and selected, and the retry deletes exactly that one.
void TaxFormWindowTest::failedDeletion_keepsTheSelection_andTheRetryDeletesIt() {
    QFETCH(TaxFormVariant, variant);
    Fixture f;
    f.writeDirectories();
    QStringList documents = fiveDocuments;
    f.dir.writeLines(u"platezhi.pd4"_s, documents);
    const QByteArray before = f.dir.read(u"platezhi.pd4"_s);
    f.open(variant);

    f.clickRow(2);
    {
        // The limit lasts until the end of this block. It has to be gone before the retry, which
        // could not write its file either.
        test::FileSizeLimit full(8);
        if (!full.active())
            QSKIP("no file size limit on this system");
        f.prompter.answerNext(true);
        f.press(u"Command4"_s);
    }
    // Two messages: first the question, answered yes, then the error about the rewrite at index 1.
    QCOMPARE(f.prompter.shown().size(), 2);
    QCOMPARE(f.prompter.shown()[1].icon, test::ScriptedPrompter::Icon::Error);
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s), before);
    QCOMPARE(f.highlighted(), QList<int>{2});
    QCOMPARE(f.payer(), u"Третий"_s);
    QCOMPARE(f.list()->model()->rowCount(), 5);

    // No click comes before this retry, so it can delete the right document only if the failed
    // attempt kept the selection.
    f.prompter.answerNext(true);
    f.press(u"Command4"_s);
    documents.removeAt(2);
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s), crlf(documents));
    QCOMPARE(f.payer(), u"Третий"_s);
}

// Добавить keeps the selected document highlighted, and Удалить then deletes it: the way to
// correct a stored document. When the file changed meanwhile, the reload ends the selection.
void TaxFormWindowTest::deleteRightAfterAdd_deletesTheHighlightedDocument() {
    QFETCH(TaxFormVariant, variant);
    Fixture f;
    f.writeDirectories();
    QStringList documents = fiveDocuments;
    f.dir.writeLines(u"platezhi.pd4"_s, documents);
    f.open(variant);

    f.clickRow(1);
    auto* payer = f.find<QLineEdit>(u"Text1"_s);
    // Moves the cursor behind the name, so that the typed words extend it and do not land
    // somewhere inside.
    QTest::keyClick(payer, Qt::Key_End);
    test::typeKeys(payer, u" исправлен"_s);
    f.press(u"Command3"_s);
    // The highlight stays on the old version at row 1; the corrected one was added at the end. The
    // deletion that follows therefore removes the old version.
    QCOMPARE(f.highlighted(), QList<int>{1});
    f.prompter.answerNext(true);
    f.press(u"Command4"_s);
    // replace() changes documents[1] itself as well. That does no harm, as corrected is its own
    // copy and the element is removed on the next line.
    const QString corrected = documents[1].replace(u"Второй"_s, u"Второй исправлен"_s);
    documents.removeAt(1);
    documents.append(corrected);
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s), crlf(documents));

    // Another program takes the first document out before Добавить: nothing is added, the
    // list shows the file again and the selection ends.
    f.clickRow(1);
    // After the correction the order is first, third, fourth, fifth, corrected second, so row 1 is
    // now the third document.
    QCOMPARE(f.payer(), u"Третий"_s);
    documents.removeFirst();
    f.dir.writeLines(u"platezhi.pd4"_s, documents);
    f.prompter.clear();
    f.press(u"Command3"_s);
    QCOMPARE(f.prompter.shown().size(), 1);
    QVERIFY2(f.prompter.shown()[0].text.contains(u"прочитан из файла заново"_s),
             qPrintable(f.prompter.shown()[0].text));
    QCOMPARE(f.highlighted(), QList<int>{});
    // Four rows: the reload shows the shorter file, without the document that the refused press
    // wanted to add.
    QCOMPARE(f.list()->model()->rowCount(), documents.size());
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s), crlf(documents));
    f.prompter.clear();
    f.press(u"Command4"_s);
    QCOMPARE(f.prompter.shown().size(), 1);
    QCOMPARE(f.prompter.unansweredQuestions(), 0);
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s), crlf(documents));
}

// An item that is no document selects nothing, but the arrow keys go on from it; a click
// on the item the keys selected brings it back again; Ctrl and a click end the selection.
void TaxFormWindowTest::keysSelectLikeClicks_andTheHighlightIsTheSelection() {
    QFETCH(TaxFormVariant, variant);
    Fixture f;
    f.writeDirectories();
    // The first line is empty: it makes an item in the list, but there is no document behind it.
    f.dir.writeLines(u"platezhi.pd4"_s, {QString(), fiveDocuments[0], fiveDocuments[1]});
    f.open(variant);

    // Nothing is highlighted, yet the click makes this item the current one, which is why Down
    // leads to row 1 and not to row 0.
    f.clickRow(0);
    QCOMPARE(f.highlighted(), QList<int>{});
    QCOMPARE(f.payer(), QString());
    QTest::keyClick(f.list(), Qt::Key_Down);
    QCOMPARE(f.highlighted(), QList<int>{1});
    QCOMPARE(f.payer(), u"Первый"_s);
    QTest::keyClick(f.list(), Qt::Key_Down);
    QCOMPARE(f.highlighted(), QList<int>{2});
    QCOMPARE(f.payer(), u"Второй"_s);
    QCOMPARE(f.find<QComboBox>(u"Combo1"_s)->currentText(), u"2) ИФНС"_s);

    test::typeKeys(f.find<QLineEdit>(u"Text1"_s), u" и ещё"_s);
    f.clickRow(2);
    QCOMPARE(f.payer(), u"Второй"_s);

    // Back to the empty item: no document is selected, and the inputs keep the last one.
    QTest::keyClick(f.list(), Qt::Key_Up);
    // The first Up brought back row 1, the second reaches the empty item. The payer is therefore
    // that of row 1 and no longer that of row 2.
    QTest::keyClick(f.list(), Qt::Key_Up);
    QCOMPARE(f.highlighted(), QList<int>{});
    QCOMPARE(f.payer(), u"Первый"_s);
    f.prompter.clear();
    f.press(u"Command4"_s);
    QCOMPARE(f.prompter.shown().size(), 1);
    QCOMPARE(f.prompter.unansweredQuestions(), 0);

    f.clickRow(1);
    QCOMPARE(f.highlighted(), QList<int>{1});
    // Ctrl with a click takes the selected item out of the selection. The inputs keep the
    // document, but it can no longer be deleted.
    f.clickRow(1, Qt::ControlModifier);
    QCOMPARE(f.highlighted(), QList<int>{});
    QCOMPARE(f.payer(), u"Первый"_s);
    f.prompter.clear();
    f.press(u"Command4"_s);
    QCOMPARE(f.prompter.shown().size(), 1);
    QCOMPARE(f.prompter.unansweredQuestions(), 0);
    QCOMPARE(f.list()->model()->rowCount(), 3);
}

// What the edit field of a drop-down list shows is what is stored and printed.
void TaxFormWindowTest::dropDownText_choosesTheItemOfEqualTextOrNone() {
    Fixture f;
    f.writeDirectories();
    // A template is present, so the print that is refused below is not refused for want of one.
    f.dir.write(u"pd4n.pd4"_s, QByteArrayLiteral("word template"));
    // The second document has recipient position 9 where there are three recipients, so it can be
    // listed but not fully brought back.
    f.dir.writeLines(u"platezhi.pd4"_s,
                     {u"2;0;1;Сидоров;;;;;5;0;0;5"_s, u"9;1;1;Неверный получатель;;;;;0;0;0;0"_s});
    f.printThroughOffice();
    f.open(TaxFormVariant::Current);
    auto* banks = f.find<QComboBox>(u"Combo2"_s);
    const auto lastLine = [&] {
        // The file ends with a line end, so split() yields an empty last piece and the last line
        // is the one before it, still with its CR. The file must hold at least one finished line.
        const QList<QByteArray> lines = f.dir.read(u"platezhi.pd4"_s).split('\n');
        return lines.at(lines.size() - 2);
    };

    f.typeInto(u"Combo2"_s, u"2) ВТБ"_s);
    QCOMPARE(banks->currentIndex(), 1);
    f.press(u"Command3"_s);
    QCOMPARE(lastLine(), QByteArray("0;1;0;;;;;;0;0;0;0\r"));
    f.prompter.clear();

    // A text that is no item's chooses none: Добавить stores -1 and the print refuses.
    f.typeInto(u"Combo2"_s, u"ВТБ"_s);
    // The text lacks the "2) " that belongs to the item's text, so it is no match, although it is
    // the bank's name.
    QCOMPARE(banks->currentIndex(), -1);
    QTest::keyClick(banks->lineEdit(), Qt::Key_Return);
    QCOMPARE(banks->currentText(), u"ВТБ"_s);
    f.press(u"Command3"_s);
    QCOMPARE(lastLine(), QByteArray("0;-1;0;;;;;;0;0;0;0\r"));

    // S changes the total only; the typed text stays.
    f.press(u"Command6"_s);
    QCOMPARE(f.find<QLineEdit>(u"Text9"_s)->text(),
             u"0"_s + QLocale::system().decimalPoint() + u"00"_s);
    QCOMPARE(banks->currentText(), u"ВТБ"_s);

    f.press(u"Command1"_s);
    QCOMPARE(f.prompter.shown().size(), 1);
    QVERIFY2(f.prompter.shown()[0].text.contains(u"Не выбран банк."_s),
             qPrintable(f.prompter.shown()[0].text));
    // The refusal comes before any office application is started.
    QVERIFY(f.office.applications().isEmpty());

    // Only the item's exact text chooses it.
    f.typeInto(u"Combo2"_s, u"2) втб"_s);
    // The default completer of an editable QComboBox ignores case; here a difference in case alone
    // must leave the choice empty.
    QCOMPARE(banks->currentIndex(), -1);
    f.typeInto(u"Combo2"_s, u"1) Сбербанк"_s);
    QCOMPARE(banks->currentIndex(), 0);

    // A document whose recipient is missing stops before the bank: the typed text stays.
    f.typeInto(u"Combo2"_s, u"Другой"_s);
    f.prompter.clear();
    // Position 9 finds no recipient, and the document's bank, position 1, is then not set: the
    // field keeps the typed text.
    f.clickRow(1);
    QCOMPARE(f.prompter.shown().size(), 1);
    QCOMPARE(f.prompter.shown()[0].text, u"Нет данных по банку!"_s);
    QCOMPARE(banks->currentText(), u"Другой"_s);
    QCOMPARE(banks->currentIndex(), -1);

    // Bringing a document back chooses its items, edit fields included.
    f.clickRow(0);
    // The first document has bank 0 and recipient 2. Both the index and the edit field must
    // follow, replacing the text typed before.
    QCOMPARE(banks->currentIndex(), 0);
    QCOMPARE(banks->currentText(), u"1) Сбербанк"_s);
    QCOMPARE(f.find<QComboBox>(u"Combo1"_s)->currentText(), u"3) Третий"_s);
}

void TaxFormWindowTest::selectAndAdd_writesTheDocumentBackByteForByte_data() {
    QTest::addColumn<TaxFormVariant>("variant");
    QTest::addColumn<QByteArray>("line"); // a register line without its CR LF
    QTest::addColumn<bool>("editPayer");  // the payer's first character deleted first

    QByteArray controls, ascii, upper;
    // All control bytes, the zero byte included, except CR and LF, which would end the register
    // line.
    for (int b = 0; b < 0x20; ++b) {
        if (b != '\r' && b != '\n')
            controls += char(b);
    }
    // Leaves out the semicolon, since inside a field it would start the next one and shift those
    // after it.
    for (int b = 0x20; b < 0x80; ++b) {
        if (b != ';')
            ascii += char(b);
    }
    // Includes 0x98, to which code page 1251 assigns no character; it has to come back as the same
    // byte too.
    for (int b = 0x80; b < 0x100; ++b)
        upper += char(b);
    // Puts the same bytes into all nine fields, so each input is tried with them. For example,
    // "2;0;0" and "a" give "2;0;0" followed by nine times ";a".
    const auto document = [](const QByteArray& positions, const QByteArray& field) {
        QByteArray line = positions;
        for (int i = 0; i < 9; ++i)
            line += ';' + field;
        return line;
    };
    // The cases of 40000 characters exceed the 32767 that a QLineEdit takes by default, so a box
    // left at that limit would cut the text. The position -1 stands for a list without a chosen
    // item.
    const struct {
        const char* name;
        QByteArray line;
        bool edit = false;
    } cases[] = {
        {"control characters", document("2;1;0", controls)},
        {"ASCII", document("0;0;1", ascii)},
        {"bytes 0x80-0xFF", document("1;1;1", upper)},
        {"no-break spaces", document("2;0;0", "\xE3.\xA0\xD2\xE2\xE5\xF0\xFC,\xA0\xF3\xEB.\xA0")},
        {"no item chosen", document("-1;-1;-1", "a")},
        {"40000 characters", document("0;1;0", QByteArray(40000, '\xC6'))},
        {"40000 characters, payer edited", document("0;1;0", QByteArray(40000, '\xC6')), true},
    };
    // Seven cases in two variants make 14 rows; the variant in the row name keeps the names apart.
    for (const auto& [name, line, edit] : cases) {
        QTest::addRow("Form5, %s", name) << TaxFormVariant::Current << line << edit;
        QTest::addRow("Form4, %s", name) << TaxFormVariant::Old << line << edit;
    }
}

// A document brought back and stored again with "Добавить" is the same line, byte for byte.
void TaxFormWindowTest::selectAndAdd_writesTheDocumentBackByteForByte() {
    QFETCH(TaxFormVariant, variant);
    QFETCH(QByteArray, line);
    QFETCH(bool, editPayer);
    Fixture f;
    f.writeDirectories();
    f.dir.write(u"platezhi.pd4"_s, line + "\r\n");
    f.open(variant);

    f.clickRow(0);
    // Bringing the document back must raise no message. Comparing with an empty list, rather than
    // counting, also fails if anything at all was recorded.
    QCOMPARE(f.prompter.shown(), QList<test::ScriptedPrompter::Shown>{});
    QByteArray stored = line;
    if (editPayer) {
        auto* payer = f.find<QLineEdit>(u"Text1"_s);
        payer->setFocus();
        QTest::keyClick(payer, Qt::Key_Home);
        QTest::keyClick(payer, Qt::Key_Delete);
        // For "0;1;0;..." the loop finds the semicolons at 1, 3 and 5, so byte 6 is removed from
        // the expected line. One byte is one character in this code page, which matches a single
        // Delete key.
        qsizetype payerStart = -1; // after the third ';': field 3, the payer's name
        for (int i = 0; i < 3; ++i)
            payerStart = line.indexOf(';', payerStart + 1);
        stored.remove(payerStart + 1, 1);
    }
    f.press(u"Command3"_s);
    QCOMPARE(f.prompter.shown(), QList<test::ScriptedPrompter::Shown>{});
    // The stored line must stay as it was, also when the payer was edited; the add writes a second
    // line after it.
    const QByteArray expected = line + "\r\n" + stored + "\r\n";
    const QByteArray after = f.dir.read(u"platezhi.pd4"_s);
    // Nine fields of 40000 characters make a line of over 360000 bytes, so the failure names the
    // first differing byte and both sizes instead of the contents. If one is the beginning of the
    // other, that position is the shorter size.
    if (after != expected) {
        qsizetype i = 0;
        while (i < after.size() && i < expected.size() && after[i] == expected[i])
            ++i;
        QFAIL(qPrintable(u"the lines differ from byte %1 on (sizes %2 and %3)"_s.arg(i)
                             .arg(after.size())
                             .arg(expected.size())));
    }
}

// Provides main() with a QApplication, which widgets need. The moc output is included after it
// because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TaxFormWindowTest)
#include "taxformwindow_test.moc"
