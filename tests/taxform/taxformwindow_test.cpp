#include "recordingprinter.h"
#include "records/cp1251.h"
#include "scriptedprompter.h"
#include "taxform/taxform.h"
#include "taxform/taxformwindow.h"
#include "tempprogramdir.h"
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

Q_DECLARE_METATYPE(kvitor::TaxFormVariant)

namespace {

// Types the text key by key, as a user would (QTest::keyClicks takes Latin-1 only).
void type(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

struct Fixture {
    test::TempProgramDir dir;
    test::ScriptedPrompter prompter;
    test::RecordingPrinter printer;
    QMdiArea area;
    QPointer<QMdiSubWindow> window;

    void writeDirectories() {
        dir.writeLines(u"polplat.pd4"_s,
                       {u"1;УФК;1;2;3"_s, u"2;ИФНС;1;2;3"_s, u"3;Третий;1;2;3"_s});
        dir.writeLines(u"bank.pd4"_s, {u"1;Сбербанк;1;2"_s, u"2;ВТБ;1;2"_s});
        dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог;1"_s, u"2;Сбор;1"_s});
    }
    void open(TaxFormVariant variant) {
        window = createTaxFormWindow(variant, dir.dir(), prompter, printer);
        area.addSubWindow(window);
        area.resize(900, 700);
        area.show();
        window->show();
    }
    template <typename T>
    T* find(const QString& name) const {
        return window->findChild<T*>(name);
    }
    QRect designed(int left, int top, int width, int height) const {
        return twips::rect(left, top, width, height);
    }
};

} // namespace

class TaxFormWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesCaptionsAndDifferences_data();
    void namesCaptionsAndDifferences();
    void opening_missingFile_showsMessage_emptiesThatList();
    void add_select_delete();
    void sumButton_totalsIntoText9();
    void printButtons_callTheHandler_data();
    void printButtons_callTheHandler();
    void resize_followsTheRule_neverNegative();
    void cancel_closesTheWindow();
};

void TaxFormWindowTest::namesCaptionsAndDifferences_data() {
    QTest::addColumn<TaxFormVariant>("variant");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("sum");
    QTest::addColumn<QRect>("totalLabel");
    QTest::addColumn<QStringList>("prints");
    QTest::addColumn<QList<QRect>>("printPlaces");

    QTest::newRow("Form5") << TaxFormVariant::Current << u"Form5"_s << u"ПД-4сб  (налог) Новая"_s
                           << true << twips::rect(7200, 3720, 1455, 255) << QStringList{u"Печать"_s}
                           << QList<QRect>{twips::rect(3000, 240, 1455, 375)};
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
        QVERIFY2(widget, qPrintable(controlName));
        QCOMPARE(widget->geometry(), control.place);
    }
    QVERIFY(qobject_cast<QPlainTextEdit*>(f.find<QWidget>(u"Text2"_s)));
    for (const QString& combo : {u"Combo1"_s, u"Combo2"_s, u"Combo3"_s})
        QVERIFY(f.find<QComboBox>(combo)->isEditable());
    QCOMPARE(f.find<QWidget>(u"Frame1"_s)->pos(), twips::rect(120, 0, 1, 1).topLeft());
    QCOMPARE(f.find<QPushButton>(u"Command3"_s)->text(), u"Добавить"_s);
    QCOMPARE(f.find<QPushButton>(u"Command4"_s)->text(), u"Удалить"_s);
    QCOMPARE(f.find<QPushButton>(u"Command5"_s)->text(), u"Отмена"_s);
    QCOMPARE(f.find<QCheckBox>(u"Check1"_s)->text(), u"Просмотр"_s);
    QVERIFY(!f.find<QCheckBox>(u"Check1"_s)->isChecked());

    auto* command6 = f.find<QPushButton>(u"Command6"_s);
    QCOMPARE(command6 != nullptr, sum);
    if (sum) {
        QCOMPARE(command6->text(), u"S"_s);
        QCOMPARE(command6->toolTip(), u"Сумма"_s);
        QCOMPARE(command6->geometry(), f.designed(6720, 3720, 255, 280));
    }

    QLabel* total = nullptr;
    for (QLabel* label : f.window->findChildren<QLabel*>()) {
        if (label->text() == u"Итого к уплате"_s)
            total = label;
    }
    QVERIFY(total);
    QCOMPARE(total->geometry(), totalLabel);
    QVERIFY(total->font().bold());
    QCOMPARE(total->font().family(), u"MS Sans Serif"_s);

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
    QFile::remove(f.dir.path(u"bank.pd4"_s));
    f.open(TaxFormVariant::Current);

    QCOMPARE(f.prompter.shown().size(), 1);
    QCOMPARE(f.prompter.shown()[0].caption, u"ОШИБКА!"_s);
    QCOMPARE(f.prompter.shown()[0].text, u"Файл с банками не создан!"_s);
    auto* banks = f.find<QComboBox>(u"Combo2"_s);
    QCOMPARE(banks->count(), 0);
    QCOMPARE(banks->currentIndex(), -1);
    QCOMPARE(banks->currentText(), QString());
    auto* recipients = f.find<QComboBox>(u"Combo1"_s);
    QCOMPARE(recipients->count(), 3);
    QCOMPARE(recipients->currentText(), u"1) УФК"_s);
    QCOMPARE(f.find<QLineEdit>(u"Text6"_s)->text(), u"0"_s);
    QCOMPARE(f.find<QLineEdit>(u"Text1"_s)->text(), QString());
    QCOMPARE(f.find<QListView>(u"List1"_s)->model()->rowCount(), 0);

    QTest::mouseClick(f.find<QPushButton>(u"Command3"_s), Qt::LeftButton);
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s), QByteArray("0;-1;0;;;;;;0;0;0;0\r\n"));
}

void TaxFormWindowTest::add_select_delete() {
    Fixture f;
    f.writeDirectories();
    f.dir.writeLines(u"platezhi.pd4"_s, {u"1;1;1;Сидоров;г. Тверь,\u00A0ул. Мира;;;;5;0;0;5"_s});
    f.open(TaxFormVariant::Old);
    QVERIFY(f.prompter.shown().isEmpty());
    auto* list = f.find<QListView>(u"List1"_s);
    QCOMPARE(list->model()->rowCount(), 1);
    QVERIFY(!list->selectionModel()->hasSelection());

    f.find<QComboBox>(u"Combo1"_s)->setCurrentIndex(2);
    type(f.find<QLineEdit>(u"Text1"_s), u"Иванов"_s);
    QTest::mouseClick(f.find<QPushButton>(u"Command3"_s), Qt::LeftButton);
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s),
             cp1251::encode(u"1;1;1;Сидоров;г. Тверь,\u00A0ул. Мира;;;;5;0;0;5\r\n"
                            u"2;0;0;Иванов;;;;;0;0;0;0\r\n"));
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(f.find<QLineEdit>(u"Text1"_s)->text(), u"Иванов"_s);

    // A line break typed into the address is refused, naming the box.
    auto* address = f.find<QPlainTextEdit>(u"Text2"_s);
    type(address, u"ул."_s);
    QTest::keyClick(address, Qt::Key_Return);
    type(address, u"5"_s);
    QTest::mouseClick(f.find<QPushButton>(u"Command3"_s), Qt::LeftButton);
    QCOMPARE(f.prompter.shown().size(), 1);
    QVERIFY(f.prompter.shown()[0].text.contains(u"«Адрес плательщика»"_s));
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(address->toPlainText(), u"ул.\n5"_s);
    f.prompter.clear();

    // Typing into a drop-down's edit field neither adds an item nor changes the choice.
    auto* banks = f.find<QComboBox>(u"Combo2"_s);
    banks->lineEdit()->selectAll();
    type(banks->lineEdit(), u"Новый банк"_s);
    QTest::keyClick(banks->lineEdit(), Qt::Key_Return);
    QCOMPARE(banks->count(), 2);
    QCOMPARE(banks->currentIndex(), 0);

    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(f.find<QLineEdit>(u"Text1"_s)->text(), u"Сидоров"_s);
    // The non-breaking blank survives, so storing the document again keeps it.
    QCOMPARE(address->document()->toRawText(), u"г. Тверь,\u00A0ул. Мира"_s);
    QCOMPARE(f.find<QLineEdit>(u"Text9"_s)->text(), u"5"_s);
    QCOMPARE(f.find<QComboBox>(u"Combo1"_s)->currentText(), u"2) ИФНС"_s);
    QCOMPARE(f.find<QComboBox>(u"Combo2"_s)->currentText(), u"2) ВТБ"_s);

    // Changing an input and clicking the same item again brings the document back again.
    type(f.find<QLineEdit>(u"Text1"_s), u"ов"_s);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(f.find<QLineEdit>(u"Text1"_s)->text(), u"Сидоров"_s);

    f.prompter.answerNext(true);
    QTest::mouseClick(f.find<QPushButton>(u"Command4"_s), Qt::LeftButton);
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

void TaxFormWindowTest::sumButton_totalsIntoText9() {
    Fixture f;
    f.writeDirectories();
    f.open(TaxFormVariant::Current);
    auto* tax = f.find<QLineEdit>(u"Text6"_s);
    tax->selectAll();
    type(tax, u"100"_s);
    QTest::mouseClick(f.find<QPushButton>(u"Command6"_s), Qt::LeftButton);
    QCOMPARE(f.find<QLineEdit>(u"Text9"_s)->text(),
             u"100"_s + QLocale::system().decimalPoint() + u"00"_s);

    type(f.find<QLineEdit>(u"Text7"_s), u"x"_s);
    QTest::mouseClick(f.find<QPushButton>(u"Command6"_s), Qt::LeftButton);
    QCOMPARE(f.prompter.shown().size(), 1);
    QVERIFY(f.prompter.shown()[0].text.contains(u"«Пеня»"_s));
    QCOMPARE(f.find<QLineEdit>(u"Text9"_s)->text(),
             u"100"_s + QLocale::system().decimalPoint() + u"00"_s);
}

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
    type(f.find<QPlainTextEdit>(u"Text2"_s), u"а"_s);
    QTest::keyClick(f.find<QPlainTextEdit>(u"Text2"_s), Qt::Key_Return);
    type(f.find<QPlainTextEdit>(u"Text2"_s), u"б"_s);

    QTest::mouseClick(f.find<QPushButton>(button), Qt::LeftButton);

    QCOMPARE(f.printer.requests().size(), 1);
    const PrintRequest& request = f.printer.requests()[0];
    QCOMPARE(int(request.button), expected);
    QCOMPARE(request.paymentType.position, 1);
    QCOMPARE(request.paymentType.shown, f.find<QComboBox>(u"Combo3"_s)->itemText(1));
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
    const TaxFormLayout expected =
        layoutFor(twips::fromPixels(f.window->width()), twips::fromPixels(f.window->height()));
    QVERIFY(expected == (TaxFormLayout{8665, 8665, 1040}));
    QCOMPARE(frame1->width(), twips::toPixels(8665));
    QCOMPARE(list->width(), twips::toPixels(8665));
    QCOMPARE(list->height(), twips::toPixels(1040));
    QCOMPARE(list->pos(), twips::rect(120, 5040, 1, 1).topLeft());
    QCOMPARE(frame1->height(), twips::toPixels(4215));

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
    QVERIFY(QTest::qWaitForWindowActive(&f.area));
    const QByteArray before = f.dir.read(u"platezhi.pd4"_s);
    type(f.find<QLineEdit>(u"Text1"_s), u"не сохранено"_s);
    QTest::keyClick(f.find<QLineEdit>(u"Text1"_s), Qt::Key_Escape);
    QTRY_VERIFY(f.window.isNull());
    QCOMPARE(f.dir.read(u"platezhi.pd4"_s), before);

    f.open(TaxFormVariant::Current);
    QTest::mouseClick(f.find<QPushButton>(u"Command5"_s), Qt::LeftButton);
    QTRY_VERIFY(f.window.isNull());
}

QTEST_MAIN(TaxFormWindowTest)
#include "taxformwindow_test.moc"
