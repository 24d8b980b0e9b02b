#include "common/cancellation.h"
#include "printing/printrunner.h"
#include "printing/relayprompter.h"
#include "scriptedprompter.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// A scripted prompter that also notes on which thread each message was shown.
class ThreadNotingPrompter final : public Prompter {
public:
    void error(const QString& caption, const QString& text) override {
        note();
        m_script.error(caption, text);
    }
    void information(const QString& caption, const QString& text) override {
        note();
        m_script.information(caption, text);
    }
    bool question(const QString& caption, const QString& text) override {
        note();
        return m_script.question(caption, text);
    }
    test::ScriptedPrompter& script() { return m_script; }
    QList<QThread*> threads;

private:
    void note() { threads.append(QThread::currentThread()); }
    test::ScriptedPrompter m_script;
};

// A print handler whose print runs a script given by the test on the worker thread. Like
// an office print it waits on a gate, which a cancel opens as ending the office would.
class ScriptedHandler final : public PrintHandler {
public:
    explicit ScriptedHandler(Prompter& prompter)
        : m_prompter(prompter) {}

    void print(const PrintRequest& request) override {
        ++prints;
        thread = QThread::currentThread();
        if (script)
            script(request, m_prompter);
        if (waits) {
            const Cancellation::StopAction stop([this] {
                endedByCancel = true;
                gate.release();
            });
            waiting.release();
            gate.acquire();
        }
        if (afterWait)
            afterWait(request, m_prompter);
        ++done;
    }

    std::function<void(const PrintRequest&, Prompter&)> script;
    std::function<void(const PrintRequest&, Prompter&)> afterWait;
    bool waits = false;
    QSemaphore gate;
    QSemaphore waiting;
    std::atomic<int> prints = 0;
    std::atomic<int> done = 0;
    std::atomic<bool> endedByCancel = false;
    std::atomic<QThread*> thread = nullptr;

private:
    Prompter& m_prompter;
};

// Waits, handling events, until the handler waits on its gate.
bool waitUntilWaiting(ScriptedHandler& handler) {
    for (int i = 0; i < 500; ++i) {
        if (handler.waiting.tryAcquire())
            return true;
        QTest::qWait(10);
    }
    return false;
}

struct Fixture {
    ThreadNotingPrompter shown;
    RelayPrompter relay{shown};
    ScriptedHandler handler{relay};
    std::unique_ptr<PrintRunner> runner = std::make_unique<PrintRunner>(handler, relay);
    QSignalSpy finished{runner.get(), &PrintRunner::finished};
};

} // namespace

class PrintRunnerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The print runs on the worker thread; every message comes to the interface thread in
    // the order the print gave them, and a question holds the print until it is answered.
    void messagesComeToTheInterfaceThreadInOrder() {
        Fixture f;
        f.shown.script().answerNext(true);
        std::atomic<int> answer = -1;
        f.handler.script = [&](const PrintRequest&, Prompter& prompter) {
            prompter.error(u"Ошибка!"_s, u"первое"_s);
            answer = prompter.question(u"Вопрос"_s, u"второе"_s) ? 1 : 0;
            prompter.information(u"Информация!"_s, u"третье"_s);
        };
        QVERIFY(f.runner->start(PrintRequest{}) != 0);
        QTRY_COMPARE(f.finished.count(), 1);
        QCOMPARE(f.finished.first().at(1).toBool(), false);
        using Icon = test::ScriptedPrompter::Icon;
        const QList<test::ScriptedPrompter::Shown> expected{
            {Icon::Error, u"Ошибка!"_s, u"первое"_s},
            {Icon::Question, u"Вопрос"_s, u"второе"_s},
            {Icon::Information, u"Информация!"_s, u"третье"_s}};
        QCOMPARE(f.shown.script().shown(), expected);
        QCOMPARE(answer.load(), 1);
        QVERIFY(f.handler.thread.load() != QThread::currentThread());
        QCOMPARE(f.shown.threads, QList<QThread*>(3, QThread::currentThread()));
    }

    // While a print runs, another request is ignored; once it ends, the next one runs.
    void aRequestDuringAPrintIsIgnored() {
        Fixture f;
        f.handler.waits = true;
        const quint64 first = f.runner->start(PrintRequest{});
        QVERIFY(first != 0);
        QVERIFY(waitUntilWaiting(f.handler));
        QVERIFY(f.runner->busy());
        QCOMPARE(f.runner->start(PrintRequest{}), quint64(0));
        f.runner->print(PrintRequest{});
        f.handler.gate.release();
        QTRY_COMPARE(f.finished.count(), 1);
        QVERIFY(!f.runner->busy());
        QCOMPARE(f.handler.prints.load(), 1);
        QCOMPARE(f.finished.first().at(0).toULongLong(), first);

        f.handler.waits = false;
        QVERIFY(f.runner->start(PrintRequest{}) > first);
        QTRY_COMPARE(f.finished.count(), 2);
        QCOMPARE(f.handler.prints.load(), 2);
    }

    // slow() comes once the print has run for the interval, and not for a quick print.
    void slowComesOnlyAfterTheInterval() {
        Fixture f;
        f.runner->setSlowAfter(std::chrono::milliseconds(300));
        QSignalSpy slow(f.runner.get(), &PrintRunner::slow);
        f.runner->start(PrintRequest{});
        QTRY_COMPARE(f.finished.count(), 1);
        QTest::qWait(500);
        QCOMPARE(slow.count(), 0);

        f.handler.waits = true;
        QElapsedTimer timer;
        timer.start();
        const quint64 job = f.runner->start(PrintRequest{});
        QVERIFY(waitUntilWaiting(f.handler));
        QTRY_COMPARE(slow.count(), 1);
        QVERIFY(timer.elapsed() >= 300);
        QCOMPARE(slow.first().at(0).toULongLong(), job);
        f.handler.gate.release();
        QTRY_COMPARE(f.finished.count(), 2);
    }

    // A cancel ends what the print waits on; whatever it would tell the user afterwards is
    // dropped (a question counts as No), and finished() says it was cancelled.
    void aCancelledPrintEndsAndShowsNothingMore() {
        Fixture f;
        f.handler.waits = true;
        std::atomic<int> answer = -1;
        f.handler.afterWait = [&](const PrintRequest&, Prompter& prompter) {
            prompter.error(u"Ошибка!"_s, u"LibreOffice завершился аварийно"_s);
            answer = prompter.question(u"Вопрос"_s, u"Повторить?"_s) ? 1 : 0;
        };
        f.shown.script().answerNext(true);
        f.runner->start(PrintRequest{});
        QVERIFY(waitUntilWaiting(f.handler));
        f.runner->cancel();
        QVERIFY(f.handler.endedByCancel.load());
        QTRY_COMPARE(f.finished.count(), 1);
        QCOMPARE(f.finished.first().at(1).toBool(), true);
        QCOMPARE(f.handler.done.load(), 1);
        QVERIFY(f.shown.script().shown().isEmpty());
        QCOMPARE(answer.load(), 0);

        // The next print speaks again.
        f.handler.waits = false;
        f.handler.afterWait = [](const PrintRequest&, Prompter& prompter) {
            prompter.error(u"Ошибка!"_s, u"снова"_s);
        };
        f.runner->start(PrintRequest{});
        QTRY_COMPARE(f.finished.count(), 2);
        QCOMPARE(f.finished.last().at(1).toBool(), false);
        QCOMPARE(f.shown.script().shown().size(), 1);
    }

    // The end of the runner (the program's end) during a print that waits for an answer
    // frees it, shows nothing more and waits for the worker.
    void theRunnersEndFreesAPrintThatWaitsForAnAnswer() {
        Fixture f;
        std::atomic<int> answer = -1;
        QSemaphore asking;
        f.handler.script = [&](const PrintRequest&, Prompter& prompter) {
            asking.release();
            answer = prompter.question(u"Вопрос"_s, u"Повторить?"_s) ? 1 : 0;
        };
        f.runner->start(PrintRequest{});
        QVERIFY(asking.tryAcquire(1, 5000));
        // The question is queued for the interface thread, which does not get to it.
        f.runner.reset();
        QCOMPARE(f.handler.done.load(), 1);
        QCOMPARE(answer.load(), 0);
        QVERIFY(f.shown.script().shown().isEmpty());
    }

    // The preview switch is read again on the interface thread; once the window that asked
    // is gone (detached), the value at the press stands.
    void thePreviewSwitchIsReadOnTheInterfaceThreadUntilDetached() {
        Fixture f;
        f.handler.waits = true;
        std::atomic<int> before = -1;
        std::atomic<int> after = -1;
        QSemaphore read;
        f.handler.script = [&](const PrintRequest& request, Prompter&) {
            before = request.previewAgain() ? 1 : 0;
            read.release();
        };
        f.handler.afterWait = [&](const PrintRequest& request, Prompter&) {
            after = request.previewAgain() ? 1 : 0;
        };
        bool preview = true;
        QThread* readOn = nullptr;
        PrintRequest request;
        request.preview = false;
        request.previewNow = [&] {
            readOn = QThread::currentThread();
            return preview;
        };
        const quint64 job = f.runner->start(request);
        QVERIFY(waitUntilWaiting(f.handler));
        QCOMPARE(before.load(), 1);
        QCOMPARE(readOn, QThread::currentThread());
        f.runner->detach(job);
        readOn = nullptr;
        f.handler.gate.release();
        QTRY_COMPARE(f.finished.count(), 1);
        QCOMPARE(after.load(), 0);
        QCOMPARE(readOn, nullptr);
    }
};

QTEST_GUILESS_MAIN(PrintRunnerTest)
#include "printrunner_test.moc"
