// Data safety through the real windows: two windows writing one file (as two copies of
// the program, or another program, would), files with foreign line ends or in UTF-8, and
// a named pipe in a data file's place. Each case clicks the real buttons and compares the
// file byte for byte afterwards.

#include "directories_ui/directorywindow.h"
#include "printing/printoperations.h"
#include "printing_fake/recordingoffice.h"
#include "records/cp1251.h"
#include "scriptedprompter.h"
#include "taxform_ui/taxformwindow.h"
#include "tempprogramdir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;
using Shown = test::ScriptedPrompter::Shown;
using Icon = test::ScriptedPrompter::Icon;

namespace {

// One window in a workspace of its own, as each copy of the program would show it.
struct Window {
    QMdiArea area;
    QPointer<QMdiSubWindow> window;

    void show(QMdiSubWindow* created) {
        window = created;
        area.addSubWindow(window);
        area.resize(900, 700);
        area.show();
        window->show();
        if (!QTest::qWaitForWindowExposed(&area))
            qFatal("workspace not shown");
    }
    template <typename T>
    T* find(const QString& name) const {
        T* found = window->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    void click(const QString& button) const {
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
    }
    // Replaces the text of a box by typing, as a user would.
    void type(const QString& box, const QString& text) const {
        auto* widget = find<QWidget>(box);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(widget, Qt::Key_Delete);
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void clickRow(int row) const {
        auto* list = find<QListView>(u"List1"_s);
        const QRect item = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    }
    QStringList listItems() const {
        QStringList items;
        const QAbstractItemModel* model = find<QListView>(u"List1"_s)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            items.append(model->index(row, 0).data().toString());
        return items;
    }
};

QByteArray crlfLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1251::encode(line) + "\r\n";
    return bytes;
}

QByteArray utf8Lines(const QStringList& lines, bool mark) {
    QByteArray bytes = mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

const QString sber = u"1;ПАО «Сбербанк»;044525225;30101810400000000225"_s;
const QString vtb = u"2;Банк ВТБ (ПАО);044525187;30101810700000000187"_s;
const QStringList recipients = {
    u"1;УФК по г. Москве;45286555000;7707329152;40101810800000010041"_s};
const QStringList kinds = {u"1;Налог на имущество;18210601020041000110"_s};
const QString documentA = u"0;0;0;Иванов;Москва;7707083893;4081;01.2026;100;0;0;100"_s;
const QString documentB = u"0;0;0;Петров;Тула;7707083894;4082;02.2026;200;0;0;200"_s;

// The texts of the messages shown that are no questions.
QStringList messages(const test::ScriptedPrompter& prompter) {
    QStringList texts;
    for (const Shown& shown : prompter.shown()) {
        if (shown.icon != Icon::Question)
            texts.append(shown.text);
    }
    return texts;
}

} // namespace

class DataSafetyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoBankWindows_loseNoLine();
    void twoTaxForms_loseNoDocument();
    void foreignLineEnds_taxFormSaysSoOnceAndChangesNothing_data();
    void foreignLineEnds_taxFormSaysSoOnceAndChangesNothing();
    void utf8File_shownAndNeverWritten_data();
    void utf8File_shownAndNeverWritten();
    void utf8Directory_taxFormShowsItAndRefusesThePrint();
    void pipeInPlaceOfAFile_refusedWithoutHanging();
};

// Two "Банки" windows on one file, as two copies of the program would have them: every
// write made from a list that no longer is the file is refused and the list read again,
// so each window's key comes from the file and neither window's line is lost.
void DataSafetyTest::twoBankWindows_loseNoLine() {
    test::TempProgramDir dir;
    dir.writeLines(u"bank.pd4"_s, {sber});
    test::ScriptedPrompter prompter;
    Window first;
    Window second;
    first.show(createDirectoryWindow(DirectoryId::Banks, dir.dir(), prompter));
    second.show(createDirectoryWindow(DirectoryId::Banks, dir.dir(), prompter));
    QVERIFY(prompter.shown().isEmpty());

    const QString alfa = u"2;АО «Альфа-Банк»;044525593;30101810200000000593"_s;
    first.type(u"Text1"_s, u"АО «Альфа-Банк»"_s);
    first.type(u"Text2"_s, u"044525593"_s);
    first.type(u"Text3"_s, u"30101810200000000593"_s);
    first.click(u"Command2"_s);
    QVERIFY(prompter.shown().isEmpty());
    QCOMPARE(dir.read(u"bank.pd4"_s), crlfLines({sber, alfa}));

    // The second window still shows one line: its key 2 would be given twice.
    second.type(u"Text1"_s, u"Банк ВТБ (ПАО)"_s);
    second.type(u"Text2"_s, u"044525187"_s);
    second.type(u"Text3"_s, u"30101810700000000187"_s);
    second.click(u"Command2"_s);
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(prompter.shown()[0].icon, Icon::Error);
    QCOMPARE(prompter.shown()[0].caption, u"Ошибка!"_s);
    QVERIFY(prompter.shown()[0].text.contains(u"Запись не дописана в файл «bank.pd4»"_s));
    QVERIFY(prompter.shown()[0].text.contains(u"другая копия Квитора"_s));
    QVERIFY(prompter.shown()[0].text.contains(u"Список прочитан из файла заново"_s));
    QCOMPARE(dir.read(u"bank.pd4"_s), crlfLines({sber, alfa}));
    QCOMPARE(second.listItems(), (QStringList{sber, alfa}));
    prompter.clear();
    // Pressed again, it takes the next key from the file as it is now.
    second.click(u"Command2"_s);
    QVERIFY(prompter.shown().isEmpty());
    const QString vtb3 = u"3;Банк ВТБ (ПАО);044525187;30101810700000000187"_s;
    QCOMPARE(dir.read(u"bank.pd4"_s), crlfLines({sber, alfa, vtb3}));

    // The first window saves a line from its list of two: refused, the third line stays.
    first.clickRow(0);
    first.type(u"Text1"_s, u"ПАО Сбербанк"_s);
    first.click(u"Command3"_s);
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY(prompter.shown()[0].text.contains(u"Файл «bank.pd4» не сохранён"_s));
    QCOMPARE(dir.read(u"bank.pd4"_s), crlfLines({sber, alfa, vtb3}));
    QCOMPARE(first.listItems(), (QStringList{sber, alfa, vtb3}));
    prompter.clear();
    // Now that the list is the file, the same save goes through and keeps every line.
    first.click(u"Command3"_s);
    QVERIFY(prompter.shown().isEmpty());
    const QString renamed = u"1;ПАО Сбербанк;044525225;30101810400000000225"_s;
    QCOMPARE(dir.read(u"bank.pd4"_s), crlfLines({renamed, alfa, vtb3}));

    // The second window deletes from its stale list: refused, nothing removed.
    second.clickRow(1);
    prompter.answerNext(true);
    second.click(u"Command4"_s);
    QCOMPARE(messages(prompter).size(), 1);
    QVERIFY(messages(prompter)[0].contains(u"Файл «bank.pd4» не сохранён"_s));
    QCOMPARE(dir.read(u"bank.pd4"_s), crlfLines({renamed, alfa, vtb3}));
    QCOMPARE(second.listItems(), (QStringList{renamed, alfa, vtb3}));
}

// The same for the register of two tax form windows: "Добавить" near at once in both,
// and "Удалить" from a list that another window has changed since.
void DataSafetyTest::twoTaxForms_loseNoDocument() {
    test::TempProgramDir dir;
    dir.writeLines(u"bank.pd4"_s, {sber, vtb});
    dir.writeLines(u"polplat.pd4"_s, recipients);
    dir.writeLines(u"vidplat.pd4"_s, kinds);
    dir.writeLines(u"platezhi.pd4"_s, {documentA});
    test::ScriptedPrompter prompter;
    fake::RecordingOffice office;
    OfficePrintHandler printer(office, prompter, dir.dir());
    Window first;
    Window second;
    first.show(createTaxFormWindow(TaxFormVariant::Current, dir.dir(), prompter, printer));
    second.show(createTaxFormWindow(TaxFormVariant::Current, dir.dir(), prompter, printer));
    QVERIFY(prompter.shown().isEmpty());

    first.type(u"Text1"_s, u"Сидоров"_s);
    first.click(u"Command3"_s);
    const QString sidorov = u"0;0;0;Сидоров;;;;;0;0;0;0"_s;
    QCOMPARE(dir.read(u"platezhi.pd4"_s), crlfLines({documentA, sidorov}));

    second.type(u"Text1"_s, u"Кузнецов"_s);
    second.click(u"Command3"_s);
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY(prompter.shown()[0].text.contains(u"Запись не дописана в файл «platezhi.pd4»"_s));
    QVERIFY(prompter.shown()[0].text.contains(u"Список документов прочитан из файла заново"_s));
    QCOMPARE(second.listItems(), (QStringList{documentA, sidorov}));
    prompter.clear();
    second.click(u"Command3"_s);
    QVERIFY(prompter.shown().isEmpty());
    const QString kuznetsov = u"0;0;0;Кузнецов;;;;;0;0;0;0"_s;
    QCOMPARE(dir.read(u"platezhi.pd4"_s), crlfLines({documentA, sidorov, kuznetsov}));

    // The first window's list has two documents; deleting from it is refused.
    first.clickRow(0);
    prompter.answerNext(true);
    first.click(u"Command4"_s);
    QCOMPARE(messages(prompter).size(), 1);
    QVERIFY(messages(prompter)[0].contains(u"Файл «platezhi.pd4» не сохранён"_s));
    QCOMPARE(dir.read(u"platezhi.pd4"_s), crlfLines({documentA, sidorov, kuznetsov}));
    QCOMPARE(first.listItems(), (QStringList{documentA, sidorov, kuznetsov}));
    prompter.clear();
    // Selected again from the list as it is now, the document is deleted alone.
    first.clickRow(0);
    prompter.answerNext(true);
    first.click(u"Command4"_s);
    QVERIFY(messages(prompter).isEmpty());
    QCOMPARE(dir.read(u"platezhi.pd4"_s), crlfLines({sidorov, kuznetsov}));
}

void DataSafetyTest::foreignLineEnds_taxFormSaysSoOnceAndChangesNothing_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("separator");
    QTest::newRow("bank.pd4 LF") << u"bank.pd4"_s << QByteArray("\n");
    QTest::newRow("polplat.pd4 CR") << u"polplat.pd4"_s << QByteArray("\r");
    QTest::newRow("vidplat.pd4 LF") << u"vidplat.pd4"_s << QByteArray("\n");
    QTest::newRow("platezhi.pd4 LF") << u"platezhi.pd4"_s << QByteArray("\n");
    QTest::newRow("platezhi.pd4 CR") << u"platezhi.pd4"_s << QByteArray("\r");
}

// A data file saved with other line ends: the tax form says so once at opening, naming
// the file; a register item that holds several documents is not brought back, the
// register is never written, and a print by the directory is refused before the office
// starts, naming the file.
void DataSafetyTest::foreignLineEnds_taxFormSaysSoOnceAndChangesNothing() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, separator);
    test::TempProgramDir dir;
    const std::map<QString, QStringList> contents = {{u"bank.pd4"_s, {sber, vtb}},
                                                     {u"polplat.pd4"_s, recipients + recipients},
                                                     {u"vidplat.pd4"_s, kinds + kinds},
                                                     {u"platezhi.pd4"_s, {documentA, documentB}}};
    for (const auto& [name, lines] : contents) {
        QByteArray bytes = crlfLines(lines);
        if (name == fileName)
            bytes.replace("\r\n", separator);
        dir.write(name, bytes);
    }
    const QByteArray before = dir.read(fileName);
    test::ScriptedPrompter prompter;
    fake::RecordingOffice office;
    OfficePrintHandler printer(office, prompter, dir.dir());
    Window form;
    form.show(createTaxFormWindow(TaxFormVariant::Current, dir.dir(), prompter, printer));

    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(prompter.shown()[0].icon, Icon::Information);
    QVERIFY(prompter.shown()[0].text.contains(
        u"Строки файла «%1» разделены не так, как в Windows (CR LF)"_s.arg(fileName)));
    prompter.clear();

    if (fileName == u"platezhi.pd4"_s) {
        QCOMPARE(form.listItems().size(), 1); // two documents read as one item
        form.clickRow(0);
        QCOMPARE(prompter.shown().size(), 1);
        QVERIFY(prompter.shown()[0].text.contains(u"несколько документов"_s));
        QCOMPARE(form.find<QLineEdit>(u"Text1"_s)->text(), QString());
        prompter.clear();
        form.type(u"Text1"_s, u"Сидоров"_s);
        form.click(u"Command3"_s);
        QCOMPARE(prompter.shown().size(), 1);
        QVERIFY(prompter.shown()[0].text.contains(u"«platezhi.pd4»"_s));
        QVERIFY(prompter.shown()[0].text.contains(u"Документ не добавлен."_s));
        prompter.clear();
        prompter.answerNext(true);
        form.click(u"Command4"_s);
        QCOMPARE(messages(prompter).size(), 1);
        QVERIFY(messages(prompter)[0].contains(u"Документ не удалён."_s));
        QCOMPARE(prompter.unansweredQuestions(), 0);
    } else {
        form.click(u"Command1"_s);
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.shown()[0].icon, Icon::Error);
        QVERIFY(prompter.shown()[0].text.startsWith(u"Документ не напечатан."_s));
        QVERIFY(prompter.shown()[0].text.contains(
            u"Строки файла «%1» разделены не так"_s.arg(fileName)));
        QVERIFY(office.log().isEmpty()); // nothing was started
    }
    QCOMPARE(dir.read(fileName), before);
}

void DataSafetyTest::utf8File_shownAndNeverWritten_data() {
    QTest::addColumn<bool>("mark");
    QTest::newRow("UTF-8") << false;
    QTest::newRow("UTF-8 with byte-order mark") << true;
}

// A "Банки" file and a register saved as UTF-8: the lines are shown as their author wrote
// them, and every change is refused with a message that says how to save the file as
// Windows-1251.
void DataSafetyTest::utf8File_shownAndNeverWritten() {
    QFETCH(bool, mark);
    test::TempProgramDir dir;
    const QByteArray banks = utf8Lines({sber, vtb}, mark);
    dir.write(u"bank.pd4"_s, banks);
    test::ScriptedPrompter prompter;
    {
        Window window;
        window.show(createDirectoryWindow(DirectoryId::Banks, dir.dir(), prompter));
        QCOMPARE(window.listItems(), (QStringList{sber, vtb}));
        window.clickRow(0);
        QCOMPARE(window.find<QLineEdit>(u"Text1"_s)->text(), u"ПАО «Сбербанк»"_s);
        window.type(u"Text1"_s, u"ПАО Сбербанк"_s);
        window.click(u"Command3"_s); // Сохранить
        window.click(u"Command2"_s); // Добавить
        prompter.answerNext(true);
        window.click(u"Command4"_s); // Удалить
        QCOMPARE(prompter.shown().size(), 3);
        for (const Shown& shown : prompter.shown()) {
            QCOMPARE(shown.icon, Icon::Error);
            QVERIFY(shown.text.contains(u"Файл «bank.pd4» сохранён в кодировке UTF-8"_s));
            QCOMPARE(shown.text.contains(u"с меткой порядка байтов"_s), mark);
            QVERIFY(shown.text.contains(u"сохраните его в кодировке Windows-1251"_s));
        }
        QCOMPARE(dir.read(u"bank.pd4"_s), banks);
    }
    prompter.clear();

    dir.writeLines(u"bank.pd4"_s, {sber, vtb});
    dir.writeLines(u"polplat.pd4"_s, recipients);
    dir.writeLines(u"vidplat.pd4"_s, kinds);
    const QByteArray documents = utf8Lines({documentA, documentB}, mark);
    dir.write(u"platezhi.pd4"_s, documents);
    fake::RecordingOffice office;
    OfficePrintHandler printer(office, prompter, dir.dir());
    Window form;
    form.show(createTaxFormWindow(TaxFormVariant::Current, dir.dir(), prompter, printer));
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(prompter.shown()[0].icon, Icon::Information);
    QVERIFY(prompter.shown()[0].text.contains(u"Файл «platezhi.pd4» сохранён в кодировке UTF-8"_s));
    QCOMPARE(form.listItems(), (QStringList{documentA, documentB}));
    prompter.clear();
    form.clickRow(1);
    QVERIFY(prompter.shown().isEmpty());
    QCOMPARE(form.find<QLineEdit>(u"Text1"_s)->text(), u"Петров"_s);
    form.click(u"Command3"_s);
    prompter.answerNext(true);
    form.click(u"Command4"_s);
    QCOMPARE(prompter.shown().size(), 2);
    QVERIFY(prompter.shown()[0].text.contains(u"Документ не добавлен."_s));
    QVERIFY(prompter.shown()[1].text.contains(u"Документ не удалён."_s));
    for (const Shown& shown : prompter.shown())
        QVERIFY(shown.text.contains(u"в кодировке Windows-1251"_s));
    QCOMPARE(dir.read(u"platezhi.pd4"_s), documents);
}

// A directory in UTF-8 behind the tax form: named at opening, its items readable, the
// print refused naming it before the office starts.
void DataSafetyTest::utf8Directory_taxFormShowsItAndRefusesThePrint() {
    test::TempProgramDir dir;
    dir.writeLines(u"bank.pd4"_s, {sber, vtb});
    dir.write(u"polplat.pd4"_s, utf8Lines(recipients, true));
    dir.writeLines(u"vidplat.pd4"_s, kinds);
    test::ScriptedPrompter prompter;
    fake::RecordingOffice office;
    OfficePrintHandler printer(office, prompter, dir.dir());
    Window form;
    form.show(createTaxFormWindow(TaxFormVariant::Old, dir.dir(), prompter, printer));
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY(prompter.shown()[0].text.contains(u"Файл «polplat.pd4» сохранён в кодировке UTF-8"_s));
    QCOMPARE(form.find<QComboBox>(u"Combo1"_s)->currentText(), u"1) УФК по г. Москве"_s);
    prompter.clear();
    form.click(u"Command1"_s); // the front side
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY(prompter.shown()[0].text.startsWith(u"Документ не напечатан."_s));
    QVERIFY(prompter.shown()[0].text.contains(u"Файл «polplat.pd4» сохранён в кодировке UTF-8"_s));
    QVERIFY(office.log().isEmpty());
}

// A named pipe in place of bank.pd4 and of the register: the windows open at once (an
// alarm ends the test run if anything waits for a writer), say so naming the file, and
// leave the pipe as it is.
void DataSafetyTest::pipeInPlaceOfAFile_refusedWithoutHanging() {
    test::TempProgramDir dir;
    dir.writeLines(u"polplat.pd4"_s, recipients);
    dir.writeLines(u"vidplat.pd4"_s, kinds);
    for (const QString& name : {u"bank.pd4"_s, u"platezhi.pd4"_s})
        QCOMPARE(mkfifo(QFile::encodeName(dir.path(name)).constData(), 0644), 0);
    alarm(30);
    test::ScriptedPrompter prompter;
    {
        Window window;
        window.show(createDirectoryWindow(DirectoryId::Banks, dir.dir(), prompter));
        window.type(u"Text1"_s, u"Новый банк"_s);
        window.type(u"Text2"_s, u"044525593"_s);
        window.click(u"Command2"_s);
        QCOMPARE(prompter.shown().size(), 2);
        QVERIFY(prompter.shown()[0].text.contains(u"Не удалось прочитать файл «bank.pd4»"_s));
        QVERIFY(prompter.shown()[0].text.contains(u"именованный канал или устройство"_s));
        QVERIFY(prompter.shown()[1].text.contains(u"«bank.pd4»"_s)); // no change is written
    }
    prompter.clear();
    {
        fake::RecordingOffice office;
        OfficePrintHandler printer(office, prompter, dir.dir());
        Window form;
        form.show(createTaxFormWindow(TaxFormVariant::Current, dir.dir(), prompter, printer));
        QCOMPARE(prompter.shown().size(), 2);
        for (const Shown& shown : prompter.shown())
            QVERIFY(shown.text.contains(u"именованный канал или устройство"_s));
        QVERIFY(prompter.shown()[0].text.contains(u"«bank.pd4»"_s));
        QVERIFY(prompter.shown()[1].text.contains(u"«platezhi.pd4»"_s));
        prompter.clear();
        form.click(u"Command3"_s);
        // The refusal, then the reading of the list again after it.
        QCOMPARE(prompter.shown().size(), 2);
        QVERIFY(prompter.shown()[0].text.contains(u"«platezhi.pd4»"_s));
        QVERIFY(prompter.shown()[0].text.contains(u"Файл не изменён."_s));
    }
    alarm(0);
    for (const QString& name : {u"bank.pd4"_s, u"platezhi.pd4"_s}) {
        struct stat status {};
        QCOMPARE(stat(QFile::encodeName(dir.path(name)).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    }
}

QTEST_MAIN(DataSafetyTest)
#include "datasafety_test.moc"
