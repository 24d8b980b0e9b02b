// A print blocked for good in a system call, pressed in the real main window: its office
// waits in open() of a named pipe that nobody ever writes, which no cancel can interrupt.
// "Отмена" gives the window back, the next press says why nothing starts, and closing the
// main window ends the process and frees kvitor.lock.

#include "app/instancelock.h"
#include "app_ui/mainwindow.h"
#include "app_ui/programend.h"
#include "office/documentoutput.h"
#include "ooxml/ooxmlengine.h"
#include "printing/printoperations.h"
#include "printing/printrunner.h"
#include "printing/relayprompter.h"
#include "scriptedprompter.h"
#include "tempprogramdir.h"
#include "testfolders.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int childStatus = 7;

// The office: every print opens the pipe for reading, which waits for a writer.
class PipeOffice final : public DocumentOutput {
public:
    explicit PipeOffice(QString pipe)
        : m_pipe(std::move(pipe)) {}

    Status print(const QString&) override {
        waiting = true;
        const int fd = ::open(QFile::encodeName(m_pipe).constData(), O_RDONLY);
        if (fd >= 0)
            ::close(fd);
        return Error{u"канал закрыт"_s};
    }
    Status show(const QString&) override { return Error{u"не нужно"_s}; }
    Result<QString> convert(const QString&, const QString&, const QString&) override {
        return Error{u"не нужно"_s};
    }

    // Frees the waiting open(): a writer comes and goes.
    void unblock() const {
        const int fd = ::open(QFile::encodeName(m_pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }

    std::atomic<bool> waiting = false;

private:
    QString m_pipe;
};

QByteArray readTemplate(const QString& name) {
    QFile file(test::templatePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's parts as main() puts them together, with the pipe office behind the
// built-in engine.
struct Program {
    test::TempProgramDir dir;
    QTemporaryDir work;
    test::ScriptedPrompter prompter;
    RelayPrompter relay{prompter};
    PipeOffice office{work.filePath(u"office.pipe"_s)};
    OoxmlEngine engine{office, work.filePath(u"filled"_s)};
    OfficePrintHandler handler{engine, relay, dir.dir()};
    PrintRunner runner{handler, relay};
    MainWindow window{dir.dir()};

    Program() {
        dir.writeLines(u"polplat.pd4"_s, {u"1;УФК;1;2;3"_s});
        dir.writeLines(u"bank.pd4"_s, {u"1;Сбербанк;1;2"_s});
        dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог;1"_s});
        dir.write(u"pd4n.pd4"_s, readTemplate(u"pd4n.pd4"_s));
        dir.write(u"pd4.pd4"_s, readTemplate(u"pd4.pd4"_s));
        ::mkfifo(QFile::encodeName(work.filePath(u"office.pipe"_s)).constData(), 0600);
        runner.setSlowAfter(std::chrono::milliseconds(100));
        window.show();
        window.load(prompter, runner, &runner);
    }
    ~Program() {
        office.unblock();
        window.deleteChildWindows();
    }

    QMdiSubWindow* taxForm() const { return window.findChild<QMdiSubWindow*>(u"Form5"_s); }
    void pressPrint() const {
        QTest::mouseClick(taxForm()->findChild<QPushButton*>(u"Command1"_s), Qt::LeftButton);
    }
    QDialog* progress() const { return taxForm()->findChild<QDialog*>(u"PrintProgress"_s); }

    // Presses "Печать" and gives the print up with "Отмена" while the office waits.
    bool pressPrintAndGiveItUp() {
        pressPrint();
        if (!QTest::qWaitFor([this] { return office.waiting.load(); }, 10000) ||
            !QTest::qWaitFor([this] { return progress() && progress()->isVisible(); }, 5000))
            return false;
        QTest::mouseClick(progress()->findChild<QPushButton*>(u"Command1"_s), Qt::LeftButton);
        return QTest::qWaitFor([this] { return !progress() || !progress()->isVisible(); }, 5000);
    }
};

} // namespace

class StuckPrintTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(!readTemplate(u"pd4n.pd4"_s).isEmpty()); }

    // After "Отмена" the window takes input again; a press says why nothing starts, and
    // the runner's end does not wait for the blocked print.
    void givenUp_theWindowIsUsableAndTheNextPressSaysWhy() {
        Program program;
        QVERIFY(program.pressPrintAndGiveItUp());
        QVERIFY(program.runner.busy());
        auto* payer = program.taxForm()->findChild<QLineEdit*>(u"Text1"_s);
        QVERIFY(payer->isEnabled());
        QCOMPARE(program.taxForm()->cursor().shape(), Qt::ArrowCursor);

        program.pressPrint();
        QCOMPARE(program.prompter.shown().size(), 1);
        QCOMPARE(program.prompter.shown().first().caption, u"Ошибка!"_s);
        QCOMPARE(program.prompter.shown().first().text, PrintRunner::stuckMessage());
        QVERIFY(program.runner.busy());

        QElapsedTimer timer;
        timer.start();
        QVERIFY(!program.runner.finish(std::chrono::milliseconds(300)));
        QVERIFY(timer.elapsed() < 3000);
    }

    // A named pipe in the word template's place never reaches the office: each press says
    // so at once, names the file, and leaves the runner free for the next one.
    void pipeInPlaceOfTheTemplate_isRefusedAtEveryPress() {
        Program program;
        const QString pd4n = program.dir.path(u"pd4n.pd4"_s);
        QVERIFY(QFile::remove(pd4n));
        QCOMPARE(::mkfifo(QFile::encodeName(pd4n).constData(), 0600), 0);
        for (int press = 1; press <= 2; ++press) {
            program.pressPrint();
            QTRY_COMPARE_WITH_TIMEOUT(program.prompter.shown().size(), press, 10000);
            const QString said = program.prompter.shown().last().text;
            QVERIFY2(said.contains(u"pd4n.pd4"_s) && said.contains(u"именованный канал"_s),
                     qPrintable(said));
            QTRY_VERIFY(!program.runner.busy());
        }
        QVERIFY(!program.office.waiting.load());
    }

    // A real process: the main window closes while the print stays blocked; the process
    // ends within the time given, with the status given, and its lock is gone.
    void closingTheMainWindow_endsTheProcessAndFreesTheLock() {
        if (qEnvironmentVariableIsSet("KVITOR_STUCK_PRINT_CHILD")) {
            Program program;
            InstanceLock lock(program.dir.dir());
            QCOMPARE(lock.acquire(), InstanceLock::Outcome::Acquired);
            std::printf("lock %s\n",
                        qPrintable(program.dir.path(InstanceLock::lockFileName.toString())));
            std::fflush(stdout);
            QVERIFY(program.pressPrintAndGiveItUp());
            program.window.close();
            program.window.deleteChildWindows();
            (void)endPrinting(program.runner, lock, childStatus, std::chrono::seconds(1));
            QFAIL("endPrinting() came back while the print was blocked");
        }
        // The child's folders lie in one of ours: it ends without removing them.
        const QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KVITOR_STUCK_PRINT_CHILD"_s, u"1"_s);
        env.insert(u"TMPDIR"_s, temporary.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"closingTheMainWindow_endsTheProcessAndFreesTheLock"_s});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY2(child.waitForFinished(30000), "the program did not end");
        const QString said = QString::fromLocal8Bit(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == childStatus, qPrintable(said));
        const qsizetype at = said.indexOf(u"lock "_s);
        QVERIFY2(at >= 0, qPrintable(said));
        const QString lockPath = said.mid(at + 5).section(u'\n', 0, 0);
        QVERIFY2(!QFileInfo::exists(lockPath), qPrintable(lockPath));
    }
};

QTEST_MAIN(StuckPrintTest)
#include "stuckprint_test.moc"
