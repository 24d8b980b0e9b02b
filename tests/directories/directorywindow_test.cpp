/*
 * Drives the three directory windows through simulated keys and clicks, then compares the boxes,
 * the list's highlight, the recorded messages and the bytes of the directory file with what is
 * expected. A test makes a fresh temporary folder, writes the directory file or leaves it missing,
 * and calls open(), which puts the window into a new workspace. The helpers then find controls by
 * object name, so the names in the tables and in the directory descriptions must match those in
 * the window. Dialogs go to a scripted prompter: an answer has to be queued before the click that
 * asks the question, and the messages are cleared before a step whose messages are counted.
 */
#include "directories/directorydescription.h"
#include "directories_ui/directorywindow.h"
#include "filesizelimit.h"
#include "records/cp1251.h"
#include "scriptedprompter.h"
#include "tempprogramdir.h"
#include "ui/childwindow.h"
#include "ui/geometry.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;
using Shown = test::ScriptedPrompter::Shown;
using Icon = test::ScriptedPrompter::Icon;

// Lets a DirectoryId travel as a test data column, from addColumn and newRow to QFETCH. The macro
// has to stand at global scope, hence the full name and the place before the unnamed namespace.
Q_DECLARE_METATYPE(kvitor::DirectoryId)

namespace {

// A box as designed: its name, the caption to its right and its place inside Frame1.
struct BoxLayout {
    QString name;
    QString caption;
    // In twips and relative to Frame1, not to the window; layout() converts it before comparing it
    // with a widget's geometry.
    QRect place;
};

// Types the text as the keyboard would, Cyrillic letters included.
void type(QWidget* widget, const QString& text) {
    // QTest::keyClick with a char knows only ASCII keys. A Cyrillic letter has no such key, so it
    // goes as an unknown key that carries the letter as its text, which is what the edit boxes
    // insert.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The text a box holds, exactly: no-break spaces stay, line breaks are LF.
QString boxText(QWidget* box) {
    // The box must be a QLineEdit or a QPlainTextEdit; for another widget the second cast gives
    // null and is dereferenced.
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->text();
    // toPlainText() would turn no-break spaces into ordinary ones and hide their loss. toRawText()
    // keeps them, but marks line ends with the paragraph separator, so that one is turned into LF
    // here.
    return qobject_cast<QPlainTextEdit*>(box)->document()->toRawText().replace(
        QChar::ParagraphSeparator, u'\n');
}

// A record of the window's directory that passes its length rule; n (0 to 9) tells records apart.
QString record(DirectoryId id, int key, int n) {
    // For Banks with key 3 and n 3 the result is "3;Банк 3;044525223;30101810400000000223": the
    // digit completes a nine-digit БИК and a twenty-digit account. A two-digit n would make each
    // number one character too long.
    const QString d = QString::number(n);
    switch (id) {
    case DirectoryId::Banks:
        return u"%1;Банк %2;04452522%2;3010181040000000022%2"_s.arg(key).arg(d);
    case DirectoryId::Recipients:
        return u"%1;УФК %2;4528655500%2;770110725%2;4010181080000001004%2"_s.arg(key).arg(d);
    case DirectoryId::PaymentTypes:
        return u"%1;Налог %2;1821060101003100011%2"_s.arg(key).arg(d);
    }
    // Reached only by an id outside the three cases. The switch has no default, so a compiler that
    // warns about unhandled enumerators can point here when a directory is added.
    return {};
}

// Builds the file content expected for these lines: Windows-1251 with CRLF after every line, the
// last included. No lines give no bytes, while one empty line gives a lone CRLF.
QByteArray crlf(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1251::encode(line) + "\r\n";
    return bytes;
}

// Where two byte strings first differ, for a message that shows which byte got lost.
QByteArray firstDifference(const QByteArray& actual, const QByteArray& expected) {
    // The scan stops at the first unequal byte or at the end of the shorter string. For "ab"
    // against an expected "ac" it reports position 1, expected 0x63, got 0x62. If one string is
    // the beginning of the other, the shorter side reads "end".
    qsizetype i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    return "sizes " + QByteArray::number(actual.size()) + " and " +
           QByteArray::number(expected.size()) + ", first difference at " + QByteArray::number(i) +
           ": expected 0x" + (i < expected.size() ? QByteArray(1, expected[i]).toHex() : "end") +
           ", got 0x" + (i < actual.size() ? QByteArray(1, actual[i]).toHex() : "end");
}

} // namespace

// Needed by the "boxes" column of layout_data(). It stands outside the unnamed namespace because
// the macro works only at global scope, and after BoxLayout, which it uses.
Q_DECLARE_METATYPE(QList<BoxLayout>)

class DirectoryWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in the order they are declared and calls a slot ending in
    // _data before the test of the same name to fill its table. Renaming one of a pair without the
    // other leaves the test without its rows.
    void layout_data();
    void layout();
    void clickThrough_addChooseSaveDelete_data();
    void clickThrough_addChooseSaveDelete();
    void escapeAndCancel_closeTheWindow();
    void arrowKeysChooseButFocusAloneDoesNot();
    void recipientNameBox_wrapsAndRefusesALineBreak();
    void tenCharacterBik_reachesTheRefusal();
    void deletion_keepsTheBoxes_highlightsAndChoosesNothing_data() { windows(); }
    void deletion_keepsTheBoxes_highlightsAndChoosesNothing();
    void failedDeleteAndSave_keepTheChoice_andTheRetryActsOnIt_data() { windows(); }
    void failedDeleteAndSave_keepTheChoice_andTheRetryActsOnIt();
    void keysChooseLikeClicks_andTheHighlightIsTheChoice_data() { windows(); }
    void keysChooseLikeClicks_andTheHighlightIsTheChoice();
    void chooseAndSave_writesTheLineBackByteForByte_data();
    void chooseAndSave_writesTheLineBackByteForByte();

private:
    // Opens the window in a workspace, as the main window does.
    ChildWindow* open(DirectoryId id);
    // Finds a control by object name and type, so an existing name asked for with the wrong class
    // fails as well. A miss ends the whole run, which is why callers use the result without
    // checking it for null.
    template <typename T>
    T* control(const QString& name) const {
        T* found = m_window->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {});
    // Finds the button through the directory description of the open window, since the same role
    // has different names: "Добавить" is Command2 in Form1 but Command1 in Form2 and Form3.
    void press(DirectoryButton::Role role);
    // The boxes' texts, in the order of the record's fields 1, 2, ...
    QStringList boxesByField(DirectoryId id);
    // The rows selected in List1, which is not the same as the current row: the current row may be
    // one that isn't selected.
    QList<int> highlighted();
    // Fills the table of the tests that need nothing but the directory. It is not a slot,
    // otherwise Qt Test would run it as a test of its own.
    static void windows();

    // Each test makes a new folder here before it calls open(), which dereferences the pointer.
    // Members are destroyed in reverse order, so the workspace with its window goes before the
    // prompter and the folder that window was created with.
    std::unique_ptr<test::TempProgramDir> m_dir;
    // One prompter serves all tests and keeps collecting messages, so a test that counts them has
    // to call clear() first.
    test::ScriptedPrompter m_prompter;
    std::unique_ptr<QMdiArea> m_area;
    // Owned by the workspace through addSubWindow. The QPointer turns null when the window is
    // deleted, which is how the closing test notices it.
    QPointer<ChildWindow> m_window;
};

ChildWindow* DirectoryWindowTest::open(DirectoryId id) {
    // Replacing the workspace also deletes the window of an earlier open(), so at most one
    // directory window exists at a time.
    m_area = std::make_unique<QMdiArea>();
    m_area->resize(800, 600);
    m_area->show();
    m_window = qobject_cast<ChildWindow*>(createDirectoryWindow(id, m_dir->dir(), m_prompter));
    // Stops with qFatal, as QVERIFY returns without a value and so cannot be used in a function
    // that returns a pointer.
    if (!m_window)
        qFatal("not a child window");
    // Remembers the directory on the window itself, so that press() can look up its button names
    // without being told the id.
    m_window->setProperty("test.id", int(id));
    m_area->addSubWindow(m_window);
    m_window->show();
    // Clicks are placed by the list's on-screen geometry, so the tests go on only once the
    // workspace is really shown.
    if (!QTest::qWaitForWindowExposed(m_area.get()))
        qFatal("workspace not shown");
    return m_window;
}

void DirectoryWindowTest::clickRow(int row, Qt::KeyboardModifiers modifiers) {
    auto* list = control<QListView>(u"List1"_s);
    // The row must be visible: for a row scrolled out of view the centre would lie outside the
    // viewport. The click goes to the viewport because that is the widget which receives the mouse
    // events of an item view.
    const QRect item = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, item.center());
}

void DirectoryWindowTest::press(DirectoryButton::Role role) {
    const QString name =
        directoryDescription(DirectoryId(m_window->property("test.id").toInt())).buttons[role].name;
    QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton);
}

QStringList DirectoryWindowTest::boxesByField(DirectoryId id) {
    const DirectoryDescription& description = directoryDescription(id);
    // Field 0 is the key, which has no box, so field n lands at index n - 1. In Form2 the ИНН box
    // stands second on the screen but holds field 3, so its text goes to index 2. The result can
    // therefore be compared with a record split at ';' without its first part.
    QStringList texts(description.fieldCount - 1);
    for (const DirectoryBox& box : description.boxes)
        texts[box.field - 1] = boxText(control<QWidget>(box.name));
    return texts;
}

QList<int> DirectoryWindowTest::highlighted() {
    QList<int> rows;
    // selectedIndexes() promises no order; the tests expect no row or a single one, so the order
    // doesn't matter to them.
    for (const QModelIndex& index :
         control<QListView>(u"List1"_s)->selectionModel()->selectedIndexes())
        rows.append(index.row());
    return rows;
}

void DirectoryWindowTest::windows() {
    QTest::addColumn<DirectoryId>("id");
    QTest::newRow("Form1") << DirectoryId::Banks;
    QTest::newRow("Form2") << DirectoryId::Recipients;
    QTest::newRow("Form3") << DirectoryId::PaymentTypes;
}

// All measures are in twips; layout() converts them to pixels. The values of a row must follow the
// order of the columns, and the boxes must be listed from top to bottom, because layout() checks
// that each one starts no higher than the previous one ends.
void DirectoryWindowTest::layout_data() {
    QTest::addColumn<DirectoryId>("id");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("list");
    // Names and left edges follow the order of the captions, not of the names: in Form1 "Добавить"
    // is Command2 at 120 and "Отмена" is Command1 at 3840.
    QTest::addColumn<QStringList>("buttonNames"); // Добавить, Сохранить, Удалить, Отмена
    QTest::addColumn<QList<int>>("buttonLefts");
    QTest::addColumn<int>("buttonTop");
    QTest::addColumn<int>("labelLeft");
    QTest::addColumn<QList<BoxLayout>>("boxes");

    QTest::newRow("Form1") << DirectoryId::Banks << u"Form1"_s << u"Банки"_s << QSize(5040, 4485)
                           << QRect(120, 120, 4815, 2175) << QRect(120, 2400, 4815, 1425)
                           << QStringList{u"Command2"_s, u"Command3"_s, u"Command4"_s,
                                          u"Command1"_s}
                           << QList<int>{120, 1320, 2640, 3840} << 3960 << 3360
                           << QList<BoxLayout>{
                                  {u"Text1"_s, u"Наименование банка"_s, {120, 360, 3135, 615}},
                                  {u"Text2"_s, u"БИК"_s, {1680, 1200, 1575, 285}},
                                  {u"Text3"_s, u"Корсчет"_s, {120, 1680, 3135, 285}}};
    // The screen order differs from the record here: ИНН stands above ОКАТО, while the file stores
    // ОКАТО first.
    QTest::newRow("Form2")
        << DirectoryId::Recipients << u"Form2"_s << u"Получатели платежа"_s << QSize(5025, 4560)
        << QRect(120, 0, 4815, 2415) << QRect(120, 2520, 4815, 1425)
        << QStringList{u"Command1"_s, u"Command3"_s, u"Command4"_s, u"Command2"_s}
        << QList<int>{120, 1320, 2520, 3600} << 4080 << 3480
        << QList<BoxLayout>{
               {u"Text2"_s, u"Наименование получателя платежа"_s, {120, 360, 3255, 525}},
               {u"Text1"_s, u"ИНН"_s, {1800, 1080, 1575, 285}},
               {u"Text4"_s, u"ОКАТО"_s, {1800, 1560, 1575, 285}},
               {u"Text3"_s, u"Номер счета"_s, {120, 2040, 3255, 285}}};
    // The two equal numbers 3360 are different columns: the top edge of the buttons, then the left
    // edge of the captions inside the frame.
    QTest::newRow("Form3")
        << DirectoryId::PaymentTypes << u"Form3"_s << u"Виды платежей"_s << QSize(5625, 3825)
        << QRect(120, 120, 5415, 1575) << QRect(120, 1800, 5415, 1425)
        << QStringList{u"Command1"_s, u"Command3"_s, u"Command4"_s, u"Command2"_s}
        << QList<int>{120, 1440, 2760, 4200} << 3360 << 3360
        << QList<BoxLayout>{{u"Text1"_s, u"Наименование платежа"_s, {120, 240, 3135, 615}},
                            {u"Text2"_s, u"Код КБК"_s, {120, 1080, 3135, 285}}};
}

void DirectoryWindowTest::layout() {
    QFETCH(DirectoryId, id);
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QRect, frame);
    QFETCH(QRect, list);
    QFETCH(QStringList, buttonNames);
    QFETCH(QList<int>, buttonLefts);
    QFETCH(int, buttonTop);
    QFETCH(int, labelLeft);
    QFETCH(QList<BoxLayout>, boxes);

    m_dir = std::make_unique<test::TempProgramDir>();
    // With all three files present, though empty, whichever window is opened finds its file. A
    // missing one brings up a message, as the click-through test expects.
    m_dir->write(u"bank.pd4"_s, {});
    m_dir->write(u"polplat.pd4"_s, {});
    m_dir->write(u"vidplat.pd4"_s, {});
    ChildWindow* window = open(id);
    QCOMPARE(window->objectName(), form);
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(window->frame(), ChildWindow::Frame::FixedSingle);
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Measures the content area, as the designed size leaves out the title bar and the border.
    QCOMPARE(window->content()->size(), twips::size(size.width(), size.height()));

    auto* frame1 = control<QGroupBox>(u"Frame1"_s);
    QCOMPARE(frame1->title(), u"Реквизиты"_s);
    QCOMPARE(frame1->geometry(), twips::rect(frame.x(), frame.y(), frame.width(), frame.height()));
    QCOMPARE(control<QListView>(u"List1"_s)->geometry(),
             twips::rect(list.x(), list.y(), list.width(), list.height()));

    const QStringList captions{u"Добавить"_s, u"Сохранить"_s, u"Удалить"_s, u"Отмена"_s};
    for (int i = 0; i < 4; ++i) {
        auto* button = control<QPushButton>(buttonNames[i]);
        QCOMPARE(button->text(), captions[i]);
        QCOMPARE(button->x(), twips::toPixels(buttonLefts[i]));
        QCOMPARE(button->y(), twips::toPixels(buttonTop));
        QCOMPARE(button->height(), twips::toPixels(375));
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        // The table holds no button widths, so the check is only that a button ends before the
        // next one begins. The last button has no neighbour to run into.
        if (i + 1 < 4)
            QVERIFY(button->geometry().right() < twips::toPixels(buttonLefts[i + 1]));
    }

    int lastBottom = 0;
    for (const BoxLayout& box : boxes) {
        QWidget* widget = control<QWidget>(box.name);
        QCOMPARE(widget->parentWidget(), frame1);
        QCOMPARE(widget->geometry(),
                 twips::rect(box.place.x(), box.place.y(), box.place.width(), box.place.height()));
        // QLineEdit cuts off what goes beyond maxLength without a word, so a small limit would
        // shorten long fields on loading and keep an overlong БИК from ever being refused. A
        // QPlainTextEdit has no such limit and is passed over.
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            QVERIFY(line->maxLength() >= 32767);
        // The caption label stands at the frame's right edge, level with its box.
        const QList<QLabel*> labels = frame1->findChildren<QLabel*>();
        const auto label = std::find_if(labels.begin(), labels.end(),
                                        [&](QLabel* l) { return l->text() == box.caption; });
        QVERIFY2(label != labels.end(), qPrintable(box.caption));
        QCOMPARE((*label)->x(), twips::toPixels(labelLeft));
        QCOMPARE((*label)->y(), widget->y());
        QVERIFY((*label)->geometry().right() < frame1->width());
        QVERIFY(widget->y() >= lastBottom);
        lastBottom = widget->geometry().bottom();
    }
    // One separating line between each two boxes, so Form2 with four boxes has three. The name
    // pattern is needed because a QLabel is a QFrame too and would be counted otherwise.
    QCOMPARE(frame1->findChildren<QFrame*>(QRegularExpression(u"^Line\\d$"_s)).size(),
             boxes.size() - 1);
}

void DirectoryWindowTest::clickThrough_addChooseSaveDelete_data() {
    QTest::addColumn<DirectoryId>("id");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("addName");
    QTest::addColumn<QList<std::pair<QString, QString>>>("typed");
    // Lists the boxes in screen order, while "added" has the fields in file order. In Form2 ИНН is
    // typed second and ОКАТО third, yet the line reads name, ОКАТО, ИНН, account.
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("nameBox");
    QTest::addColumn<QString>("saved");

    using Typed = QList<std::pair<QString, QString>>;
    QTest::newRow("Form1") << DirectoryId::Banks << u"bank.pd4"_s << u"Command2"_s
                           << Typed{{u"Text1"_s, u"Банк"_s},
                                    {u"Text2"_s, u"044525225"_s},
                                    {u"Text3"_s, u"301"_s}}
                           << u"1;Банк;044525225;301"_s << u"Text1"_s
                           << u"1;Банк Новый;044525225;301"_s;
    QTest::newRow("Form2") << DirectoryId::Recipients << u"polplat.pd4"_s << u"Command1"_s
                           << Typed{{u"Text2"_s, u"УФК"_s},
                                    {u"Text1"_s, u"7701107259"_s},
                                    {u"Text4"_s, u"45286555000"_s},
                                    {u"Text3"_s, u"40101810800000010041"_s}}
                           << u"1;УФК;45286555000;7701107259;40101810800000010041"_s << u"Text2"_s
                           << u"1;УФК Новый;45286555000;7701107259;40101810800000010041"_s;
    QTest::newRow("Form3") << DirectoryId::PaymentTypes << u"vidplat.pd4"_s << u"Command1"_s
                           << Typed{{u"Text1"_s, u"Налог"_s},
                                    {u"Text2"_s, u"18210601010031000110"_s}}
                           << u"1;Налог;18210601010031000110"_s << u"Text1"_s
                           << u"1;Налог Новый;18210601010031000110"_s;
}

void DirectoryWindowTest::clickThrough_addChooseSaveDelete() {
    QFETCH(DirectoryId, id);
    QFETCH(QString, fileName);
    QFETCH(QString, addName);
    using Typed = QList<std::pair<QString, QString>>;
    QFETCH(Typed, typed);
    QFETCH(QString, added);
    QFETCH(QString, nameBox);
    QFETCH(QString, saved);

    // No file is written, so opening reports it missing and the first "Добавить" has to create it.
    // In the empty directory the new record gets key 1.
    m_dir = std::make_unique<test::TempProgramDir>();
    m_prompter.clear();
    open(id);
    QCOMPARE(m_prompter.shown().size(), 1); // the file is missing
    m_prompter.clear();

    for (const auto& [name, text] : typed)
        type(control<QWidget>(name), text);
    QTest::mouseClick(control<QPushButton>(addName), Qt::LeftButton);
    QCOMPARE(m_prompter.shown(), QList<Shown>{});
    QCOMPARE(m_dir->read(fileName), cp1251::encode(added) + "\r\n");
    auto* list = control<QListView>(u"List1"_s);
    QCOMPARE(list->model()->rowCount(), 1);
    QCOMPARE(list->model()->index(0, 0).data().toString(), added);

    // Choosing the line fills the boxes from it.
    for (const auto& [name, text] : typed) {
        // Emptied first, because the boxes may still hold the typed text; otherwise the comparison
        // below could pass without the click having filled anything.
        QWidget* box = control<QWidget>(name);
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->clear();
        else
            qobject_cast<QPlainTextEdit*>(box)->clear();
    }
    clickRow(0);
    for (const auto& [name, text] : typed) {
        QWidget* box = control<QWidget>(name);
        const auto* line = qobject_cast<QLineEdit*>(box);
        QCOMPARE(line ? line->text() : qobject_cast<QPlainTextEdit*>(box)->toPlainText(), text);
    }

    // Filling a box can leave the cursor anywhere, so End comes first to make sure that " Новый"
    // is appended to the name.
    QTest::keyClick(control<QWidget>(nameBox), Qt::Key_End);
    type(control<QWidget>(nameBox), u" Новый"_s);
    QTest::mouseClick(control<QPushButton>(u"Command3"_s), Qt::LeftButton);
    QCOMPARE(list->model()->index(0, 0).data().toString(), saved);
    QCOMPARE(m_dir->read(fileName), cp1251::encode(saved) + "\r\n");

    clickRow(0);
    // The question is asked while the click is being handled, so its answer must already be
    // waiting.
    m_prompter.answerNext(true);
    QTest::mouseClick(control<QPushButton>(u"Command4"_s), Qt::LeftButton);
    QCOMPARE(m_prompter.shown(),
             QList<Shown>{(Shown{Icon::Question, u"Удалить?"_s, u"Вы хотите УДАЛИТЬ?"_s})});
    // Deleting the last record leaves one empty line in the file, not an empty file, although the
    // list then shows no rows.
    QCOMPARE(m_dir->read(fileName), QByteArray("\r\n"));
    QCOMPARE(list->model()->rowCount(), 0);
    QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
}

void DirectoryWindowTest::escapeAndCancel_closeTheWindow() {
    m_dir = std::make_unique<test::TempProgramDir>();
    m_dir->write(u"bank.pd4"_s, "1;a;b;c\r\n");
    for (const bool escape : {true, false}) {
        // Each pass needs a window of its own, since the one before has been closed and deleted.
        open(DirectoryId::Banks);
        auto* box = control<QLineEdit>(u"Text1"_s);
        box->setFocus();
        // The key is sent to the focused box, not to the window, so the test also shows that Esc
        // gets from there to the window.
        if (escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(control<QPushButton>(u"Command1"_s), Qt::LeftButton);
        // A deleteLater() request is carried out only when its event is delivered. No event loop
        // runs at this point, so the event is flushed by hand; without it m_window could still be
        // set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(m_window.isNull(), escape ? "Esc" : "Отмена");
        QCOMPARE(m_dir->read(u"bank.pd4"_s), QByteArray("1;a;b;c\r\n"));
    }
}

void DirectoryWindowTest::arrowKeysChooseButFocusAloneDoesNot() {
    m_dir = std::make_unique<test::TempProgramDir>();
    // The third line differs from the others only in its key, "x", which is not a number. That
    // makes it the damaged line used at the end; its other fields must still reach the boxes.
    m_dir->write(u"vidplat.pd4"_s, "1;First;A\r\n2;Second;B\r\nx;Third;C\r\n");
    m_prompter.clear();
    open(DirectoryId::PaymentTypes);
    m_window->activateWindow();
    auto* list = control<QListView>(u"List1"_s);
    // An item view may make a row current merely because it gets the focus. The empty box
    // afterwards shows that this does not count as choosing.
    list->setFocus(Qt::TabFocusReason);
    QCOMPARE(control<QLineEdit>(u"Text1"_s)->text(), QString());

    // Nothing chosen: "Удалить" asks for a choice instead of deleting.
    QTest::mouseClick(control<QPushButton>(u"Command4"_s), Qt::LeftButton);
    QCOMPARE(m_prompter.shown().size(), 1);
    QCOMPARE(m_prompter.shown()[0].icon, Icon::Error);
    // No question was asked either, so the refusal comes before the confirmation.
    QCOMPARE(m_prompter.unansweredQuestions(), 0);

    clickRow(0);
    QCOMPARE(control<QLineEdit>(u"Text1"_s)->text(), u"First"_s);
    // Moves the choice from row 0 to row 1, and both boxes must follow, just as after a click.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(control<QLineEdit>(u"Text1"_s)->text(), u"Second"_s);
    QCOMPARE(control<QLineEdit>(u"Text2"_s)->text(), u"B"_s);

    // Clicking the line that is already selected chooses it again.
    control<QLineEdit>(u"Text1"_s)->setText(u"typed"_s);
    clickRow(1);
    QCOMPARE(control<QLineEdit>(u"Text1"_s)->text(), u"Second"_s);

    // A click on a damaged line tells it once, not once for the press and once for the click.
    m_prompter.clear();
    clickRow(2);
    QCOMPARE(m_prompter.shown().size(), 1);
    QCOMPARE(control<QLineEdit>(u"Text1"_s)->text(), u"Third"_s);
}

void DirectoryWindowTest::recipientNameBox_wrapsAndRefusesALineBreak() {
    m_dir = std::make_unique<test::TempProgramDir>();
    m_dir->write(u"polplat.pd4"_s, {});
    m_prompter.clear();
    open(DirectoryId::Recipients);
    auto* name = control<QPlainTextEdit>(u"Text2"_s);
    QCOMPARE(name->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    type(name, u"УФК"_s);
    // Return puts a real line break into this box. A record is one line of the file, so the break
    // would split it, and "Добавить" has to refuse the text.
    QTest::keyClick(name, Qt::Key_Return);
    type(name, u"по Москве"_s);
    // The other three fields are valid, which leaves the line break as the only thing to complain
    // about.
    type(control<QLineEdit>(u"Text1"_s), u"7701107259"_s);
    type(control<QLineEdit>(u"Text4"_s), u"45286555000"_s);
    type(control<QLineEdit>(u"Text3"_s), u"40101810800000010041"_s);
    QTest::mouseClick(control<QPushButton>(u"Command1"_s), Qt::LeftButton);
    QCOMPARE(m_prompter.shown().size(), 1);
    QCOMPARE(m_prompter.shown()[0].caption, u"Ошибка!"_s);
    QVERIFY(m_prompter.shown()[0].text.contains(u"«Наименование получателя платежа»"_s));
    QCOMPARE(m_dir->read(u"polplat.pd4"_s), QByteArray());
    // The refused text stays in the box as typed, break included, so the user can correct it.
    QCOMPARE(name->toPlainText(), u"УФК\nпо Москве"_s);
}

void DirectoryWindowTest::tenCharacterBik_reachesTheRefusal() {
    m_dir = std::make_unique<test::TempProgramDir>();
    m_dir->write(u"bank.pd4"_s, {});
    m_prompter.clear();
    open(DirectoryId::Banks);
    type(control<QLineEdit>(u"Text2"_s), u"0445252251"_s);
    // All ten characters must stay in the box: were it to stop at nine, the text would become a
    // valid БИК and the check could never fail. The name and the account are left empty, and the
    // БИК message is still the only one.
    QCOMPARE(control<QLineEdit>(u"Text2"_s)->text().size(), 10);
    QTest::mouseClick(control<QPushButton>(u"Command2"_s), Qt::LeftButton);
    QCOMPARE(m_prompter.shown(),
             QList<Shown>{(Shown{Icon::Error, u"Ошибка!"_s, u"Проверьте БИК!"_s})});
    QCOMPARE(m_dir->read(u"bank.pd4"_s), QByteArray());
}

// The story of a mistaken deletion: the user deletes the third record, and "Добавить" with
// the boxes as they stand puts that record back. No line is highlighted or chosen after it.
void DirectoryWindowTest::deletion_keepsTheBoxes_highlightsAndChoosesNothing() {
    QFETCH(DirectoryId, id);
    const QString fileName = directoryDescription(id).fileName;
    m_dir = std::make_unique<test::TempProgramDir>();
    QStringList lines{record(id, 1, 1), record(id, 2, 2), record(id, 3, 3), record(id, 4, 4)};
    m_dir->writeLines(fileName, lines);
    m_prompter.clear();
    open(id);
    auto* list = control<QListView>(u"List1"_s);

    clickRow(2);
    // Read before the deletion, to compare with the boxes afterwards and to build the line that
    // "Добавить" should write.
    const QStringList third = boxesByField(id);
    QCOMPARE(third, record(id, 3, 3).split(u';').mid(1));
    m_prompter.answerNext(true);
    press(DirectoryButton::Delete);
    lines.removeAt(2);
    QCOMPARE(m_dir->read(fileName), crlf(lines));
    QCOMPARE(boxesByField(id), third);
    QCOMPARE(highlighted(), QList<int>{});
    // Checked besides the highlight, since a row can be current without being selected.
    QVERIFY(!list->currentIndex().isValid());

    // Nothing is chosen: neither button touches the record that moved into the gap.
    m_prompter.clear();
    press(DirectoryButton::Delete);
    QCOMPARE(m_prompter.shown().size(), 1);
    QCOMPARE(m_prompter.shown()[0].icon, Icon::Error);
    QCOMPARE(m_prompter.unansweredQuestions(), 0);
    press(DirectoryButton::Save);
    QCOMPARE(m_dir->read(fileName), crlf(lines));

    m_prompter.clear();
    press(DirectoryButton::Add);
    QCOMPARE(m_prompter.shown(), QList<Shown>{});
    // The keys left are 1, 2 and 4, and the new record gets 5. Neither the freed 3 is used again
    // nor the record count plus one, which would give 4 a second time.
    QCOMPARE(m_dir->read(fileName), crlf(lines) + crlf({u"5;"_s + third.join(u';')}));
    QCOMPARE(highlighted(), QList<int>{});

    // Answered No: the highlight, the boxes and the file stay.
    clickRow(0);
    m_prompter.answerNext(false);
    press(DirectoryButton::Delete);
    QCOMPARE(highlighted(), QList<int>{0});
    QCOMPARE(boxesByField(id), record(id, 1, 1).split(u';').mid(1));
    // Three records were left and one was added; the refused deletion took none away.
    QCOMPARE(list->model()->rowCount(), 4);
}

// A write that fails (a file size limit stands for a full disk) changes neither the highlight,
// nor the boxes, nor the choice; the retry acts on exactly the line chosen.
void DirectoryWindowTest::failedDeleteAndSave_keepTheChoice_andTheRetryActsOnIt() {
    QFETCH(DirectoryId, id);
    const DirectoryDescription& description = directoryDescription(id);
    m_dir = std::make_unique<test::TempProgramDir>();
    QStringList lines{record(id, 1, 1), record(id, 2, 2), record(id, 3, 3)};
    m_dir->writeLines(description.fileName, lines);
    const QByteArray before = m_dir->read(description.fileName);
    m_prompter.clear();
    open(id);

    clickRow(1);
    {
        // The limit lasts until the closing brace. It must end there, because the save further
        // down is expected to succeed.
        test::FileSizeLimit full(8);
        // Skips before an answer is queued, so none is left over for a question that will not be
        // asked.
        if (!full.active())
            QSKIP("no file size limit on this system");
        m_prompter.answerNext(true);
        press(DirectoryButton::Delete);
    }
    QCOMPARE(m_prompter.shown().size(), 2); // the question, then why nothing was deleted
    QCOMPARE(m_prompter.shown()[1].icon, Icon::Error);
    QCOMPARE(m_dir->read(description.fileName), before);
    QCOMPARE(highlighted(), QList<int>{1});
    QCOMPARE(boxesByField(id), record(id, 2, 2).split(u';').mid(1));

    // An edit saved while the disk is full: the same, and the edit stays in its box.
    auto* nameBox = control<QWidget>(description.boxes[0].name);
    // The first box of the description is the name, field 1 of the record, which is why the check
    // below takes element 1 of the split line.
    QTest::keyClick(nameBox, Qt::Key_End);
    type(nameBox, u" исправлено"_s);
    m_prompter.clear();
    {
        test::FileSizeLimit full(8);
        press(DirectoryButton::Save);
    }
    QCOMPARE(m_prompter.shown().size(), 1);
    QCOMPARE(m_dir->read(description.fileName), before);
    QCOMPARE(highlighted(), QList<int>{1});
    QCOMPARE(boxText(nameBox), record(id, 2, 2).split(u';')[1] + u" исправлено"_s);

    press(DirectoryButton::Save);
    // The space before the 2 limits the replacement to the name. "2;Банк 2;044525222;..." becomes
    // "2;Банк 2 исправлено;044525222;...", while the key and the numbers, which also end in 2,
    // stay as they are.
    lines[1].replace(u" 2;"_s, u" 2 исправлено;"_s);
    QCOMPARE(m_dir->read(description.fileName), crlf(lines));
    // Saved, the line stays highlighted: "Удалить" asks and deletes it.
    QCOMPARE(highlighted(), QList<int>{1});
    m_prompter.clear();
    m_prompter.answerNext(true);
    press(DirectoryButton::Delete);
    QCOMPARE(m_prompter.shown(),
             (QList<Shown>{{Icon::Question, u"Удалить?"_s, u"Вы хотите УДАЛИТЬ?"_s}}));
    lines.removeAt(1);
    QCOMPARE(m_dir->read(description.fileName), crlf(lines));
    QCOMPARE(highlighted(), QList<int>{});
}

// The empty first line that a directory keeps once all its records were deleted cannot be
// chosen, but the arrow keys go on from it; Добавить and Сохранить keep the choice and its
// highlight; Ctrl and a click end the choice, and then nothing is highlighted.
void DirectoryWindowTest::keysChooseLikeClicks_andTheHighlightIsTheChoice() {
    QFETCH(DirectoryId, id);
    const QString fileName = directoryDescription(id).fileName;
    m_dir = std::make_unique<test::TempProgramDir>();
    // The empty string becomes a lone CRLF at the start of the file and row 0 of the list, so the
    // records stand in rows 1 and 2.
    QStringList lines{QString(), record(id, 1, 1), record(id, 2, 2)};
    m_dir->writeLines(fileName, lines);
    m_prompter.clear();
    open(id);
    auto* list = control<QListView>(u"List1"_s);
    const QStringList empty(directoryDescription(id).fieldCount - 1);

    clickRow(0);
    QCOMPARE(highlighted(), QList<int>{});
    QCOMPARE(boxesByField(id), empty);
    // Row 0 was not chosen, but the click did move the keyboard position there, so Down arrives at
    // row 1.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(highlighted(), QList<int>{1});
    QCOMPARE(boxesByField(id), record(id, 1, 1).split(u';').mid(1));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(highlighted(), QList<int>{2});
    QCOMPARE(boxesByField(id), record(id, 2, 2).split(u';').mid(1));

    // A click on the empty line keeps the choice, and its highlight; the keys go on from there.
    clickRow(0);
    QCOMPARE(highlighted(), QList<int>{2});
    QCOMPARE(boxesByField(id), record(id, 2, 2).split(u';').mid(1));
    // Goes from row 0, the line just clicked, to row 1, although the highlight was still on row 2.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(highlighted(), QList<int>{1});
    QCOMPARE(boxesByField(id), record(id, 1, 1).split(u';').mid(1));
    // Up moves to the empty line and Down comes back from it. Had Up stayed on row 1, Down would
    // have ended on row 2.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(highlighted(), QList<int>{1});

    press(DirectoryButton::Add);
    QCOMPARE(m_prompter.shown(), QList<Shown>{});
    // The boxes still hold record 1, so the new line repeats its fields under the next key, 3.
    // section(';', 1) takes everything after the first semicolon, that is, the record without its
    // key.
    lines.append(u"3;"_s + record(id, 1, 1).section(u';', 1));
    QCOMPARE(m_dir->read(fileName), crlf(lines));
    QCOMPARE(highlighted(), QList<int>{1});

    // Saved, the line stays chosen for "Удалить", which asks; a second save rewrites nothing.
    press(DirectoryButton::Save);
    QCOMPARE(m_dir->read(fileName), crlf(lines));
    QCOMPARE(highlighted(), QList<int>{1});
    m_prompter.clear();
    m_prompter.answerNext(false);
    press(DirectoryButton::Delete);
    QCOMPARE(m_prompter.shown().size(), 1);
    QCOMPARE(m_prompter.shown()[0].icon, Icon::Question);
    QCOMPARE(highlighted(), QList<int>{1});
    auto* nameBox = control<QWidget>(directoryDescription(id).boxes[0].name);
    // Makes the box differ from the file. Without this letter an unchanged file would prove
    // nothing, as a rewrite with the same text would look alike.
    type(nameBox, u"x"_s);
    press(DirectoryButton::Save);
    QCOMPARE(m_dir->read(fileName), crlf(lines));

    // A plain click makes a new choice, which the Ctrl click on the same row then takes back. The
    // boxes keep their texts; only the choice and its highlight go.
    clickRow(2);
    QCOMPARE(highlighted(), QList<int>{2});
    clickRow(2, Qt::ControlModifier);
    QCOMPARE(highlighted(), QList<int>{});
    QCOMPARE(boxesByField(id), record(id, 2, 2).split(u';').mid(1));
    m_prompter.clear();
    press(DirectoryButton::Delete);
    QCOMPARE(m_prompter.shown().size(), 1);
    QCOMPARE(m_prompter.shown()[0].icon, Icon::Error);
    QCOMPARE(m_dir->read(fileName), crlf(lines));
}

void DirectoryWindowTest::chooseAndSave_writesTheLineBackByteForByte_data() {
    QTest::addColumn<DirectoryId>("id");
    QTest::addColumn<QByteArray>("field"); // the bytes of every field but the key
    QTest::addColumn<bool>("editAnother"); // change the last box first, then save

    // Every byte of Windows-1251 but CR, LF and ';', which a field cannot hold.
    QByteArray controls, ascii, upper;
    // The counter is an int because a char may be signed and could never reach 0x100 in the last
    // loop. Byte 0 is included, so text handling that stops at a zero byte would show up here.
    for (int b = 0; b < 0x20; ++b) {
        if (b != '\r' && b != '\n')
            controls += char(b);
    }
    for (int b = 0x20; b < 0x80; ++b) {
        if (b != ';')
            ascii += char(b);
    }
    // Includes 0x98, to which Windows-1251 assigns no character; it has to survive decoding and
    // encoding as well.
    for (int b = 0x80; b < 0x100; ++b)
        upper += char(b);
    // The fields of 40000 characters are longer than 32767, the default limit of a QLineEdit, so a
    // box left at that default would cut them.
    const struct {
        const char* name;
        QByteArray bytes;
        bool edit;
    } fields[] = {
        {"control characters", controls, false},
        {"ASCII", ascii, false},
        {"bytes 0x80-0xFF", upper, false},
        {"no-break spaces", "\xA0\xC8\xE2\xE0\xED\xA0\xA0\xCF\xE5\xF2\xF0\xEE\xE2\xA0", false},
        {"40000 characters", QByteArray(20000, '\xC0') + QByteArray(20000, 'z'), false},
        {"40000 characters, another box edited", QByteArray(40000, '\xDF'), true},
    };
    const std::pair<const char*, DirectoryId> ids[] = {{"Form1", DirectoryId::Banks},
                                                       {"Form2", DirectoryId::Recipients},
                                                       {"Form3", DirectoryId::PaymentTypes}};
    // Pairs each window with each kind of field: three times six, 18 rows, with names such as
    // "Form1, ASCII".
    for (const auto& [form, id] : ids) {
        for (const auto& field : fields)
            QTest::addRow("%s, %s", form, field.name) << id << field.bytes << field.edit;
    }
}

// Choosing a line and pressing "Сохранить" writes every byte back as it was.
void DirectoryWindowTest::chooseAndSave_writesTheLineBackByteForByte() {
    QFETCH(DirectoryId, id);
    QFETCH(QByteArray, field);
    QFETCH(bool, editAnother);
    const DirectoryDescription& description = directoryDescription(id);
    m_dir = std::make_unique<test::TempProgramDir>();
    // The same bytes go into every field after the key, so each box is tested with them. With the
    // four fields of Form1 the line is "7;F;F;F", F standing for the bytes.
    QByteArray line = "7";
    for (int i = 1; i < description.fieldCount; ++i)
        line += ';' + field;
    const QByteArray before = record(id, 1, 1).toLatin1() + "\r\n" + line + "\r\n";
    m_dir->write(description.fileName, before);
    m_prompter.clear();
    open(id);

    clickRow(1);
    // Choosing the line must bring no message, however unusual the bytes in it are.
    QCOMPARE(m_prompter.shown(), QList<Shown>{});
    QByteArray expected = before;
    if (editAnother) {
        // The last field's box gets a character more; every other box is saved as it stands.
        const DirectoryBox& last = *std::find_if(
            description.boxes.begin(), description.boxes.end(),
            [&](const DirectoryBox& box) { return box.field == description.fieldCount - 1; });
        auto* box = control<QLineEdit>(last.name);
        box->setFocus();
        // The cursor goes to the end first, so that the x comes after the long text and not
        // somewhere inside it.
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_X);
        // The file ends with the edited field and CRLF, so two bytes before the end is right
        // behind that field.
        expected.insert(expected.size() - 2, 'x');
    }
    press(DirectoryButton::Save);
    // No refusal is expected even though the fields have odd lengths: Form1's БИК box holds as
    // many as 40000 characters here, while "Добавить" refuses ten.
    QCOMPARE(m_prompter.shown(), QList<Shown>{});
    const QByteArray after = m_dir->read(description.fileName);
    // Two strings of this length are of little use in a failure message, so it gives the sizes and
    // the first differing byte instead.
    QVERIFY2(after == expected, firstDifference(after, expected).constData());
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it, or the slots would not be linked in.
QTEST_MAIN(DirectoryWindowTest)
#include "directorywindow_test.moc"
