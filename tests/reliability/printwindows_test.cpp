// Prints pressed in the real windows while the files behind them change or hold what
// the template cannot take: the print refuses before anything starts and says why.
// docs/reliability.md lists each case.

#include "directories/directorydescription.h"
#include "directories_ui/directorywindow.h"
#include "ooxml/ooxmlengine.h"
#include "ooxmlfixtures.h"
#include "printing/printoperations.h"
#include "records/cp1251.h"
#include "taxform_ui/taxformwindow.h"
#include "taxformworkspace.h"
#include "testfolders.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

// Lets addColumn and QFETCH carry these types in the data table. The macro has to stand outside
// any namespace, with the full type name.
Q_DECLARE_METATYPE(kvitor::TaxFormVariant)
Q_DECLARE_METATYPE(kvitor::DirectoryId)

namespace {

using Icon = test::ScriptedPrompter::Icon;

const QStringList fourBanks{u"1;Сбербанк;044525225;30101810400000000225"_s,
                            u"2;ВТБ;044525187;30101810700000000187"_s,
                            u"3;Альфа-Банк;044525593;30101810200000000593"_s,
                            u"4;Газпромбанк;044525823;30101810200000000823"_s};

// The program directory, the workspace and the print handler of a running program,
// printing against the recording office.
struct Program : test::TaxFormWorkspace {
    // The directories and templates are written before a test opens any window on them. The
    // templates are mere marker bytes, as these tests look at what the recording office was told,
    // not at a filled file.
    Program()
        : TaxFormWorkspace(QSize(1200, 800)) {
        writeDirectories(
            {.recipients = {u"1;УФК по г. Москве;45293554000;7726062105;40101810800000010041"_s},
             .banks = fourBanks,
             .paymentTypes = {u"1;Налог на имущество;18210601020031000110"_s}});
        dir.write(u"pd4n.pd4"_s, QByteArrayLiteral("word template"));
        dir.write(u"pd4.pd4"_s, QByteArrayLiteral("sheet template"));
        printThroughOffice();
        area.show();
    }
};

QByteArray ourTemplate(const QString& name) {
    QFile file(test::templatePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stops the whole run when the control is missing, so callers use the result without a null check.
// QVERIFY would not do here: on failure it returns without a value, which a function giving a
// pointer cannot.
template <typename T>
T* control(QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// The bytes a directory file should hold: each line in cp1251 and closed by CR LF, the last one
// too.
QByteArray crlfLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1251::encode(line) + "\r\n";
    return bytes;
}

// The row counts from 0. visualRect() is in the coordinates of the viewport, so the click goes to
// the viewport and not to the list itself.
void clickRow(QWidget* window, int row) {
    auto* list = control<QListView>(window, u"List1"_s);
    const QRect item = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
}

} // namespace

// Each test builds its own workspace, so none depends on what another left in the files or the
// prompter. QTest pairs a test with its data by name: the slot ending in "_data" must keep the
// name of the test it feeds.
class PrintWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bankDeletedInForm1_refusesTheOtherBank();
    void renamedInItsWindow_printsUnderTheNewName_untilALineAboveGoes_data();
    void renamedInItsWindow_printsUnderTheNewName_untilALineAboveGoes();
    void innTypedWithSpaces_refusedBeforeTheLabelIsOverwritten();
};

// "Банки" open beside the tax form: deleting bank line 1 moves "3) Альфа-Банк" out of
// position 2, where "4) Газпромбанк" now is; the print must not fill that bank.
void PrintWindowsTest::bankDeletedInForm1_refusesTheOtherBank() {
    Program program;
    QPointer<QMdiSubWindow> form5 = program.open(TaxFormVariant::Current);
    QPointer<QMdiSubWindow> form1 = program.show(
        createDirectoryWindow(DirectoryId::Banks, program.dir.dir(), program.prompter));
    // Simulated clicks need windows that are on the screen, so this comes before the first one.
    QVERIFY(QTest::qWaitForWindowExposed(&program.area));
    QCOMPARE(form5->objectName(), u"Form5"_s);
    QCOMPARE(form1->objectName(), u"Form1"_s);

    auto* banks = control<QComboBox>(form5, u"Combo2"_s);
    banks->setCurrentIndex(2);
    QCOMPARE(banks->currentText(), u"3) Альфа-Банк"_s);

    clickRow(form1, 0);
    // The answer is queued before the click, because the question about deleting comes up while
    // the click is being handled.
    program.prompter.answerNext(true);
    QTest::mouseClick(control<QPushButton>(form1, u"Command4"_s), Qt::LeftButton);
    // The remaining lines keep their keys 2, 3 and 4; deleting does not number them anew. That is
    // how a moved record can be told from the chosen one.
    QCOMPARE(program.dir.read(u"bank.pd4"_s), crlfLines(fourBanks.mid(1)));
    // Counted after the deletion, so that whatever it showed is not taken for the message of the
    // print.
    const qsizetype shownBefore = program.prompter.shown().size();

    QTest::mouseClick(control<QPushButton>(form5, u"Command1"_s), Qt::LeftButton);

    QVERIFY(program.office.log().isEmpty());
    QCOMPARE(program.prompter.shown().size(), shownBefore + 1);
    const test::ScriptedPrompter::Shown& shown = program.prompter.shown().last();
    QCOMPARE(shown.icon, Icon::Error);
    // The text counts lines from 1, so combo index 2 is "строка 3". The file now has keys 2, 3, 4,
    // and its third line is key 4, "Газпромбанк".
    QCOMPARE(shown.text,
             u"Документ не напечатан.\n\nВыбранный банк «3) Альфа-Банк» (строка 3 списка) больше "
             u"не совпадает с записью в файле «bank.pd4»: там теперь «4) Газпромбанк». "
             u"Справочник «Банки» изменился после открытия окна; закройте окно и откройте его "
             u"снова, чтобы увидеть текущий список."_s);
}

void PrintWindowsTest::renamedInItsWindow_printsUnderTheNewName_untilALineAboveGoes_data() {
    QTest::addColumn<TaxFormVariant>("variant");
    QTest::addColumn<DirectoryId>("directory");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("cell"); // Form5: "row,column" of the word table; Form4: on "lic"
    const struct {
        DirectoryId id;
        const char* window;
        QString combo;
        QString newName;
        QString wordCell;
        QString sheetCell;
    } directories[] = {
        {DirectoryId::Banks, "Банки", u"Combo2"_s, u"Банк Новый"_s, u"6,24"_s, u"f7"_s},
        {DirectoryId::Recipients, "Получатели", u"Combo1"_s, u"УФК Тула"_s, u"2,3"_s, u"l2"_s},
        {DirectoryId::PaymentTypes, "Виды", u"Combo3"_s, u"Сбор Новый"_s, u"10,3"_s, u"g10"_s},
    };
    // Three directories by two forms give six rows. Only the cell differs between the forms: for
    // the bank it is row 6, column 24 of the word table, or f7 on the sheet.
    for (const auto& d : directories) {
        QTest::addRow("Form5, %s", d.window)
            << TaxFormVariant::Current << d.id << d.combo << d.newName << d.wordCell;
        QTest::addRow("Form4, %s", d.window)
            << TaxFormVariant::Old << d.id << d.combo << d.newName << d.sheetCell;
    }
}

// The user chooses the second record in the tax form, renames it in its directory window
// open beside it and prints: the same record (same key) prints under its new name. Once
// the first line is deleted, the second position holds another record: refused.
void PrintWindowsTest::renamedInItsWindow_printsUnderTheNewName_untilALineAboveGoes() {
    QFETCH(TaxFormVariant, variant);
    QFETCH(DirectoryId, directory);
    QFETCH(QString, combo);
    QFETCH(QString, newName);
    QFETCH(QString, cell);
    Program program;
    // Replaces the one-line files of the constructor, since the test needs a second record to
    // rename and a third to move up. It must come before the windows open; the banks already have
    // four lines.
    program.dir.writeLines(u"polplat.pd4"_s,
                           {u"1;УФК по г. Москве;45293554000;7726062105;40101810800000010041"_s,
                            u"2;УФК по Тульской обл.;70701000001;7727406020;03100643000000018500"_s,
                            u"3;УФК по МО;46000000000;7702000001;03100643000000014800"_s});
    program.dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог на имущество;18210601020031000110"_s,
                                              u"2;Земельный налог;18210606043031000110"_s,
                                              u"3;НДФЛ;18210102010011000110"_s});
    QPointer<QMdiSubWindow> form = program.open(variant);
    QPointer<QMdiSubWindow> editor =
        program.show(createDirectoryWindow(directory, program.dir.dir(), program.prompter));
    QVERIFY(QTest::qWaitForWindowExposed(&program.area));
    QVERIFY(program.prompter.shown().isEmpty());

    auto* list = control<QComboBox>(form, combo);
    list->setCurrentIndex(1);
    const QString shown = list->currentText();
    QVERIFY(shown.startsWith(u"2) "_s));

    // The names of the boxes and buttons come from the description, so one test body serves all
    // three directories. Field 0 of a record is its key and field 1 its name, as in "2;ВТБ;...".
    const DirectoryDescription& description = directoryDescription(directory);
    QString nameBox;
    for (const DirectoryBox& box : description.boxes) {
        if (box.field == 1)
            nameBox = box.name;
    }
    clickRow(editor, 1);
    QWidget* name = control<QWidget>(editor, nameBox);
    // Selects the old name, so that the typed one replaces it instead of being added to it.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    test::typeKeys(name, newName);
    QTest::mouseClick(control<QPushButton>(editor, description.buttons[DirectoryButton::Save].name),
                      Qt::LeftButton);
    const QByteArray file = program.dir.read(description.fileName);
    // The line break before "2;" ties the key to the start of a line, and the ';' after the name
    // shows that nothing of the old name is left behind it.
    QVERIFY2(file.contains(cp1251::encode(u"\r\n2;"_s + newName + u';')), file.constData());

    QTest::mouseClick(control<QPushButton>(form, u"Command1"_s), Qt::LeftButton);

    // value(0) gives an empty entry when nothing was shown, which is the passing case; [0] would
    // then read past the end of the list.
    QVERIFY2(program.prompter.shown().isEmpty(),
             qPrintable(program.prompter.shown().value(0).text));
    QCOMPARE(program.office.applications().size(), 1);
    const fake::RecordingOffice::Application& printed = program.office.applications().first();
    QVERIFY(printed.printed);
    // The cell text is split only for the word form: "6,24" gives row 6 and column 24 of table 1.
    // The sheet takes its cell name as it is.
    if (variant == TaxFormVariant::Current)
        QCOMPARE(
            printed.wordCell(1, cell.section(u',', 0, 0).toInt(), cell.section(u',', 1, 1).toInt()),
            newName);
    else
        QCOMPARE(printed.sheetCell(u"lic"_s, cell), newName);
    QCOMPARE(list->currentText(), shown); // the list is not read again

    // The first line deleted: the record at the second position is now key 3.
    clickRow(editor, 0);
    program.prompter.answerNext(true);
    QTest::mouseClick(
        control<QPushButton>(editor, description.buttons[DirectoryButton::Delete].name),
        Qt::LeftButton);
    // Drops what the deletion showed, so that the count of one below is the message of the print
    // alone.
    program.prompter.clear();
    QTest::mouseClick(control<QPushButton>(form, u"Command1"_s), Qt::LeftButton);
    // Still the one application of the first print: the refused one started none.
    QCOMPARE(program.office.applications().size(), 1);
    QCOMPARE(program.prompter.shown().size(), 1);
    QCOMPARE(program.prompter.shown()[0].icon, Icon::Error);
    QVERIFY2(program.prompter.shown()[0].text.contains(u"(строка 2 списка) больше не совпадает"_s),
             qPrintable(program.prompter.shown()[0].text));
    // In each of the three directories the third record has key 3 and moves to position 2, so the
    // start "3) " fits every row whatever the name after it.
    QVERIFY2(program.prompter.shown()[0].text.contains(u"там теперь «3) "_s),
             qPrintable(program.prompter.shown()[0].text));
}

// The built-in engine counts the boxes in our real template before anything starts: the
// payer's INN typed with spaces would run over the "№ л/сч." label into the account.
void PrintWindowsTest::innTypedWithSpaces_refusedBeforeTheLabelIsOverwritten() {
    // Takes the plain workspace instead of Program, because the count of boxes needs the real
    // template and the built-in engine. The handler is set before the form is opened.
    test::TaxFormWorkspace w(QSize(1200, 800));
    w.writeDirectories(
        {.recipients = {u"1;УФК по г. Москве;45293554000;7726062105;40101810800000010041"_s},
         .banks = fourBanks,
         .paymentTypes = {u"1;Налог на имущество;18210601020031000110"_s}});
    w.dir.write(u"pd4n.pd4"_s, ourTemplate(u"pd4n.pd4"_s));
    auto& output = w.keep<test::RecordingOutput>();
    auto& work = w.keep<QTemporaryDir>();
    auto& engine = w.keep<OoxmlEngine>(output, work.path());
    w.setPrinting(w.keep<OfficePrintHandler>(engine, w.prompter, w.dir.dir()));
    QPointer<QMdiSubWindow> form5 = w.open(TaxFormVariant::Current);
    test::ScriptedPrompter& prompter = w.prompter;
    QVERIFY(QTest::qWaitForWindowExposed(&w.area));

    auto* inn = control<QLineEdit>(form5, u"Text3"_s);
    // Twelve digits and two spaces make 14 characters for 12 boxes. The digits alone would fit
    // exactly, so it is the spaces that cause the refusal.
    test::typeKeys(inn, u"7701 0000 0000"_s);
    QTest::mouseClick(control<QPushButton>(form5, u"Command1"_s), Qt::LeftButton);

    // Neither a call to the output nor a file in the work folder: the refusal comes before a
    // filled copy is left there.
    QVERIFY(output.calls.isEmpty());
    QVERIFY(QDir(work.path()).isEmpty());
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(prompter.shown()[0].icon, Icon::Error);
    QCOMPARE(prompter.shown()[0].text,
             u"Документ не напечатан.\n\n«ИНН плательщика» не помещается в шаблон «pd4n.pd4»: "
             u"знаков в нём 14, а клеток для него 12 (без пробелов и других знаков между "
             u"цифрами)."_s);

    // Without the spaces it fits, and the print goes ahead.
    inn->selectAll();
    test::typeKeys(inn, u"770100000000"_s);
    QTest::mouseClick(control<QPushButton>(form5, u"Command1"_s), Qt::LeftButton);
    // Still the one message of the refused print, so the second print showed nothing.
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(output.calls.size(), 1);
    QVERIFY(output.calls[0].startsWith(u"print "_s));
}

// The test class is declared in a .cpp file, so the code moc makes for its Q_OBJECT is included
// here, after the class it refers to.
QTEST_MAIN(PrintWindowsTest)
#include "printwindows_test.moc"
