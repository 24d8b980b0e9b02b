// Printing through COM, end to end: the program's own main window with its real office
// engines and print path, on Windows, with our stand-in office application
// (standin/) registered as "Word.Application" and "Excel.Application", a separate
// process as Word and Excel are. The driver opens both tax forms through the menu,
// chooses the requisites and types the payer's data with the keyboard, ticks "Просмотр"
// or not with the mouse and clicks the print buttons, then reads what the stand-in
// recorded: every call with its arguments, the cells at the end, the pictures, the
// objects still referenced, and whether its process ended.
// Usage: kvitor_com_print <log folder>   (program directory: the executable's folder,
// the stand-in beside it; run by scripts/test-windows-com)
#include "app_ui/mainwindow.h"
#include "com/dispatch.h"
#include "comprintcases.h"
#include "office_engines/officeengines.h"
#include "printing/printoperations.h"
#include "printing/printrunner.h"
#include "printing/relayprompter.h"
#include "records/cp1251.h"
#include "standin/standinids.h"
#include "ui/appearance.h"
#include "ui/qtprompter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <cstdio>

using namespace kvitor;
using namespace kvitor::comprint;
using namespace Qt::Literals::StringLiterals;

namespace {

// Writes UTF-8 bytes whatever the console's code page. The flush matters when stdout goes to a
// file or pipe, where it is buffered: results already reported survive a crash or a hang in a
// later case.
void say(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// ---- The registry: the stand-in as Word and Excel, and its orders

bool setValue(HKEY root, const QString& path, const QString& name, const QString& value) {
    HKEY key = nullptr;
    const std::wstring p = path.toStdWString();
    // Creates the key with any missing parents, or opens it when it exists, so callers need no
    // separate step for a new path.
    if (RegCreateKeyExW(root, p.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const std::wstring n = name.toStdWString();
    const std::wstring v = value.toStdWString();
    // An empty name writes the key's default value, which is where COM looks for a class id or a
    // server path. REG_SZ data is counted in bytes with its terminator: "lic;obor" has 8
    // characters, so (8 + 1) * 2 = 18 bytes.
    const bool ok = RegSetValueExW(key, n.empty() ? nullptr : n.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(v.c_str()),
                                   DWORD((v.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool setNumber(HKEY root, const QString& path, const QString& name, DWORD value) {
    HKEY key = nullptr;
    const std::wstring p = path.toStdWString();
    if (RegCreateKeyExW(root, p.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const std::wstring n = name.toStdWString();
    // A REG_DWORD is the four bytes of the number itself, so the address of the parameter is
    // passed and no terminator is counted.
    const bool ok =
        RegSetValueExW(key, n.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Wine's HKEY_CLASSES_ROOT shows HKLM\Software\Classes only (Windows merges the user's
// classes in as well), so the stand-in is registered for the machine.
bool registerStandIn(const QString& exe) {
    bool ok = true;
    // One executable serves both classes. The last column goes onto its command line and tells it
    // which application to be.
    const struct {
        const wchar_t* progId;
        const wchar_t* clsid;
        const char* argument;
    } classes[] = {{L"Word.Application", standin::wordClsidText, "word"},
                   {L"Excel.Application", standin::excelClsidText, "excel"}};
    for (const auto& c : classes) {
        const QString progId = QString::fromWCharArray(c.progId);
        const QString clsid = QString::fromWCharArray(c.clsid);
        const QString base = u"Software\\Classes\\"_s;
        // COM follows these keys in order: the program name leads to the class id, and
        // LocalServer32 under that id gives the command to start. Each step is tried only while ok
        // holds, so the first failure stops the rest. On Windows, writing to HKEY_LOCAL_MACHINE
        // needs administrator rights.
        ok = ok && setValue(HKEY_LOCAL_MACHINE, base + progId + u"\\CLSID"_s, {}, clsid);
        ok = ok && setValue(HKEY_LOCAL_MACHINE, base + u"CLSID\\"_s + clsid, {}, progId);
        ok = ok &&
             setValue(HKEY_LOCAL_MACHINE, base + u"CLSID\\"_s + clsid + u"\\ProgID"_s, {}, progId);
        // The path is quoted because it may contain spaces; the argument stands outside the
        // quotes, as in "C:\some folder\x.exe" word.
        ok = ok &&
             setValue(HKEY_LOCAL_MACHINE, base + u"CLSID\\"_s + clsid + u"\\LocalServer32"_s, {},
                      u"\""_s + QDir::toNativeSeparators(exe) + u"\" "_s +
                          QLatin1StringView(c.argument));
    }
    return ok;
}

void unregisterStandIn() {
    // RegDeleteTreeW removes a key together with its subkeys, such as CLSID and LocalServer32. The
    // results are not examined, so a key that is already gone does no harm.
    for (const wchar_t* key :
         {L"Software\\Classes\\Word.Application", L"Software\\Classes\\Excel.Application"})
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, key);
    for (const wchar_t* clsid : {standin::wordClsidText, standin::excelClsidText})
        RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                       (std::wstring(L"Software\\Classes\\CLSID\\") + clsid).c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, standin::settingsKey);
}

bool orderStandIn(const Case& c, const QString& log) {
    const QString key = QString::fromWCharArray(standin::settingsKey);
    // The old orders are deleted first, so that a failure ordered for one case cannot carry over
    // into the next. The new ones must be in place before the print starts the application.
    RegDeleteTreeW(HKEY_CURRENT_USER, standin::settingsKey);
    const Failure& f = c.failure;
    // Returns false at the first value that cannot be written, and the case is then given up. The
    // casts to DWORD keep the bits of a negative 32-bit code, as HRESULT failures are.
    return setValue(HKEY_CURRENT_USER, key, u"Log"_s, QDir::toNativeSeparators(log)) &&
           setValue(HKEY_CURRENT_USER, key, u"FailAt"_s, f.at) &&
           setNumber(HKEY_CURRENT_USER, key, u"FailCall"_s, DWORD(f.call)) &&
           setNumber(HKEY_CURRENT_USER, key, u"FailCode"_s, DWORD(f.code)) &&
           setNumber(HKEY_CURRENT_USER, key, u"FailNumber"_s, DWORD(f.number)) &&
           setValue(HKEY_CURRENT_USER, key, u"FailDescription"_s, f.description) &&
           setNumber(HKEY_CURRENT_USER, key, u"FailStart"_s, f.start ? 1 : 0) &&
           setValue(HKEY_CURRENT_USER, key, u"Bookmarks"_s, u"QrUpper;QrLower"_s) &&
           setValue(HKEY_CURRENT_USER, key, u"Names"_s, templateNames()) &&
           setValue(HKEY_CURRENT_USER, key, u"Sheets"_s, u"lic;obor"_s);
}

// ---- The stand-in's processes

QList<DWORD> standInProcesses() {
    QList<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand. File names are compared without
    // regard to case, and by name only, so a process of that name started by someone else is
    // counted too.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, standin::executable) == 0)
            found.append(entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

void endStandIns() {
    for (DWORD pid : standInProcesses()) {
        // A process that ended since the snapshot cannot be opened and is skipped. SYNCHRONIZE is
        // asked for because the wait below needs it.
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            TerminateProcess(process, 9);
            // TerminateProcess returns before the process is gone. Waiting up to five seconds
            // keeps it from being counted in the next case.
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
}

bool waitUntil(const std::function<bool()>& condition, int ms) {
    const QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so one that already holds succeeds even with no
    // time left. qWait() keeps the event loop turning between tests, which a plain sleep would
    // not: signals from the print and window events still arrive.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

// ---- The program's windows

// Key presses for a text. QTest::keyClicks takes Latin-1 only: every other letter is
// sent as the key event a keyboard layout gives, with its text.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // Qt's key code for a letter is the code point of its capital, so "п" (U+043F) is sent as
        // key U+041F with the text "п". The text is what the box inserts.
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
    }
}

// Drives the window one case at a time: run() writes the orders, opens and fills the form, prints,
// and compares the messages, the processes and the log with what the case expects. Problems are
// gathered as texts instead of stopping the whole run. The form is used on the thread of the event
// loop, and waiting is done with waitUntil() so that the loop goes on.
class Driver {
public:
    Driver(MainWindow& window, PrintRunner& runner, const QDir& logs)
        : m_window(window)
        , m_logs(logs) {
        // With the window as context, the lambda runs in the window's thread even if the signal
        // comes from another one, so the counter needs no lock. The success flag is ignored
        // because a print that was ordered to fail must also count as finished.
        QObject::connect(&runner, &PrintRunner::finished, &window,
                         [this](quint64, bool) { ++m_finished; });
    }

    // Runs one case and gives what failed in it; empty when it passed.
    QStringList run(const Case& c) {
        QStringList problems;
        const QString log = m_logs.filePath(c.name + u".log"_s);
        QFile::remove(log);
        if (!orderStandIn(c, log))
            return {u"the stand-in's orders could not be written into the registry"_s};
        QWidget* form = openForm(c.button, problems);
        if (!form)
            return problems;
        fill(form, c, problems);
        // With a wrong choice or text on the form, the log would differ in many places for one
        // cause, so the case ends before printing.
        if (!problems.isEmpty())
            return problems;

        auto* preview = form->findChild<QCheckBox*>(u"Check1"_s);
        if (!preview)
            return {u"no Check1"_s};
        // The box may already be in the wanted state, for instance after an earlier case on the
        // same form, and a click would then turn it the wrong way. The second test checks that the
        // click took effect.
        if (preview->isChecked() != c.preview)
            QTest::mouseClick(preview, Qt::LeftButton);
        if (preview->isChecked() != c.preview)
            return {u"a click on Check1 did not set it"_s};

        // Command2 prints the back side; the other buttons of both forms are called Command1. The
        // caption is checked next, but a wrong one is only noted and the print still runs.
        const QString buttonName = c.button == Button::BackSide ? u"Command2"_s : u"Command1"_s;
        auto* button = form->findChild<QPushButton*>(buttonName);
        if (!button)
            return {u"no "_s + buttonName};
        if (button->text() != buttonText(c.button))
            problems.append(u"the button says «%1»"_s.arg(button->text()));

        // Whatever message the print shows is read and closed from the box's own loop.
        QStringList messages;
        // A message box runs its own event loop, in which this timer still fires. Every 50 ms it
        // notes the text of an open box and answers OK; without it the print would wait for a
        // user.
        QTimer boxes;
        boxes.setInterval(50);
        QObject::connect(&boxes, &QTimer::timeout, [&messages] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages.append(box->text());
                box->done(QMessageBox::Ok);
            }
        });
        boxes.start();
        // Taken before the click, because the print may finish before the wait begins. If the
        // counter stands at 4, the wait ends when it reaches 5.
        const int finishedBefore = m_finished;
        QTest::mouseClick(button, Qt::LeftButton);
        if (!waitUntil([&] { return m_finished > finishedBefore; }, 120000))
            problems.append(u"the print did not finish within two minutes"_s);
        // Leaves the timer running for a few more ticks, so that a message that comes just after
        // the finished signal is still read and closed.
        QTest::qWait(200);
        boxes.stop();

        const QString expectedMessage = c.failure.message(programDir());
        if (expectedMessage.isEmpty() && !messages.isEmpty())
            problems.append(u"unexpected message: «%1»"_s.arg(messages.join(u" | "_s)));
        // The lists are compared whole, so the expected text must appear exactly once; the same
        // message shown twice is a problem too.
        if (!expectedMessage.isEmpty() && messages != QStringList{expectedMessage})
            problems.append(u"message\n  got:      «%1»\n  expected: «%2»"_s.arg(
                messages.join(u" | "_s), expectedMessage));

        // Without the preview (or after a failure) the stand-in ends by itself; with it,
        // it stays running and visible for the user, who closes it.
        const bool staysOpen = c.preview && !c.failure.any();
        if (staysOpen) {
            // Half a second gives an application that wrongly quits after the preview time to
            // disappear before it is counted.
            QTest::qWait(500);
            if (standInProcesses().size() != 1)
                problems.append(u"with the preview, %1 stand-in processes run instead of 1"_s.arg(
                    standInProcesses().size()));
            HWND shown = FindWindowW(standin::windowClass, nullptr);
            if (!shown || !IsWindowVisible(shown))
                problems.append(u"with the preview, the application's window is not shown"_s);
            // Posting WM_CLOSE closes the window as its user would and returns at once. The wait
            // below then sees whether the process ends.
            if (shown)
                PostMessageW(shown, WM_CLOSE, 0, 0);
        }
        // Applies to both outcomes, with and without the preview. A process that stays is reported
        // and then ended by force, so that the next case starts with none.
        if (!waitUntil([] { return standInProcesses().isEmpty(); }, 15000)) {
            problems.append(u"the stand-in process was left running"_s);
            endStandIns();
        }

        // The log is read only after the process has gone, since it also tells how the process
        // ended and which objects were still referenced.
        problems += checkLog(c, readLog(log), programDir());
        return problems;
    }

private:
    static QString programDir() { return QCoreApplication::applicationDirPath(); }

    QWidget* openForm(Button button, QStringList& problems) {
        // Form5 belongs to the Word form's button. The other buttons, the back side included, are
        // on Form4.
        const QString action = button == Button::WordForm ? u"mnuPd4nal"_s : u"mnuPd4nalSt"_s;
        const QString name = button == Button::WordForm ? u"Form5"_s : u"Form4"_s;
        auto* area = m_window.findChild<QMdiArea*>();
        auto* menuAction = m_window.findChild<QAction*>(action);
        if (!area || !menuAction) {
            problems.append(u"no workspace or no action "_s + action);
            return nullptr;
        }
        menuAction->trigger();
        QWidget* form = nullptr;
        waitUntil(
            [&] {
                // The object name may be set on the subwindow or on the widget inside it, so both
                // are accepted. The subwindow is returned in either case, and findChild() reaches
                // the boxes from there because it searches all levels.
                QMdiSubWindow* active = area->activeSubWindow();
                const bool named =
                    active && (active->objectName() == name ||
                               (active->widget() && active->widget()->objectName() == name));
                form = named ? active : nullptr;
                return form != nullptr;
            },
            10000);
        if (!form)
            problems.append(u"the menu item "_s + action + u" did not open "_s + name);
        return form;
    }

    void fill(QWidget* form, const Case& c, QStringList& problems) {
        for (int i = 0; i < 3; ++i) {
            const QString name = u"Combo%1"_s.arg(i + 1);
            auto* combo = form->findChild<QComboBox*>(name);
            if (!combo) {
                problems.append(u"no "_s + name);
                continue;
            }
            combo->setFocus(Qt::OtherFocusReason);
            // Steps toward the chosen row one key at a time: from row 0 to row 2 takes two presses
            // of Down, and from below it goes Up. The limit of ten ends the loop when the list is
            // too short or does not react.
            for (int tries = 0; tries < 10 && combo->currentIndex() != chosenRow; ++tries)
                QTest::keyClick(combo,
                                combo->currentIndex() < chosenRow ? Qt::Key_Down : Qt::Key_Up);
            if (combo->currentIndex() != chosenRow)
                problems.append(u"%1 stays at %2"_s.arg(name).arg(combo->currentIndex()));
        }
        const QStringList& texts = c.button == Button::WordForm ? wordFormTexts() : oldFormTexts();
        // Text i goes into the box named with i + 1, so the order of the list is the order of the
        // box numbers. A missing box is noted and the rest are still filled, so that one run shows
        // all such problems.
        for (int i = 0; i < texts.size(); ++i) {
            const QString name = u"Text%1"_s.arg(i + 1);
            QWidget* box = form->findChild<QWidget*>(name);
            if (!box) {
                problems.append(u"no "_s + name);
                continue;
            }
            box->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Backspace);
            // A line break is typed as the Return key: "a\nb" becomes a, Return, b. An empty text
            // splits into one empty line, so the box is just left cleared.
            const QStringList lines = texts[i].split(u'\n');
            for (int l = 0; l < lines.size(); ++l) {
                if (l > 0)
                    QTest::keyClick(box, Qt::Key_Return);
                typeText(box, lines[l]);
            }
            // Reads back what the box really holds, since a length limit or an input filter could
            // have dropped characters. toPlainText() separates lines with \n, as the expected text
            // does. A box of any other type reads as empty.
            QString typed;
            if (auto* edit = qobject_cast<QLineEdit*>(box))
                typed = edit->text();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
                typed = plain->toPlainText();
            if (typed != texts[i])
                problems.append(u"%1 holds «%2», typed «%3»"_s.arg(name, typed, texts[i]));
        }
    }

    MainWindow& m_window;
    QDir m_logs;
    int m_finished = 0;
};

// The argument types the print path does not use, straight through the engine's
// dispatch layer to the stand-in in its own process: the positional form of
// Documents.Open with its second argument omitted, an argument by reference, a VT_I2 and
// a VT_R8 where Word wants whole numbers; and the types of the values coming back.
QStringList checkMarshalling(const QDir& logs) {
    using namespace kvitor::com;
    const QString log = logs.filePath(u"marshalling.log"_s);
    QFile::remove(log);
    if (!orderStandIn(Case{u"marshalling"_s, Button::WordForm, false}, log))
        return {u"the stand-in's orders could not be written into the registry"_s};
    const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    const std::wstring path = (folder + u"\\pd4n.pd4"_s).toStdWString();
    QStringList problems;
    auto expect = [&problems](bool held, const QString& what) {
        if (!held)
            problems.append(what);
    };
    {
        // The inner block bounds the life of the COM references. They must be released before the
        // wait and the log check below, where no object may remain referenced.
        ComResult<Dispatch> word = createLocalServer(L"Word.Application");
        if (!word)
            return {u"Word.Application: "_s + QString::fromStdWString(word.error().message)};
        const Dispatch app = word.value();
        const ComResult<Dispatch> documents = getObject(app.get(), L"Documents");
        expect(documents.ok(), u"no Documents"_s);
        if (documents) {
            expect(callMethod(documents.value().get(), L"Open",
                              {Variant::text(path), Variant::missing(), Variant::boolean(true)})
                       .ok(),
                   u"Open with an omitted argument failed"_s);
            // A by-reference argument carries only the address of the string, so the BSTR stays
            // owned here: it must live through the call and is freed once after it.
            BSTR name = SysAllocString(path.c_str());
            VARIANT reference;
            VariantInit(&reference);
            reference.vt = VT_BYREF | VT_BSTR;
            reference.pbstrVal = &name;
            expect(
                callMethod(documents.value().get(), L"Open",
                           {Variant::adopt(reference), Variant::missing(), Variant::boolean(true)})
                    .ok(),
                u"Open with a by-reference argument failed"_s);
            SysFreeString(name);
        }
        VARIANT small;
        VariantInit(&small);
        small.vt = VT_I2;
        small.iVal = 1;
        const ComResult<Dispatch> document = getObject(app.get(), L"ActiveDocument");
        // Each step that needs a failed one becomes a failed result itself, so a break anywhere in
        // the chain ends in "no cell range" without a call on an empty object.
        const ComResult<Dispatch> tables = document ? getObject(document.value().get(), L"Tables")
                                                    : ComResult<Dispatch>(ComError{});
        const ComResult<Dispatch> table =
            tables ? callObject(tables.value().get(), L"Item", {Variant::adopt(small)})
                   : ComResult<Dispatch>(ComError{});
        // The row goes as a double and the column as an integer. The log shows them as 2.00# and
        // 3, so the types must arrive as sent and not be converted on the way.
        const ComResult<Dispatch> cell = table ? callObject(table.value().get(), L"Cell",
                                                            {Variant::real(2), Variant::integer(3)})
                                               : ComResult<Dispatch>(ComError{});
        const ComResult<Dispatch> range =
            cell ? getObject(cell.value().get(), L"Range") : ComResult<Dispatch>(ComError{});
        expect(range.ok(), u"no cell range"_s);
        if (range) {
            expect(putProperty(range.value().get(), L"Text", Variant::text(L"Проверка")).ok(),
                   u"the cell text was refused"_s);
            // Word ends the text of a table cell with a carriage return and a bell character, so
            // "Проверка" comes back two characters longer than it was put in.
            const ComResult<Variant> text = getProperty(range.value().get(), L"Text");
            expect(text && text.value().type() == VT_BSTR &&
                       text.value().toText().value() == L"Проверка\r\a",
                   u"the cell text came back wrong"_s);
        }
        const ComResult<Dispatch> marks = document ? getObject(document.value().get(), L"Bookmarks")
                                                   : ComResult<Dispatch>(ComError{});
        const ComResult<Variant> exists =
            marks ? callMethod(marks.value().get(), L"Exists", {Variant::text(L"QrLower")})
                  : ComResult<Variant>(ComError{});
        // The type is tested along with the value. In COM, True is VARIANT_TRUE, that is -1, so
        // comparing with 1 would fail.
        expect(exists && exists.value().type() == VT_BOOL &&
                   exists.value().get().boolVal == VARIANT_TRUE,
               u"Exists did not come back as a VT_BOOL True"_s);
        const ComResult<Variant> count =
            tables ? getProperty(tables.value().get(), L"Count") : ComResult<Variant>(ComError{});
        expect(count && count.value().type() == VT_I4 && count.value().get().lVal == 1,
               u"Count did not come back as a VT_I4 1"_s);
        expect(callMethod(app.get(), L"Quit").ok(), u"Quit failed"_s);
    }
    if (!waitUntil([] { return standInProcesses().isEmpty(); }, 15000)) {
        problems.append(u"the stand-in process was left running"_s);
        endStandIns();
    }

    const QString cellPath = u"Word.ActiveDocument.Tables.Item(1%).Cell(2.00#, 3)"_s;
    const QString file = u"\""_s + folder + u"\\pd4n.pd4\""_s;
    // Reading a property is recorded like a call, so the list follows the code above step by step.
    // The document and its tables are each fetched once and reused, which is why they appear once
    // although Item and Count both need the tables.
    const QStringList expected{
        u"get Word.Documents"_s,
        u"call Word.Documents.Open(%1, <missing>, True)"_s.arg(file),
        u"call Word.Documents.Open(ByRef %1, <missing>, True)"_s.arg(file),
        u"get Word.ActiveDocument"_s,
        u"get Word.ActiveDocument.Tables"_s,
        u"call Word.ActiveDocument.Tables.Item(1%)"_s,
        u"call "_s + cellPath,
        u"get "_s + cellPath + u".Range"_s,
        u"put "_s + cellPath + u".Range.Text = \"Проверка\""_s,
        u"get "_s + cellPath + u".Range.Text"_s,
        u"get Word.ActiveDocument.Bookmarks"_s,
        u"call Word.ActiveDocument.Bookmarks.Exists(\"QrLower\")"_s,
        u"get Word.ActiveDocument.Tables.Count"_s,
        u"call Word.Quit"_s,
    };
    const Recorded recorded = readLog(log);
    QStringList got;
    // The mark for a failed call is added to its text, so a call that was made in the right place
    // but refused still breaks the comparison.
    for (const RecordedCall& call : recorded.calls)
        got.append(call.text + (call.failed ? u" (failed)"_s : QString()));
    if (got != expected)
        problems.append(u"calls\n  got:      %1\n  expected: %2"_s.arg(
            got.join(u"\n            "_s), expected.join(u"\n            "_s)));
    if (!recorded.alive.isEmpty())
        problems.append(u"objects still referenced at the end: "_s + recorded.alive.join(u"; "_s));
    // The application must have ended exactly once, through Quit.
    if (recorded.ends != QStringList{u"quit"_s})
        problems.append(u"ended «%1»"_s.arg(recorded.ends.join(u", "_s)));
    return problems;
}

bool writeDirectories(const QDir& dir) {
    // Each file is written anew in the encoding and with the CR LF line ends of the program's
    // directory files. This must happen before the main window loads them.
    for (const auto& [file, lines] : directoryFiles()) {
        QFile out(dir.filePath(file));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        for (const QString& line : lines)
            out.write(cp1251::encode(line) + "\r\n");
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: kvitor_com_print <log folder>\n");
        return 2;
    }
    const QDir logs(arguments.at(1));
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString standInExe = programDir.filePath(QString::fromWCharArray(standin::executable));
    if (!QFile::exists(standInExe) || !writeDirectories(programDir) ||
        !registerStandIn(standInExe)) {
        say(u"not ok - the stand-in is missing or cannot be registered, or the directory files "
            u"cannot be written"_s);
        return 1;
    }

    QApplication::setWindowIcon(programIcon());
    installRussianQtTexts(app);
    const ProgramDir dir = ProgramDir::ofApplication();
    int failures = 0;
    {
        // Each object below is built on references to those above it, and destruction runs in
        // reverse: the driver and the runner go first, the window last.
        MainWindow window(dir);
        QtPrompter prompter(&window);
        OfficeEngines engines;
        RelayPrompter printPrompter(prompter);
        OfficePrintHandler officePrinter(engines.engine(), printPrompter, dir);
        PrintRunner printer(officePrinter, printPrompter, &OfficeEngines::prepareThread);
        window.show();
        Driver driver(window, printer, logs);
        // Only queued here. The cases run from the event loop, after window.load() has been
        // called, and may themselves wait in nested loops.
        QTimer::singleShot(0, &window, [&] {
            const QList<Case>& all = cases();
            // The output follows the Test Anything Protocol. The plan counts one test more than
            // the cases, for the marshalling check at the end.
            say(u"1..%1"_s.arg(all.size() + 1));
            for (int i = 0; i < all.size(); ++i) {
                const QStringList problems = driver.run(all[i]);
                say(u"%1 %2 - %3"_s.arg(problems.isEmpty() ? u"ok"_s : u"not ok"_s)
                        .arg(i + 1)
                        .arg(all[i].name));
                // A problem may span several lines, and each needs its own mark to be read as a
                // remark: "a\nb" is printed as "# a" and "# b".
                for (const QString& p : problems)
                    say(u"# "_s + QString(p).replace(u'\n', u"\n# "_s));
                failures += problems.isEmpty() ? 0 : 1;
            }
            const QStringList problems = checkMarshalling(logs);
            say(u"%1 %2 - marshalling of arguments and results"_s
                    .arg(problems.isEmpty() ? u"ok"_s : u"not ok"_s)
                    .arg(all.size() + 1));
            for (const QString& p : problems)
                say(u"# "_s + QString(p).replace(u'\n', u"\n# "_s));
            failures += problems.isEmpty() ? 0 : 1;
            // Closing the last window ends QApplication::exec(), so main() goes on to the tidying
            // up.
            window.close();
        });
        window.load(prompter, printer, &printer);
        QApplication::exec();
        // The prompter and the printer were handed to the window by load() and are destroyed
        // before it. Its child windows are deleted here, while both still exist.
        window.deleteChildWindows();
    }
    // Done after the block, when the engines are gone, so that nothing here starts the application
    // again once its registration is removed.
    unregisterStandIn();
    endStandIns();
    // The exit code is 0 when everything passed, 1 for a failed case or setup, and 2 for a missing
    // argument.
    return failures == 0 ? 0 : 1;
}
