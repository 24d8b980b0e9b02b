/*
 * Exercises LibreOfficeOutput with shell scripts in place of the office and of the printer query,
 * so that failing exits, hangs, stray helpers and missing output can be produced at will. The
 * fixture writes the scripts, builds an environment whose PATH reaches them first and reads back
 * the arguments they logged; a test then judges a call by its result, that log and the processes
 * and folders left behind. A script must be written before the call that runs it, and the office's
 * log grows from run to run, so tests that compare runs delete it in between. The last test checks
 * the search for an installed office against a made-up folder tree.
 */
#include "common/cancellation.h"
#include "libreoffice/boundedprocess.h"
#include "libreoffice/libreofficeoutput.h"
#include "qtprinters.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace kvitor {
namespace {

// A folder of stand-in programs put first on PATH: `soffice` and `lpstat` scripts that
// behave as a test needs and log their arguments, one per line, to <folder>/log.
class StandIns : public ::testing::Test {
protected:
    // Leaves each test with a printable document and a default printer. A test about the printer
    // itself overwrites the lpstat script afterwards.
    void SetUp() override {
        ASSERT_TRUE(m_bin.isValid());
        ASSERT_TRUE(m_work.isValid());
        m_document = m_work.filePath(u"copy.docx"_s);
        QFile document(m_document);
        ASSERT_TRUE(document.open(QIODevice::WriteOnly));
        document.write("PK");
        writeLpstat("echo 'system default destination: kvitor'");
    }

    // Replaces an earlier script of the same name, so one test can change the office's behaviour
    // between two calls. The ASSERT macros end only this helper when they fail, not the test that
    // called it.
    void writeScript(const QString& name, const QByteArray& body) {
        const QString path = QDir(m_bin.path()).filePath(name);
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\n" + body + "\n");
        // Closed before it is run: Linux refuses to execute a file that is still open for writing.
        script.close();
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner));
    }
    // Puts the logging loop ahead of the body, so the arguments are on record even if the body
    // hangs, fails or kills itself. The loop leaves "$@" untouched for the body. With an empty
    // body the script logs and then exits with the code of its last echo, which is 0.
    void writeOffice(const QByteArray& body) {
        writeScript(u"soffice"_s,
                    "for a in \"$@\"; do echo \"$a\" >> \"$STANDIN_LOG\"; done\n" + body);
    }
    void writeLpstat(const QByteArray& body) { writeScript(u"lpstat"_s, body); }

    LibreOfficeOutput::Settings settings(std::chrono::milliseconds limit = 10s) const {
        LibreOfficeOutput::Settings s;
        s.environment = QProcessEnvironment::systemEnvironment();
        s.environment.insert(u"PATH"_s, m_bin.path() + u":/usr/bin:/bin"_s);
        s.environment.insert(u"STANDIN_LOG"_s, log());
        s.environment.insert(u"DISPLAY"_s, u":99"_s);
        s.timeLimit = limit;
        s.folder = PrivateFolder(m_work.filePath(u"private"_s));
        return s;
    }
    // Scripts get this path as STANDIN_LOG and also build sibling names from it: ".pids" for
    // process ids and ".done" as an end marker.
    QString log() const { return QDir(m_bin.path()).filePath(u"log"_s); }
    // A log that does not exist gives an empty list, which the tests read as "the office was never
    // started". Empty lines are dropped, so an empty argument would not show up here.
    QStringList loggedArguments() const {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    static QString profileOf(const QStringList& arguments) {
        for (const QString& a : arguments) {
            if (a.startsWith(u"-env:UserInstallation=file://"_s)) {
                return a.mid(QStringView(u"-env:UserInstallation=file://").size());
            }
        }
        return {};
    }

    // Holds the scripts and their log, apart from m_work with the documents and output, so that
    // PATH can be narrowed to this folder alone.
    QTemporaryDir m_bin;
    QTemporaryDir m_work;
    QString m_document;
};

// Covers the whole life of a print profile: present while the office runs (exit code 9 otherwise),
// gone when print() returns, and different on the next call.
TEST_F(StandIns, printPassesTheDocumentToAHeadlessOfficeWithAProfileOfItsOwnThenRemovesIt) {
    // The stand-in fails unless its profile folder exists while it runs.
    writeOffice("for a in \"$@\"; do case \"$a\" in -env:UserInstallation=file://*) "
                "[ -d \"${a#-env:UserInstallation=file://}\" ] || exit 9;; esac; done");
    LibreOfficeOutput output(settings());
    const Status first = output.print(m_document);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    const QStringList arguments = loggedArguments();
    EXPECT_TRUE(arguments.contains(u"--headless"_s));
    const qsizetype p = arguments.indexOf(u"-p"_s);
    ASSERT_GE(p, 0);
    // Checked before at(p + 1), which must not be called with an index past the end of the list.
    ASSERT_LT(p + 1, arguments.size());
    // As a URL, which LibreOffice reads alike in every locale.
    EXPECT_EQ(arguments.at(p + 1),
              QUrl::fromLocalFile(QFileInfo(m_document).absoluteFilePath()).toString());
    const QString profile = profileOf(arguments);
    ASSERT_FALSE(profile.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(profile));

    // Without this the second run would append to the first one's log, and profileOf() would find
    // the old profile again.
    QFile::remove(log());
    ASSERT_TRUE(output.print(m_document).ok());
    EXPECT_NE(profileOf(loggedArguments()), profile);
}

// An office UNO cannot start from (no fundamentalrc beside it, as here) is never kept
// warm: every press runs LibreOffice by itself, as without a warm office.
TEST_F(StandIns, warmOfficeFallsBackToOneOfficePerPressWhereUnoCannotStart) {
    writeOffice("");
    LibreOfficeOutput::Settings s = settings();
    // The test keeps its own shared_ptr in s, so it can still ask the warm office for its process
    // group after the output has been built.
    s.warm = std::make_shared<WarmOffice>();
    LibreOfficeOutput output(s);
    output.prewarm();
    EXPECT_EQ(s.warm->processGroup(), 0);
    EXPECT_TRUE(loggedArguments().isEmpty()) << "prewarm() started the stand-in";
    for (int press = 1; press <= 2; ++press) {
        // Each press starts from an empty log, so the "-p" found below belongs to this press.
        QFile::remove(log());
        const Status printed = output.print(m_document);
        ASSERT_TRUE(printed.ok()) << printed.error().toStdString();
        EXPECT_TRUE(loggedArguments().contains(u"-p"_s))
            << loggedArguments().join(u' ').toStdString();
        EXPECT_EQ(s.warm->processGroup(), 0);
    }
}

// A warm office whose UNO module does not load is started, and its warm-up fails:
// silently, and the press prints the old way, one LibreOffice for the press. The office
// left from the warm-up ends with its owner.
TEST_F(StandIns, failedWarmUpLeavesTheOneOfficePerPressPath) {
    // Started to accept UNO calls, the stand-in waits and never answers.
    writeOffice("case \"$*\" in *--accept=*) exec sleep 60;; esac");
    // This file beside soffice is what sets the case apart from the test above: with it prewarm()
    // does start an office, and the failure comes later, in the warm-up.
    QFile rc(QDir(m_bin.path()).filePath(u"fundamentalrc"_s));
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.write("[Bootstrap]\n");
    rc.close();
    WarmOffice::Settings broken;
    broken.module = m_work.filePath(u"libkvitor_uno.so"_s);
    QFile module(broken.module);
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    // The file exists but cannot be loaded as a shared library, which is a different case from a
    // module that is absent.
    module.write("not a library");
    module.close();

    LibreOfficeOutput::Settings s = settings();
    s.warm = std::make_shared<WarmOffice>(broken);
    auto output = std::make_unique<LibreOfficeOutput>(s);
    output->prewarm();
    const qint64 group = s.warm->processGroup();
    ASSERT_GT(group, 1) << "prewarm() started no office";
    EXPECT_FALSE(s.warm->waitForWarmUp(20s));
    // The office is started detached and the warm-up fails as soon as it loads the module:
    // on a loaded machine the stand-in may not have logged its arguments yet.
    const QDeadlineTimer started(10s);
    while (!loggedArguments().contains(u"--headless"_s) && !started.hasExpired())
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(loggedArguments().contains(u"--headless"_s));
    EXPECT_FALSE(loggedArguments().contains(u"-p"_s)) << "the warm-up printed";

    // Clears away the warm-up's arguments, so that "-p" can only come from the press.
    QFile::remove(log());
    QElapsedTimer timer;
    timer.start();
    const Status printed = output->print(m_document);
    ASSERT_TRUE(printed.ok()) << printed.error().toStdString();
    EXPECT_TRUE(loggedArguments().contains(u"-p"_s)) << loggedArguments().join(u' ').toStdString();
    // The office of the warm-up sleeps for 60 s. A press that waited for it would go well past
    // these 10 s.
    EXPECT_LT(timer.elapsed(), 10000) << "the press waited for the office of the warm-up";

    // A shared_ptr frees its object when the last holder lets go, and the output was built from
    // settings that carry this one. Both are therefore released before the process group is
    // checked.
    s.warm.reset();
    output.reset();
    EXPECT_FALSE(processGroupAlive(group)) << "the office of the warm-up outlived its owner";
}

// What the office category wrote while a test ran.
QStringList g_officeLog;

// Qt takes a plain function as its message handler, so it cannot capture a test's local list and
// writes to the global one. Messages of other categories are dropped while it is installed, which
// keeps the counts below exact.
void keepOfficeMessages(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (QLatin1StringView(context.category) == "kvitor.office"_L1)
        g_officeLog.append(message);
}

// One way for the office to fail. The script runs once for print() and once for convert(), and
// expectedPart must appear in the error text of both.
struct OfficeFailure {
    const char* name;
    QByteArray script;
    QString expectedPart;
    // LibreOffice's own text: in the log, never in the message.
    QString officeText;
};

class OfficeFailures : public StandIns, public ::testing::WithParamInterface<OfficeFailure> {};

// Both calls share the cause of the failure but name their own action: "напечатать" for the print,
// "преобразовать" for the conversion.
TEST_P(OfficeFailures, printAndConvertReportTheFailure) {
    writeOffice(GetParam().script);
    g_officeLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepOfficeMessages);
    LibreOfficeOutput output(settings());
    const Status printed = output.print(m_document);
    const Result<QString> converted =
        output.convert(m_document, m_work.filePath(u"out"_s), u"docx"_s);
    // Put back before the first ASSERT: a failed one returns from the test at once and would leave
    // the capturing handler in place for the tests that follow.
    qInstallMessageHandler(previous);

    ASSERT_FALSE(printed.ok());
    EXPECT_TRUE(printed.error().contains(GetParam().expectedPart)) << printed.error().toStdString();
    EXPECT_TRUE(printed.error().contains(u"напечатать"_s)) << printed.error().toStdString();
    ASSERT_FALSE(converted.ok());
    EXPECT_TRUE(converted.error().contains(GetParam().expectedPart))
        << converted.error().toStdString();
    EXPECT_TRUE(converted.error().contains(u"преобразовать"_s)) << converted.error().toStdString();
    // The case killed by a signal prints nothing, so it has no text to look for.
    if (!GetParam().officeText.isEmpty()) {
        for (const QString& message : {printed.error(), converted.error()})
            EXPECT_FALSE(message.contains(GetParam().officeText)) << message.toStdString();
        // Two entries, one from the print and one from the conversion: each run logs the office's
        // text once.
        EXPECT_EQ(g_officeLog.filter(GetParam().officeText).size(), 2)
            << g_officeLog.join(u'\n').toStdString();
    }
}

// The three cases are a non-zero exit code, an exit code of 0 with an error on standard output,
// and a script that kills its own shell with SIGSEGV. The second shows that the exit code alone
// does not decide success. Its expected text ends with the temporary folder because the document
// lies there, so the message has to name the file by its full path.
INSTANTIATE_TEST_SUITE_P(
    , OfficeFailures,
    ::testing::Values(OfficeFailure{"nonZeroExit", "echo 'Fatal: cannot print' >&2; exit 3",
                                    u"код 3"_s, u"Fatal: cannot print"_s},
                      OfficeFailure{"loadErrorDespiteCodeZero",
                                    "echo 'Error: source file could not be loaded'",
                                    u"LibreOffice не смог открыть файл "_s + QDir::tempPath(),
                                    u"source file could not be loaded"_s},
                      OfficeFailure{"killedBySignal", "kill -SEGV $$", u"аварийно"_s, {}}),
    [](const ::testing::TestParamInfo<OfficeFailure>& row) { return std::string(row.param.name); });

// A failed run leaves its command line, exit code and last output line by default; a
// successful one leaves its command line only with the category's debug switched on.
TEST_F(StandIns, runsOfTheOfficeLeaveATrace) {
    // The list is global and may still hold messages from an earlier test. It is cleared before
    // each of the three runs, and each result is copied into a string of its own.
    g_officeLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepOfficeMessages);
    writeOffice("echo 'loading'; echo 'Fatal: cannot print' >&2; exit 3");
    LibreOfficeOutput failing(settings());
    EXPECT_FALSE(failing.print(m_document).ok());
    const QString failed = g_officeLog.join(u'\n');

    g_officeLog.clear();
    writeOffice("exit 0");
    LibreOfficeOutput quiet(settings());
    EXPECT_TRUE(quiet.print(m_document).ok());
    const QString byDefault = g_officeLog.join(u'\n');

    g_officeLog.clear();
    QLoggingCategory::setFilterRules(u"kvitor.office.debug=true"_s);
    EXPECT_TRUE(quiet.print(m_document).ok());
    // Filter rules apply to the whole process. Left in place, the debug rule would make later
    // tests log their successful runs as well.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    const QString switchedOn = g_officeLog.join(u'\n');

    for (const QString& part : {QDir(m_bin.path()).filePath(u"soffice"_s), u"--headless"_s,
                                m_document, u"exited with code 3"_s, u"Fatal: cannot print"_s})
        EXPECT_TRUE(failed.contains(part)) << part.toStdString() << " in " << failed.toStdString();
    // The script writes "loading" first and the fatal line second, so finding "loading" would mean
    // that more than the last line was kept.
    EXPECT_FALSE(failed.contains(u"loading"_s)) << "only the last line: " << failed.toStdString();
    EXPECT_TRUE(byDefault.isEmpty()) << byDefault.toStdString();
    EXPECT_TRUE(switchedOn.contains(u"running"_s)) << switchedOn.toStdString();
    EXPECT_TRUE(switchedOn.contains(m_document)) << switchedOn.toStdString();
}

// Tells whether a process still runs, from the state letter in /proc. A zombie (Z) counts as
// ended: it has exited and merely waits to be reaped. A missing file means the process is gone
// altogether.
bool alive(qint64 pid) {
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    // The line reads like "4711 (sleep) S 1 ...", and the name in parentheses may itself contain
    // ")" or spaces. The last ")" is therefore the one that closes it, and the state letter stands
    // two characters further on.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

// A signal ignored by a shell stays ignored after exec, so the sleeping helper survives SIGTERM
// and has to be ended by SIGKILL.
TEST_F(StandIns, hangingOfficeIsKilledWithItsHelpersAtTheTimeLimit) {
    // The stand-in starts a helper that ignores SIGTERM, as soffice.bin is started by its
    // launcher, and then waits for ever.
    writeOffice("(trap '' TERM; exec sleep 600) & echo $$ $! > \"$STANDIN_LOG.pids\"; wait");
    // The limit of 1500 ms appears in the message as 1 s: whole seconds, with the rest cut off.
    LibreOfficeOutput output(settings(1500ms));
    const Status printed = output.print(m_document);
    ASSERT_FALSE(printed.ok());
    EXPECT_TRUE(printed.error().contains(u"не закончил работу за 1 с"_s))
        << printed.error().toStdString();

    // The script wrote its own pid ($$) and then the helper's ($!), separated by a space, hence
    // exactly two ids.
    QFile pids(log() + u".pids"_s);
    ASSERT_TRUE(pids.open(QIODevice::ReadOnly));
    const QList<QByteArray> ids = pids.readAll().trimmed().split(' ');
    ASSERT_EQ(ids.size(), 2);
    for (const QByteArray& id : ids) {
        EXPECT_FALSE(alive(id.toLongLong())) << "process " << id.toStdString() << " still runs";
    }
    // The shell's pid serves as the id of the process group, which the office leads. This also
    // catches group members whose pids were not written down.
    EXPECT_FALSE(processGroupAlive(ids.at(0).toLongLong()));
}

// Giving up a print from another thread ends the office and everything it started at
// once, long before the time limit, and the print fails; a print given up before it
// starts runs no office at all.
TEST_F(StandIns, printGivenUpFromAnotherThreadEndsTheOfficeAtOnce) {
    writeOffice("(trap '' TERM; exec sleep 600) & echo $$ $! > \"$STANDIN_LOG.pids\"; wait");
    LibreOfficeOutput output(settings(60s));
    Cancellation cancellation;
    // Written by the worker and read only after join(), so it needs no lock.
    Status printed;
    std::thread worker([&] {
        // Opened on the thread that calls print(), while cancel() comes from the test's thread.
        // Further down the test opens a scope on its own thread in the same way.
        const Cancellation::Scope scope(cancellation);
        printed = output.print(m_document);
    });
    const QString pidFile = log() + u".pids"_s;
    const auto started = std::chrono::steady_clock::now();
    // Waits for content, not just for the file: the shell creates it empty before echo writes the
    // pids. Cancelling earlier could hit a print whose office is not running yet, and there would
    // be no ids to check. A new QFileInfo each time avoids a remembered size.
    while (!QFileInfo(pidFile).size() && std::chrono::steady_clock::now() - started < 10s)
        std::this_thread::sleep_for(10ms);
    const auto cancelled = std::chrono::steady_clock::now();
    cancellation.cancel();
    worker.join();
    // The office's own limit is 60 s, so ending within 5 s can only be the work of the cancel.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 5s);
    EXPECT_FALSE(printed.ok());

    QFile pids(pidFile);
    ASSERT_TRUE(pids.open(QIODevice::ReadOnly));
    const QList<QByteArray> ids = pids.readAll().trimmed().split(' ');
    ASSERT_EQ(ids.size(), 2);
    for (const QByteArray& id : ids)
        EXPECT_FALSE(alive(id.toLongLong())) << "process " << id.toStdString() << " still runs";

    QFile::remove(log());
    // The cancellation is not reset, so this scope starts out cancelled and covers both the print
    // and the preview below.
    const Cancellation::Scope scope(cancellation);
    EXPECT_FALSE(output.print(m_document).ok());
    EXPECT_TRUE(loggedArguments().isEmpty()) << "an office was started after the cancel";
    const Result<qint64> preview = output.startPreview(m_document);
    EXPECT_FALSE(preview.ok());
    EXPECT_TRUE(loggedArguments().isEmpty()) << "a preview was started after the cancel";
}

// The script succeeds at once but leaves a 600 s sleep in the background. A successful print has
// to clean up its process group just as a failed one does.
TEST_F(StandIns, helpersLeftBehindByASuccessfulRunAreEnded) {
    writeOffice("sleep 600 & echo $! > \"$STANDIN_LOG.pids\"; exit 0");
    LibreOfficeOutput output(settings());
    ASSERT_TRUE(output.print(m_document).ok());
    QFile pids(log() + u".pids"_s);
    ASSERT_TRUE(pids.open(QIODevice::ReadOnly));
    EXPECT_FALSE(alive(pids.readAll().trimmed().toLongLong()));
}

// No soffice script is written here, and PATH is cut down to m_bin so that an office installed on
// the machine is not found either. All three calls must give the identical message.
TEST_F(StandIns, withoutLibreOfficeOnPathEveryCallSaysWhatToInstall) {
    LibreOfficeOutput::Settings s = settings();
    s.environment.insert(u"PATH"_s, m_bin.path()); // lpstat only
    LibreOfficeOutput output(s);
    EXPECT_TRUE(output.findLibreOffice().isEmpty());

    const Status printed = output.print(m_document);
    const Status shown = output.show(m_document);
    const Result<QString> converted = output.convert(m_document, m_work.path(), u"docx"_s);
    for (const QString& message : {printed.error(), shown.error(), converted.error()}) {
        EXPECT_EQ(message, LibreOfficeOutput::missingMessage());
    }
    EXPECT_TRUE(LibreOfficeOutput::missingMessage().contains(u"libreoffice-writer"_s));
    EXPECT_TRUE(LibreOfficeOutput::missingMessage().contains(u"libreoffice-calc"_s));
}

TEST_F(StandIns, libreofficeIsFoundUnderItsOtherName) {
    // Written directly, as writeOffice() would name the script soffice. With PATH reduced to m_bin
    // the body has to make do with shell built-ins such as echo. It puts all arguments on one
    // line, so the test checks only that the log is not empty.
    writeScript(u"libreoffice"_s, "echo \"$@\" > \"$STANDIN_LOG\"");
    LibreOfficeOutput::Settings s = settings();
    s.environment.insert(u"PATH"_s, m_bin.path()); // no real soffice in /usr/bin to find first
    LibreOfficeOutput output(s);
    EXPECT_EQ(output.findLibreOffice(), QDir(m_bin.path()).filePath(u"libreoffice"_s));
    ASSERT_TRUE(output.print(m_document).ok());
    EXPECT_FALSE(loggedArguments().isEmpty());
}

// One reply of lpstat that yields no usable default printer.
struct PrinterAnswer {
    const char* name;
    QByteArray lpstat;
};

class PrinterAnswers : public StandIns, public ::testing::WithParamInterface<PrinterAnswer> {};

// The office script would succeed, so a failure can only come from the printer query. The empty
// log proves that the query is made before the office is started.
TEST_P(PrinterAnswers, withoutADefaultPrinterNothingIsSentToLibreOffice) {
    writeOffice("exit 0");
    writeLpstat(GetParam().lpstat);
    LibreOfficeOutput output(settings(3s));
    const Status printed = output.print(m_document);
    ASSERT_FALSE(printed.ok());
    EXPECT_TRUE(printed.error().contains(u"принтер"_s)) << printed.error().toStdString();
    EXPECT_TRUE(loggedArguments().isEmpty());
}

// lpstat answers that there is no default, fails with code 1, or never answers. In the last case
// print() must still return instead of waiting out the 600 s sleep.
INSTANTIATE_TEST_SUITE_P(
    , PrinterAnswers,
    ::testing::Values(PrinterAnswer{"noDefault", "echo 'no system default destination'"},
                      PrinterAnswer{"serverDown", "echo 'lpstat: No such file' >&2; exit 1"},
                      PrinterAnswer{"hangs", "exec sleep 600"}),
    [](const ::testing::TestParamInfo<PrinterAnswer>& row) { return std::string(row.param.name); });

// Stricter than the cases above, which look for one word: a plain "no default" answer must give
// exactly the setup message.
TEST_F(StandIns, noDefaultPrinterGivesTheSetupMessage) {
    writeOffice("exit 0");
    writeLpstat("echo 'no system default destination'");
    LibreOfficeOutput output(settings());
    EXPECT_EQ(output.print(m_document).error(), LibreOfficeOutput::noPrinterMessage());
}

// The path is never created. Print, preview and conversion each have to check for the document
// themselves.
TEST_F(StandIns, missingDocumentIsReportedBeforeLibreOfficeStarts) {
    writeOffice("exit 0");
    LibreOfficeOutput output(settings());
    const QString gone = m_work.filePath(u"gone.docx"_s);
    EXPECT_FALSE(output.print(gone).ok());
    EXPECT_FALSE(output.show(gone).ok());
    EXPECT_FALSE(output.convert(gone, m_work.path(), u"docx"_s).ok());
    EXPECT_TRUE(loggedArguments().isEmpty());
}

TEST_F(StandIns, previewStartsAReadOnlyWindowWithAProfileThatOutlivesTheCall) {
    // The arguments are logged before the body runs, so once the ".done" file exists the log is
    // complete.
    writeOffice("touch \"$STANDIN_LOG.done\"");
    LibreOfficeOutput::Settings s = settings();
    const QString profiles = s.folder.profiles();
    LibreOfficeOutput output(s);
    const Result<qint64> started = output.startPreview(m_document);
    ASSERT_TRUE(started.ok()) << started.error().toStdString();
    EXPECT_GT(*started, 0);
    // startPreview() returns without waiting for the office, so the test polls: 250 rounds of 20
    // ms, about 5 s at most.
    for (int i = 0; i < 250 && !QFileInfo::exists(log() + u".done"_s); ++i) {
        usleep(20000);
    }
    const QStringList arguments = loggedArguments();
    EXPECT_TRUE(arguments.contains(u"--view"_s));
    EXPECT_FALSE(arguments.contains(u"--headless"_s));
    // value() gives an empty string for an index outside the list, so an empty log fails the
    // comparison instead of reading out of bounds.
    EXPECT_EQ(arguments.value(arguments.size() - 1),
              QUrl::fromLocalFile(QFileInfo(m_document).absoluteFilePath()).toString());
    const QString profile = profileOf(arguments);
    // The slash makes sure the profile lies inside the folder; a neighbour whose name merely
    // starts the same way would not match.
    EXPECT_TRUE(profile.startsWith(profiles + u'/')) << profile.toStdString();
    // Unlike the profile of a print, this one must still exist after the call, because the window
    // goes on using it.
    EXPECT_TRUE(QFileInfo(profile).isDir());
}

TEST_F(StandIns, previewWithoutADisplaySaysSo) {
    writeOffice("exit 0");
    LibreOfficeOutput::Settings s = settings();
    s.environment.remove(u"DISPLAY"_s);
    // Either variable would count as a display, and the settings start from the environment of the
    // machine running the tests, so both are removed.
    s.environment.remove(u"WAYLAND_DISPLAY"_s);
    LibreOfficeOutput output(s);
    const Status shown = output.show(m_document);
    ASSERT_FALSE(shown.ok());
    EXPECT_TRUE(shown.error().contains(u"DISPLAY"_s)) << shown.error().toStdString();
    EXPECT_TRUE(loggedArguments().isEmpty());
}

// The script shifts through its arguments until one is left, the input, and remembers the value
// after --outdir. For "a/pd4n.pd4" and "b/pd4n.pd4" it writes the same name, pd4n.docx, so two
// conversions into one folder would overwrite each other unless convert() keeps them apart.
TEST_F(StandIns, convertedCopiesOfSameNamedInputsDoNotCollide) {
    // The stand-in writes "<base>.<ext>" into the --outdir folder, as LibreOffice does.
    writeOffice("while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=${2#file://}; shift; done\n"
                "name=$(basename \"$1\"); echo \"from $1\" > \"$out/${name%.*}.docx\"");
    QDir().mkpath(m_work.filePath(u"a"_s));
    QDir().mkpath(m_work.filePath(u"b"_s));
    const QString first = m_work.filePath(u"a/pd4n.pd4"_s);
    const QString second = m_work.filePath(u"b/pd4n.pd4"_s);
    for (const QString& path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("doc");
    }
    LibreOfficeOutput output(settings());
    const QString outDir = m_work.filePath(u"converted"_s);
    const Result<QString> a = output.convert(first, outDir, u"docx"_s);
    const Result<QString> b = output.convert(second, outDir, u"docx"_s);
    ASSERT_TRUE(a.ok()) << a.error().toStdString();
    ASSERT_TRUE(b.ok()) << b.error().toStdString();
    EXPECT_EQ(QFileInfo(*a).fileName(), u"pd4n.docx"_s);
    EXPECT_NE(*a, *b);
    QFile fa(*a), fb(*b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    // Each copy contains the path of its input, which shows that the first result was not replaced
    // by the second.
    EXPECT_TRUE(fa.readAll().contains("a/pd4n.pd4"));
    EXPECT_TRUE(fb.readAll().contains("b/pd4n.pd4"));
    // Nothing but the two copies is left in the output folder.
    EXPECT_EQ(QDir(outDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

// Exit code 0 without an output file is still a failure, and the message has to name the format
// that was asked for.
TEST_F(StandIns, convertWithoutOutputIsAFailure) {
    writeOffice("exit 0");
    LibreOfficeOutput output(settings());
    const Result<QString> converted =
        output.convert(m_document, m_work.filePath(u"out"_s), u"xlsx"_s);
    ASSERT_FALSE(converted.ok());
    EXPECT_TRUE(converted.error().contains(u"xlsx"_s)) << converted.error().toStdString();
}

// Where Windows' LibreOffice is found without PATH: the registered path first, then the
// install folders the environment names; a registered path that is gone is passed over.
TEST(InstalledLibreOffice, registeredPathFirstThenTheInstallFolders) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Creates an empty file with its parent folders and returns its absolute path. It uses EXPECT
    // because ASSERT returns without a value, which a lambda that gives back a string does not
    // allow.
    const auto place = [&](const QString& relative) {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return QFileInfo(path).absoluteFilePath();
    };
    const QString registered = place(u"Custom/LO/program/soffice.exe"_s);
    const QString x86 = place(u"Program Files (x86)/LibreOffice/program/soffice.exe"_s);
    // Only named, never created: it stands for a registered path whose program has since been
    // removed.
    const QString gone = root.filePath(u"Old/soffice.exe"_s);
    QProcessEnvironment environment;
    environment.insert(u"ProgramFiles"_s,
                       QDir::toNativeSeparators(root.filePath(u"Program Files"_s)));
    environment.insert(u"ProgramFiles(x86)"_s, root.filePath(u"Program Files (x86)"_s));

    struct Case {
        QStringList registered;
        QString expected;
    };
    // At this point "Program Files" has no office in it, so the search falls through to the x86
    // folder. In the first case the missing path is skipped and the next registered one wins over
    // the install folders.
    const Case cases[] = {
        {{gone, registered}, registered},
        {{gone}, x86},
        {{}, x86},
    };
    for (const Case& c : cases)
        EXPECT_EQ(installedLibreOffice(c.registered, environment), c.expected);
    // Created only after the loop, because it takes precedence over the x86 copy and would have
    // changed the results above.
    const QString main = place(u"Program Files/LibreOffice/program/soffice.exe"_s);
    EXPECT_EQ(installedLibreOffice({gone}, environment), main);
    // With no valid registered path and no folders in the environment the result is an empty
    // string.
    EXPECT_EQ(installedLibreOffice({gone}, QProcessEnvironment()), QString());
}

} // namespace
} // namespace kvitor
