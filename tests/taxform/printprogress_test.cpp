#include "common/cancellation.h"
#include "office/documentoutput.h"
#include "ooxml/ooxmlengine.h"
#include "printing/printoperations.h"
#include "printing/printrunner.h"
#include "printing/relayprompter.h"
#include "taxform/taxform.h"
#include "taxform_ui/printprogress.h"
#include "taxform_ui/taxformwindow.h"
#include "taxformworkspace.h"
#include "testfolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(kvitor::TaxFormVariant)
Q_DECLARE_METATYPE(kvitor::PrintButton)

namespace {

// LibreOffice as a slow office whose print and preview wait on a gate. Giving the print
// up ends it, as ending the office process would, and the call fails.
class SlowOffice final : public DocumentOutput {
public:
    Status print(const QString&) override { return wait(printed); }
    Status show(const QString&) override { return wait(shown); }
    Result<QString> convert(const QString&, const QString&, const QString&) override {
        return Error{u"не нужно"_s};
    }

    // Waits, handling events, until a call waits on the gate.
    bool waitForCall() {
        for (int i = 0; i < 500; ++i) {
            if (m_waiting.tryAcquire())
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    void open() { m_gate.release(); }

    std::atomic<int> calls = 0;
    std::atomic<int> printed = 0;
    std::atomic<int> shown = 0;
    std::atomic<bool> ended = false;
    std::atomic<bool> failAtOnce = false;

private:
    Status wait(std::atomic<int>& done) {
        ++calls;
        if (failAtOnce)
            return Error{u"Принтер по умолчанию не принял бланк."_s};
        std::atomic<bool> endedHere = false;
        const Cancellation::StopAction endOffice([this, &endedHere] {
            endedHere = true;
            ended = true;
            m_gate.release();
        });
        m_waiting.release();
        m_gate.acquire();
        if (endedHere)
            return Error{u"LibreOffice завершился аварийно: не удалось напечатать бланк."_s};
        ++done;
        return {};
    }

    QSemaphore m_gate;
    QSemaphore m_waiting;
};

QByteArray readTemplate(const QString& name) {
    QFile file(test::templatePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records every message; with `modal` set, each also stands as a real modal message box
// until it is closed, as the program's message boxes do.
class ModalPrompter final : public Prompter {
public:
    void error(const QString& caption, const QString& text) override {
        m_script.error(caption, text);
        if (modal)
            QMessageBox::critical(nullptr, caption, text);
    }
    void information(const QString& caption, const QString& text) override {
        m_script.information(caption, text);
    }
    bool question(const QString& caption, const QString& text) override {
        return m_script.question(caption, text);
    }
    const QList<test::ScriptedPrompter::Shown>& shown() const { return m_script.shown(); }

    bool modal = false;

private:
    test::ScriptedPrompter m_script;
};

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Form5 printing through the real print operations and the built-in engine on our
// template, in the background, into the slow office.
struct Fixture {
    test::TaxFormWorkspace workspace;
    test::TempProgramDir& dir = workspace.dir;
    QMdiArea& area = workspace.area;
    QPointer<QMdiSubWindow>& window = workspace.window;
    ModalPrompter& prompter = workspace.keep<ModalPrompter>();
    RelayPrompter& relay = workspace.keep<RelayPrompter>(prompter);
    QTemporaryDir& work = workspace.keep<QTemporaryDir>();
    SlowOffice& office = workspace.keep<SlowOffice>();
    OoxmlEngine& engine = workspace.keep<OoxmlEngine>(office, work.path());
    OfficePrintHandler& handler = workspace.keep<OfficePrintHandler>(engine, relay, dir.dir());
    PrintRunner& runner = workspace.keep<PrintRunner>(handler, relay);

    explicit Fixture(TaxFormVariant variant = TaxFormVariant::Current) {
        workspace.writeDirectories({.recipients = {u"1;УФК;1;2;3"_s},
                                    .banks = {u"1;Сбербанк;1;2"_s},
                                    .paymentTypes = {u"1;Налог;1"_s}});
        dir.write(u"pd4n.pd4"_s, readTemplate(u"pd4n.pd4"_s));
        dir.write(u"pd4.pd4"_s, readTemplate(u"pd4.pd4"_s));
        workspace.setPrompter(prompter);
        workspace.setPrinting(runner, &runner);
        workspace.open(variant);
    }
    template <typename T>
    T* find(const QString& name) const {
        return workspace.find<T>(name);
    }
    void press(const QString& button) const { workspace.press(button); }
    bool busyCursor() const {
        return window->testAttribute(Qt::WA_SetCursor) &&
               window->cursor().shape() == Qt::BusyCursor;
    }
    QDialog* dialog() const { return find<QDialog>(u"PrintProgress"_s); }
    bool dialogShown() const { return dialog() != nullptr && dialog()->isVisible(); }
};

} // namespace

class PrintProgressTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!readTemplate(u"pd4n.pd4"_s).isEmpty());
        QVERIFY(!readTemplate(u"pd4.pd4"_s).isEmpty());
    }

    void theWindowStaysResponsiveAndIgnoresPressesDuringAPrint_data() {
        QTest::addColumn<TaxFormVariant>("variant");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QStringList>("meanwhile");
        QTest::newRow("Form5") << TaxFormVariant::Current << u"Command1"_s
                               << QStringList{u"Command1"_s, u"Command1"_s};
        QTest::newRow("Form4 front, then both")
            << TaxFormVariant::Old << u"Command1"_s << QStringList{u"Command2"_s, u"Command1"_s};
        QTest::newRow("Form4 back, then both")
            << TaxFormVariant::Old << u"Command2"_s << QStringList{u"Command1"_s, u"Command2"_s};
    }

    // While the office works the window repaints and takes typing, shows the busy cursor,
    // and ignores more presses of its print buttons; afterwards the cursor is the window's
    // own again and the form was printed once.
    void theWindowStaysResponsiveAndIgnoresPressesDuringAPrint() {
        QFETCH(TaxFormVariant, variant);
        QFETCH(QString, pressed);
        QFETCH(QStringList, meanwhile);
        Fixture f(variant);
        QVERIFY(!f.busyCursor());
        f.press(pressed);
        QVERIFY(f.office.waitForCall());
        QVERIFY(f.busyCursor());
        QVERIFY(f.runner.busy());

        PaintCounter counter;
        QWidget* content = f.find<QWidget>(u"Frame1"_s);
        content->installEventFilter(&counter);
        content->update();
        QTRY_VERIFY(counter.paints > 0);
        auto* payer = f.find<QLineEdit>(u"Text1"_s);
        QVERIFY(payer->isEnabled());
        QTest::keyClicks(payer, u"Ivanov"_s);
        QCOMPARE(payer->text(), u"Ivanov"_s);

        for (const QString& button : meanwhile)
            f.press(button);
        QTest::qWait(100);
        f.office.open();
        QTRY_VERIFY(!f.runner.busy());
        QVERIFY(!f.busyCursor());
        QTest::qWait(200);
        QCOMPARE(f.office.calls.load(), 1);
        QCOMPARE(f.office.printed.load(), 1);
        QVERIFY(f.prompter.shown().isEmpty());
        QVERIFY(!f.dialogShown());
    }

    void theDialogComesAfterASecondAndCancelEndsThePrint_data() {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("text");
        QTest::newRow("print") << false << PrintProgress::printingText();
        QTest::newRow("preview") << true << PrintProgress::previewText();
    }

    // Only a print that takes more than a second shows the dialog; its "Отмена" ends the
    // office, nothing is printed or shown and no message follows; the window is usable
    // again, and other windows were never blocked.
    void theDialogComesAfterASecondAndCancelEndsThePrint() {
        QFETCH(bool, preview);
        QFETCH(QString, text);
        Fixture f;
        if (preview)
            QTest::mouseClick(f.find<QCheckBox>(u"Check1"_s), Qt::LeftButton);
        QElapsedTimer timer;
        timer.start();
        f.press(u"Command1"_s);
        QVERIFY(f.office.waitForCall());
        // Polled from the call on (a loaded machine may take a while to fill the copy): the
        // dialog is first seen a second or more after the press, never earlier.
        QTRY_VERIFY_WITH_TIMEOUT(f.dialogShown(), 3000);
        QVERIFY2(timer.elapsed() >= 1000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(f.dialog()->findChild<QLabel*>(u"Label1"_s)->text(), text);
        QVERIFY(!f.find<QLineEdit>(u"Text1"_s)->isEnabled());
        // Nothing modal blocks the rest of the program.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(f.area.isEnabled());

        auto* cancel = f.dialog()->findChild<QPushButton*>(u"Command1"_s);
        QCOMPARE(cancel->text(), u"Отмена"_s);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!f.runner.busy());
        QVERIFY(f.office.ended.load());
        QVERIFY(!f.busyCursor());
        QTRY_VERIFY(!f.dialogShown());
        QVERIFY(f.find<QLineEdit>(u"Text1"_s)->isEnabled());
        QTest::qWait(100);
        QCOMPARE(f.office.printed.load(), 0);
        QCOMPARE(f.office.shown.load(), 0);
        QVERIFY(f.prompter.shown().isEmpty());

        // The next press prints again.
        f.press(u"Command1"_s);
        QVERIFY(f.office.waitForCall());
        f.office.open();
        QTRY_VERIFY(!f.runner.busy());
        QCOMPARE(preview ? f.office.shown.load() : f.office.printed.load(), 1);
    }

    // A print that fails quickly shows its message in front of the window, and the window
    // is usable again afterwards.
    void aFailingPrintStillSaysWhy() {
        Fixture f;
        f.dir.write(u"pd4n.pd4"_s, "no template");
        f.press(u"Command1"_s);
        QTRY_COMPARE(f.prompter.shown().size(), 1);
        QCOMPARE(f.prompter.shown().first().caption, u"Ошибка!"_s);
        QTRY_VERIFY(!f.runner.busy());
        QVERIFY(!f.busyCursor());
        QCOMPARE(f.office.calls.load(), 0);
    }

    // A message of the print that stands past the second keeps the dialog away: the print
    // waits for the message, and ends once it is closed.
    void noDialogOverAMessageOfThePrint() {
        Fixture f;
        f.office.failAtOnce = true;
        f.prompter.modal = true;
        bool dialogOverMessage = true;
        bool messageUp = false;
        // Once the message has stood for 0.6 s and the press is 1.6 s ago, whenever the
        // message came: no dialog over it; then the message is closed.
        QElapsedTimer sincePress;
        QElapsedTimer messageStands;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            if (!messageStands.isValid())
                messageStands.start();
            if (sincePress.elapsed() < 1600 || messageStands.elapsed() < 600)
                return;
            messageUp = true;
            dialogOverMessage = f.dialogShown();
            watch.stop();
            box->done(0);
        });
        watch.start();
        sincePress.start();
        f.press(u"Command1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!f.runner.busy(), 10000);
        QVERIFY(messageUp);
        QVERIFY(!dialogOverMessage);
        QTest::qWait(400);
        QVERIFY(!f.dialogShown());
        QCOMPARE(f.prompter.shown().size(), 1);
        QVERIFY(!f.busyCursor());
    }

    void theOfficeCallsAreTheSameAsOnTheInterfaceThread_data() {
        QTest::addColumn<TaxFormVariant>("variant");
        QTest::addColumn<QString>("command");
        QTest::addColumn<PrintButton>("button");
        QTest::addColumn<bool>("preview");
        QTest::newRow("Печать") << TaxFormVariant::Current << u"Command1"_s << PrintButton::WordForm
                                << false;
        QTest::newRow("Печать, Просмотр")
            << TaxFormVariant::Current << u"Command1"_s << PrintButton::WordForm << true;
        QTest::newRow("Печать лицевой ")
            << TaxFormVariant::Old << u"Command1"_s << PrintButton::FrontSide << false;
        QTest::newRow("Печать оборотной, Просмотр")
            << TaxFormVariant::Old << u"Command2"_s << PrintButton::BackSide << true;
    }

    // A press through the worker makes exactly the office calls, in the same order, that
    // the same press makes on the interface thread.
    void theOfficeCallsAreTheSameAsOnTheInterfaceThread() {
        QFETCH(TaxFormVariant, variant);
        QFETCH(QString, command);
        QFETCH(PrintButton, button);
        QFETCH(bool, preview);
        test::TaxFormWorkspace w;
        w.writeDirectories({.recipients = {u"1;УФК;45000000000;7701234567;40101810045250010041"_s},
                            .banks = {u"1;Сбербанк;044525000;30101810400000000225"_s},
                            .paymentTypes = {u"1;Налог;18210102010011000110"_s}});
        const test::TempProgramDir& dir = w.dir;
        dir.write(u"pd4n.pd4"_s, readTemplate(u"pd4n.pd4"_s));
        dir.write(u"pd4.pd4"_s, readTemplate(u"pd4.pd4"_s));

        test::ScriptedPrompter& prompter = w.prompter;
        auto& relay = w.keep<RelayPrompter>(prompter);
        fake::RecordingOffice& background = w.office;
        auto& viaWorker = w.keep<OfficePrintHandler>(background, relay, dir.dir());
        auto& runner = w.keep<PrintRunner>(viaWorker, relay);
        w.setPrinting(runner, &runner);
        QPointer<QMdiSubWindow> window = w.open(variant);
        QTest::keyClicks(window->findChild<QLineEdit*>(u"Text1"_s), u"Ivanov"_s);
        if (preview)
            QTest::mouseClick(window->findChild<QCheckBox*>(u"Check1"_s), Qt::LeftButton);
        QTest::mouseClick(window->findChild<QPushButton*>(command), Qt::LeftButton);
        QVERIFY(runner.busy());
        QTRY_VERIFY(!runner.busy());

        fake::RecordingOffice inlineOffice;
        OfficePrintHandler onThisThread(inlineOffice, prompter, dir.dir());
        TaxForm form(dir.dir(), prompter, onThisThread);
        form.load();
        form.setText(PaymentText::PayerName, u"Ivanov"_s);
        form.setPreview(preview);
        form.print(button);

        QVERIFY(prompter.shown().isEmpty());
        QVERIFY(background.callCount() > 10);
        QCOMPARE(background.log(), inlineOffice.log());
    }

    // Closing the window during a print, dialog and all, lets the print end in the
    // background without it.
    void closingTheWindowDuringAPrintLetsThePrintEnd() {
        Fixture f;
        f.press(u"Command1"_s);
        QVERIFY(f.office.waitForCall());
        QTRY_VERIFY_WITH_TIMEOUT(f.dialogShown(), 3000);
        f.window->close();
        QTRY_VERIFY(f.window.isNull());
        QVERIFY(f.runner.busy());
        f.office.open();
        QTRY_VERIFY(!f.runner.busy());
        QCOMPARE(f.office.printed.load(), 1);
        QVERIFY(f.prompter.shown().isEmpty());
    }
};

QTEST_MAIN(PrintProgressTest)
#include "printprogress_test.moc"
