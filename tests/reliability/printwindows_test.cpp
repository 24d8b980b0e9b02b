// Prints pressed in the real windows while the files behind them change or hold what
// the template cannot take: the print refuses before anything starts and says why.
// docs/reliability.md lists each case.

#include "directories_ui/directorywindow.h"
#include "ooxmlfixtures.h"
#include "printing_fake/recordingoffice.h"
#include "ooxml/ooxmlengine.h"
#include "printing/printoperations.h"
#include "records/cp1251.h"
#include "scriptedprompter.h"
#include "taxform_ui/taxformwindow.h"
#include "tempprogramdir.h"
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

namespace {

using Icon = test::ScriptedPrompter::Icon;

const QStringList fourBanks{u"1;Сбербанк;044525225;30101810400000000225"_s,
                            u"2;ВТБ;044525187;30101810700000000187"_s,
                            u"3;Альфа-Банк;044525593;30101810200000000593"_s,
                            u"4;Газпромбанк;044525823;30101810200000000823"_s};

// The program directory, the workspace and the print handler of a running program,
// printing against the recording office.
struct Program {
    test::TempProgramDir dir;
    test::ScriptedPrompter prompter;
    fake::RecordingOffice office;
    OfficePrintHandler printer{office, prompter, dir.dir()};
    QMdiArea area;

    Program() {
        dir.writeLines(u"bank.pd4"_s, fourBanks);
        dir.writeLines(u"polplat.pd4"_s,
                       {u"1;УФК по г. Москве;45293554000;7726062105;40101810800000010041"_s});
        dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог на имущество;18210601020031000110"_s});
        dir.write(u"pd4n.pd4"_s, QByteArrayLiteral("word template"));
        dir.write(u"pd4.pd4"_s, QByteArrayLiteral("sheet template"));
        area.resize(1200, 800);
        area.show();
    }

    QMdiSubWindow* show(QMdiSubWindow* window) {
        area.addSubWindow(window);
        window->show();
        return window;
    }
};

QByteArray ourTemplate(const QString& name) {
    QFile file(test::templatePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Types the text key by key, as a user would.
void type(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

template <typename T>
T* control(QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

QByteArray crlfLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1251::encode(line) + "\r\n";
    return bytes;
}

void clickRow(QWidget* window, int row) {
    auto* list = control<QListView>(window, u"List1"_s);
    const QRect item = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
}

} // namespace

class PrintWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bankDeletedInForm1_refusesTheOtherBank();
    void innTypedWithSpaces_refusedBeforeTheLabelIsOverwritten();
};

// "Банки" open beside the tax form: deleting bank line 1 moves "3) Альфа-Банк" out of
// position 2, where "4) Газпромбанк" now is; the print must not fill that bank.
void PrintWindowsTest::bankDeletedInForm1_refusesTheOtherBank() {
    Program program;
    QPointer<QMdiSubWindow> form5 = program.show(createTaxFormWindow(
        TaxFormVariant::Current, program.dir.dir(), program.prompter, program.printer));
    QPointer<QMdiSubWindow> form1 = program.show(
        createDirectoryWindow(DirectoryId::Banks, program.dir.dir(), program.prompter));
    QVERIFY(QTest::qWaitForWindowExposed(&program.area));
    QCOMPARE(form5->objectName(), u"Form5"_s);
    QCOMPARE(form1->objectName(), u"Form1"_s);

    auto* banks = control<QComboBox>(form5, u"Combo2"_s);
    banks->setCurrentIndex(2);
    QCOMPARE(banks->currentText(), u"3) Альфа-Банк"_s);

    clickRow(form1, 0);
    program.prompter.answerNext(true);
    QTest::mouseClick(control<QPushButton>(form1, u"Command4"_s), Qt::LeftButton);
    QCOMPARE(program.dir.read(u"bank.pd4"_s), crlfLines(fourBanks.mid(1)));
    const qsizetype shownBefore = program.prompter.shown().size();

    QTest::mouseClick(control<QPushButton>(form5, u"Command1"_s), Qt::LeftButton);

    QVERIFY(program.office.log().isEmpty());
    QCOMPARE(program.prompter.shown().size(), shownBefore + 1);
    const test::ScriptedPrompter::Shown& shown = program.prompter.shown().last();
    QCOMPARE(shown.icon, Icon::Error);
    QCOMPARE(shown.text,
             u"Документ не напечатан.\n\nВыбранный банк «3) Альфа-Банк» (строка 3 списка) больше "
             u"не совпадает с записью в файле «bank.pd4»: там теперь «4) Газпромбанк». "
             u"Справочник «Банки» изменился после открытия окна; закройте окно и откройте его "
             u"снова, чтобы увидеть текущий список."_s);
}

// The built-in engine counts the boxes in our real template before anything starts: the
// payer's INN typed with spaces would run over the "№ л/сч." label into the account.
void PrintWindowsTest::innTypedWithSpaces_refusedBeforeTheLabelIsOverwritten() {
    test::TempProgramDir dir;
    dir.writeLines(u"bank.pd4"_s, fourBanks);
    dir.writeLines(u"polplat.pd4"_s,
                   {u"1;УФК по г. Москве;45293554000;7726062105;40101810800000010041"_s});
    dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог на имущество;18210601020031000110"_s});
    dir.write(u"pd4n.pd4"_s, ourTemplate(u"pd4n.pd4"_s));
    test::ScriptedPrompter prompter;
    test::RecordingOutput output;
    QTemporaryDir work;
    OoxmlEngine engine(output, work.path());
    OfficePrintHandler printer(engine, prompter, dir.dir());
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    QPointer<QMdiSubWindow> form5 =
        createTaxFormWindow(TaxFormVariant::Current, dir.dir(), prompter, printer);
    area.addSubWindow(form5);
    form5->show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    auto* inn = control<QLineEdit>(form5, u"Text3"_s);
    type(inn, u"7701 0000 0000"_s);
    QTest::mouseClick(control<QPushButton>(form5, u"Command1"_s), Qt::LeftButton);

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
    type(inn, u"770100000000"_s);
    QTest::mouseClick(control<QPushButton>(form5, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(output.calls.size(), 1);
    QVERIFY(output.calls[0].startsWith(u"print "_s));
}

QTEST_MAIN(PrintWindowsTest)
#include "printwindows_test.moc"
