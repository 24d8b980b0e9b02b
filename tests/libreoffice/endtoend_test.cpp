#include "common/cancellation.h"
#include "libreoffice/boundedprocess.h"
#include "libreoffice/libreofficeoutput.h"
#include "libreoffice/warmoffice.h"
#include "privatecups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace kvitor {
namespace {

const QString python = u"/usr/bin/python3"_s;

// Runs a Python snippet with the arguments; gives its standard output.
Result<QString> runPython(const QString& script, const QStringList& arguments) {
    QProcess process;
    process.start(python, QStringList{u"-c"_s, script} + arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return Error{u"python failed: "_s + QString::fromUtf8(process.readAllStandardError())};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A document with a paragraph, a table whose first row has two cells merged into one, and
// a closing paragraph. Word always ends a document with a paragraph; LibreOffice drops a
// table that ends the document when it writes the .doc format.
const QString makeDocx = uR"(
import sys, docx
d = docx.Document()
d.add_paragraph('Извещение ПД-4сб (налог)')
t = d.add_table(rows=3, cols=3)
for r in range(3):
    for c in range(3):
        t.cell(r, c).text = 'ячейка %d.%d' % (r + 1, c + 1)
t.cell(0, 0).merge(t.cell(0, 1))
t.cell(0, 0).text = 'ИНН 7701234567'
t.cell(2, 2).text = 'Сумма 1234,56'
d.add_paragraph('Подпись плательщика')
d.save(sys.argv[1])
)"_s;

// Each table row as the word processor counts it: its cells' texts joined by '|'.
const QString readDocxTables = uR"(
import sys, docx
d = docx.Document(sys.argv[1])
for t in d.tables:
    for row in t._tbl.tr_lst:
        print('|'.join(''.join(x.text or '' for x in tc.iter() if x.tag.endswith('}t')) for tc in row.tc_lst))
)"_s;

// A workbook whose first sheet is shown and whose second is hidden.
const QString makeXlsx = uR"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Извещение'
ws['A1'] = 'Получатель УФК по г. Москве'
ws['B3'] = 'КБК 18210102010011000110'
hidden = wb.create_sheet('Квитанция')
hidden['A1'] = 'Скрытый лист'
hidden.sheet_state = 'hidden'
wb.save(sys.argv[1])
)"_s;

const QString readXlsx = uR"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print(ws.title, ws.sheet_state, ws['A1'].value, ws['B3'].value, sep='|')
)"_s;

QString missingOffice() {
    if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty()) {
        return u"LibreOffice (soffice) is not installed"_s;
    }
    QProcess probe;
    probe.start(python, {u"-c"_s, u"import docx, openpyxl"_s});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
        return u"python3-docx or python3-openpyxl is not installed"_s;
    }
    return {};
}

// The names of this process's threads that UNO's bridge to an office runs.
QStringList bridgeThreads() {
    QStringList names;
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + u"/comm"_s));
        if (comm.open(QIODevice::ReadOnly)) {
            const QString name = QString::fromUtf8(comm.readAll()).trimmed();
            if (name.startsWith(u"binaryurp"_s) || name.startsWith(u"cppu_threadpool"_s)) {
                names << name;
            }
        }
    }
    return names;
}

QByteArray head(const QString& path, int size) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

class LibreOfficeEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_missing = missingOffice();
        if (s_missing.isEmpty()) {
            s_missing = test::PrivateCups::missingParts();
        }
        if (!s_missing.isEmpty()) {
            return;
        }
        s_cups = new test::PrivateCups;
        const Status started = s_cups->start();
        if (!started) {
            s_startError = started.error();
        }
    }
    static void TearDownTestSuite() {
        delete s_cups;
        s_cups = nullptr;
    }

    void SetUp() override {
        if (!s_missing.isEmpty()) {
            GTEST_SKIP() << s_missing.toStdString();
        }
        ASSERT_TRUE(s_startError.isEmpty()) << s_startError.toStdString();
        ASSERT_TRUE(m_work.isValid());
    }

    LibreOfficeOutput::Settings settings() const {
        LibreOfficeOutput::Settings s;
        s.environment = s_cups->environment();
        s.folder = PrivateFolder(m_work.filePath(u"private"_s));
        return s;
    }

    QString make(const QString& script, const QString& name) const {
        const QString path = m_work.filePath(name);
        const Result<QString> made = runPython(script, {path});
        EXPECT_TRUE(made.ok()) << made.error().toStdString();
        return path;
    }

    static inline QString s_missing;
    static inline QString s_startError;
    static inline test::PrivateCups* s_cups = nullptr;
    QTemporaryDir m_work;
};

TEST_F(LibreOfficeEndToEnd, printedDocumentReachesTheQueueWithItsText) {
    const QString document = make(makeDocx, u"kvitor-copy.docx"_s);
    LibreOfficeOutput output(settings());

    // The job must be in the queue by the time print() returns, on the first call (a fresh
    // LibreOffice profile) and on a later one.
    for (int press = 1; press <= 2; ++press) {
        const qsizetype jobsBefore = s_cups->jobs().size();
        QElapsedTimer timer;
        timer.start();
        const Status printed = output.print(document);
        const qint64 elapsed = timer.elapsed();
        ASSERT_TRUE(printed.ok()) << printed.error().toStdString();
        EXPECT_EQ(s_cups->jobs().size(), jobsBefore + 1);
        RecordProperty("press" + std::to_string(press) + "_ms", std::to_string(elapsed));
        std::cout << "print call " << press << ": " << elapsed << " ms\n";

        const Result<QString> text = s_cups->takePrintedText();
        ASSERT_TRUE(text.ok()) << text.error().toStdString();
        for (const QString& expected : {u"Извещение ПД-4сб (налог)"_s, u"ИНН 7701234567"_s,
                                        u"Сумма 1234,56"_s, u"Подпись плательщика"_s}) {
            EXPECT_TRUE(text->contains(expected))
                << expected.toStdString() << " not in: " << text->toStdString();
        }
    }
}

TEST_F(LibreOfficeEndToEnd, printedWorkbookShowsItsVisibleSheetOnly) {
    const QString workbook = make(makeXlsx, u"kvitor-copy.xlsx"_s);
    LibreOfficeOutput output(settings());
    const Status printed = output.print(workbook);
    ASSERT_TRUE(printed.ok()) << printed.error().toStdString();
    const Result<QString> text = s_cups->takePrintedText();
    ASSERT_TRUE(text.ok()) << text.error().toStdString();
    EXPECT_TRUE(text->contains(u"Получатель УФК по г. Москве"_s)) << text->toStdString();
    EXPECT_TRUE(text->contains(u"КБК 18210102010011000110"_s)) << text->toStdString();
    EXPECT_FALSE(text->contains(u"Скрытый лист"_s)) << text->toStdString();
}

// Prints the document and checks that exactly one job with its text reached the queue.
void expectOneJobWithText(test::PrivateCups& cups, LibreOfficeOutput& output,
                          const QString& document, const QString& text, qint64* elapsed = nullptr) {
    const qsizetype jobsBefore = cups.jobs().size();
    QElapsedTimer timer;
    timer.start();
    const Status printed = output.print(document);
    if (elapsed != nullptr) {
        *elapsed = timer.elapsed();
    }
    ASSERT_TRUE(printed.ok()) << printed.error().toStdString();
    EXPECT_EQ(cups.jobs().size(), jobsBefore + 1);
    const Result<QString> printedText = cups.takePrintedText();
    ASSERT_TRUE(printedText.ok()) << printedText.error().toStdString();
    EXPECT_TRUE(printedText->contains(text)) << printedText->toStdString();
}

class WarmOfficeEndToEnd : public LibreOfficeEndToEnd {
protected:
    void SetUp() override {
        LibreOfficeEndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!QFileInfo::exists(WarmOffice::defaultModule())) {
            GTEST_SKIP() << "built without the LibreOffice SDK: no UNO module";
        }
    }

    LibreOfficeOutput::Settings warmSettings(WarmOffice::Settings warm = {}) {
        LibreOfficeOutput::Settings s = settings();
        m_warm = std::make_shared<WarmOffice>(std::move(warm));
        s.warm = m_warm;
        return s;
    }

    std::shared_ptr<WarmOffice> m_warm;
};

// Every press goes to the one office started in the background; it stays between presses
// and leaves nothing behind, process or profile, once it is ended.
TEST_F(WarmOfficeEndToEnd, everyPressPrintsThroughTheOneWarmOffice) {
    const QString document = make(makeDocx, u"kvitor-copy.docx"_s);
    const QString workbook = make(makeXlsx, u"kvitor-copy.xlsx"_s);
    auto output = std::make_unique<LibreOfficeOutput>(warmSettings());
    QElapsedTimer timer;
    timer.start();
    output->prewarm();
    // An office takes seconds to answer on its pipe; starting it detached, even on a
    // loaded machine, a fraction of that.
    EXPECT_LT(timer.elapsed(), 1500) << "prewarm() must not wait for the office";
    const qint64 group = m_warm->processGroup();
    ASSERT_GT(group, 1) << "prewarm() started no office";
    const QString profile = m_warm->profile();
    ASSERT_TRUE(QFileInfo(profile).isDir());

    qint64 first = 0;
    qint64 second = 0;
    expectOneJobWithText(*s_cups, *output, document, u"ИНН 7701234567"_s, &first);
    expectOneJobWithText(*s_cups, *output, document, u"Сумма 1234,56"_s, &second);
    expectOneJobWithText(*s_cups, *output, workbook, u"Получатель УФК по г. Москве"_s);
    std::cout << "warm print calls: " << first << " ms (first), " << second << " ms\n";
    RecordProperty("warm_first_ms", std::to_string(first));
    RecordProperty("warm_later_ms", std::to_string(second));
    EXPECT_EQ(m_warm->processGroup(), group) << "the office was replaced without a reason";

    EXPECT_FALSE(bridgeThreads().isEmpty()) << "no bridge to the office is seen running";
    m_warm.reset();
    output.reset();
    EXPECT_FALSE(processGroupAlive(group)) << "the warm office outlived its owner";
    // The module stays loaded, but none of its threads may still run at the exit.
    EXPECT_EQ(bridgeThreads(), QStringList()) << "the bridge's threads outlived the office";
    EXPECT_FALSE(QFileInfo::exists(profile)) << "the warm profile was left behind";
}

// An office killed between two presses, or one that hangs, is replaced by a fresh one:
// the press prints exactly once and reports nothing wrong.
TEST_F(WarmOfficeEndToEnd, killedOrHungOfficeIsReplacedWithoutAWrongReport) {
    const QString document = make(makeDocx, u"kvitor-copy.docx"_s);
    WarmOffice::Settings limits;
    limits.callLimit = 5s;
    LibreOfficeOutput output(warmSettings(limits));
    expectOneJobWithText(*s_cups, output, document, u"ИНН 7701234567"_s);
    const qint64 killed = m_warm->processGroup();
    ASSERT_GT(killed, 1);

    ::kill(static_cast<pid_t>(-killed), SIGKILL);
    const QDeadlineTimer gone(10s);
    while (processGroupAlive(killed) && !gone.hasExpired()) {
        QThread::msleep(20);
    }
    expectOneJobWithText(*s_cups, output, document, u"ИНН 7701234567"_s);
    const qint64 hung = m_warm->processGroup();
    EXPECT_GT(hung, 1);
    EXPECT_NE(hung, killed);

    // Stopped, the office accepts the call and never answers: a hang.
    ::kill(static_cast<pid_t>(-hung), SIGSTOP);
    qint64 elapsed = 0;
    expectOneJobWithText(*s_cups, output, document, u"Сумма 1234,56"_s, &elapsed);
    EXPECT_GE(elapsed, 5000) << "the hung office was not given its time";
    EXPECT_FALSE(processGroupAlive(hung)) << "the hung office was left running";
    EXPECT_GT(m_warm->processGroup(), 1);
    EXPECT_NE(m_warm->processGroup(), hung);
}

// A print given up while the warm office hangs ends that office at once, long before its
// time limit, prints nothing and starts no fresh office for it; the next press prints
// through a fresh one.
TEST_F(WarmOfficeEndToEnd, printGivenUpEndsTheWarmOfficeAndPrintsNothing) {
    const QString document = make(makeDocx, u"kvitor-copy.docx"_s);
    LibreOfficeOutput output(warmSettings());
    expectOneJobWithText(*s_cups, output, document, u"ИНН 7701234567"_s);
    const qint64 hung = m_warm->processGroup();
    ASSERT_GT(hung, 1);
    ::kill(static_cast<pid_t>(-hung), SIGSTOP);

    const qsizetype jobsBefore = s_cups->jobs().size();
    Cancellation cancellation;
    Status printed;
    std::thread worker([&] {
        const Cancellation::Scope scope(cancellation);
        printed = output.print(document);
    });
    QThread::msleep(500);
    QElapsedTimer timer;
    timer.start();
    cancellation.cancel();
    worker.join();
    // Without the cancel the print would wait for the 60 s watchdog.
    EXPECT_LT(timer.elapsed(), 10000) << "the print was not freed by the cancel";
    ASSERT_FALSE(printed.ok());
    EXPECT_EQ(printed.error(), WarmOffice::cancelledMessage());
    EXPECT_FALSE(processGroupAlive(hung)) << "the hung office was left running";
    EXPECT_EQ(m_warm->processGroup(), 0) << "a fresh office was started for a cancelled print";
    EXPECT_EQ(s_cups->jobs().size(), jobsBefore);

    expectOneJobWithText(*s_cups, output, document, u"Сумма 1234,56"_s);
    EXPECT_GT(m_warm->processGroup(), 1);
}

// Once the window opens, the warm office is warmed up in the background: it opens its
// own documents but prints nothing; the first press then prints through that office.
TEST_F(WarmOfficeEndToEnd, warmUpPrintsNothingAndTheFirstPressUsesTheWarmedOffice) {
    const QString document = make(makeDocx, u"kvitor-copy.docx"_s);
    LibreOfficeOutput output(warmSettings());
    const qsizetype jobsBefore = s_cups->jobs().size();
    output.prewarm();
    const qint64 group = m_warm->processGroup();
    ASSERT_GT(group, 1);
    ASSERT_TRUE(m_warm->waitForWarmUp(60s)) << "the warm-up did not finish";
    QThread::msleep(500); // a job sent by mistake would show up by now
    EXPECT_EQ(s_cups->jobs().size(), jobsBefore) << s_cups->jobs().join(u'\n').toStdString();
    EXPECT_TRUE(QDir(m_warm->profile()).exists(u"warm-up/kvitor-warm-up.docx"_s))
        << "the warm-up documents are kept in the office's own folder";

    expectOneJobWithText(*s_cups, output, document, u"ИНН 7701234567"_s);
    EXPECT_EQ(m_warm->processGroup(), group);
}

// A press while the warm-up is at its start (module, pipe), at its documents or about
// done takes the office over: exactly one job, from the press's document.
class DuringTheWarmUp : public WarmOfficeEndToEnd,
                        public ::testing::WithParamInterface<std::chrono::milliseconds> {};

TEST_P(DuringTheWarmUp, aPressPrintsExactlyOneJob) {
    const QString document = make(makeDocx, u"kvitor-copy.docx"_s);
    LibreOfficeOutput output(warmSettings());
    output.prewarm();
    const qint64 group = m_warm->processGroup();
    ASSERT_GT(group, 1);
    QThread::msleep(GetParam().count());
    expectOneJobWithText(*s_cups, output, document, u"Сумма 1234,56"_s);
    EXPECT_EQ(m_warm->processGroup(), group) << "the warmed office was replaced";
    const qsizetype jobsAfter = s_cups->jobs().size();
    (void)m_warm->waitForWarmUp(30s);
    QThread::msleep(500);
    EXPECT_EQ(s_cups->jobs().size(), jobsAfter) << "the warm-up printed after the press";
    expectOneJobWithText(*s_cups, output, document, u"ИНН 7701234567"_s);
    EXPECT_EQ(m_warm->processGroup(), group);
}

// Ending the program while the warm-up runs ends the office at once: no process and no
// profile is left.
TEST_P(DuringTheWarmUp, endingTheProgramLeavesNoProcess) {
    auto warm = std::make_unique<WarmOffice>();
    LibreOfficeOutput::Settings s = settings();
    warm->prewarm(QStandardPaths::findExecutable(u"soffice"_s), s.environment);
    const qint64 group = warm->processGroup();
    ASSERT_GT(group, 1);
    const QString profile = warm->profile();
    QThread::msleep(GetParam().count());
    QElapsedTimer timer;
    timer.start();
    warm.reset();
    EXPECT_LT(timer.elapsed(), 7000) << "ending the warm office waited for its warm-up";
    EXPECT_FALSE(processGroupAlive(group)) << "the warm office outlived its owner";
    EXPECT_FALSE(QFileInfo::exists(profile)) << "the warm profile was left behind";
}

INSTANTIATE_TEST_SUITE_P(, DuringTheWarmUp, ::testing::Values(0ms, 900ms, 1800ms),
                         [](const auto& delay) {
                             return "after" + std::to_string(delay.param.count()) + "ms";
                         });

// The pipes LibreOffice accepts on, as the system shows them.
QStringList officePipes() {
    return QDir(u"/tmp"_s).entryList({u"OSL_PIPE_*_kvitor-warm-*"_s}, QDir::System);
}

// A press given up while it waits for the warm-up ends the office and prints nothing.
TEST_F(WarmOfficeEndToEnd, pressGivenUpDuringTheWarmUpPrintsNothing) {
    const QString document = make(makeDocx, u"kvitor-copy.docx"_s);
    LibreOfficeOutput output(warmSettings());
    const QStringList pipesBefore = officePipes();
    output.prewarm();
    const qint64 group = m_warm->processGroup();
    ASSERT_GT(group, 1);
    // Stopped as soon as its pipe is there, the office never answers the warm-up's call,
    // which holds on until its time limit.
    const QDeadlineTimer answering(60s);
    while (officePipes() == pipesBefore && !answering.hasExpired()) {
        QThread::msleep(2);
    }
    ASSERT_NE(officePipes(), pipesBefore) << "the office made no pipe";
    ::kill(static_cast<pid_t>(-group), SIGSTOP);

    const qsizetype jobsBefore = s_cups->jobs().size();
    Cancellation cancellation;
    Status printed;
    std::thread worker([&] {
        const Cancellation::Scope scope(cancellation);
        printed = output.print(document);
    });
    QThread::msleep(500);
    QElapsedTimer timer;
    timer.start();
    cancellation.cancel();
    worker.join();
    EXPECT_LT(timer.elapsed(), 7000) << "the print was not freed by the cancel";
    ASSERT_FALSE(printed.ok());
    EXPECT_EQ(printed.error(), WarmOffice::cancelledMessage());
    EXPECT_FALSE(processGroupAlive(group)) << "the stopped office was left running";
    EXPECT_FALSE(m_warm->waitForWarmUp(10s)) << "a warm-up of a stopped office succeeded";
    EXPECT_EQ(s_cups->jobs().size(), jobsBefore);

    expectOneJobWithText(*s_cups, output, document, u"ИНН 7701234567"_s);
}

// Without the UNO module the print goes the old way, one LibreOffice for the press, and
// no office is kept running.
TEST_F(LibreOfficeEndToEnd, withoutTheUnoModuleEveryPressStartsALibreOfficeOfItsOwn) {
    const QString document = make(makeDocx, u"kvitor-copy.docx"_s);
    LibreOfficeOutput::Settings s = settings();
    WarmOffice::Settings missing;
    missing.module = m_work.filePath(u"libkvitor_uno.so"_s);
    s.warm = std::make_shared<WarmOffice>(missing);
    LibreOfficeOutput output(s);
    output.prewarm();
    EXPECT_EQ(s.warm->processGroup(), 0);
    expectOneJobWithText(*s_cups, output, document, u"ИНН 7701234567"_s);
    EXPECT_EQ(s.warm->processGroup(), 0);
}

struct LegacyFormat {
    const char* name;
    const QString* make;
    const QString* read;
    QString modern;    // "docx"
    QString legacy;    // "doc"
    QString template_; // the name a user's own template has
};

void PrintTo(const LegacyFormat& format, std::ostream* out) {
    *out << format.name;
}

class LegacyTemplates : public LibreOfficeEndToEnd,
                        public ::testing::WithParamInterface<LegacyFormat> {};

// A user's template in the older binary format, named as our templates are, converts back
// into OOXML with the same cells in the same places; the user's file stays as it was.
TEST_P(LegacyTemplates, binaryTemplateConvertsWithItsCellsInPlace) {
    const LegacyFormat& format = GetParam();
    const QString original = make(*format.make, u"original."_s + format.modern);
    const Result<QString> before = runPython(*format.read, {original});
    ASSERT_TRUE(before.ok()) << before.error().toStdString();

    LibreOfficeOutput output(settings());
    const Result<QString> legacy =
        output.convert(original, m_work.filePath(u"legacy"_s), format.legacy);
    ASSERT_TRUE(legacy.ok()) << legacy.error().toStdString();
    // The OLE compound file signature of .doc and .xls.
    ASSERT_EQ(head(*legacy, 4), QByteArray::fromHex("d0cf11e0"));
    const QString userTemplate = m_work.filePath(format.template_);
    ASSERT_TRUE(QFile::rename(*legacy, userTemplate));
    const QByteArray userBytes = head(userTemplate, 1 << 24);

    const QString filled = PrivateFolder(m_work.filePath(u"private"_s)).filledCopies();
    const Result<QString> converted = output.convert(userTemplate, filled, format.modern);
    ASSERT_TRUE(converted.ok()) << converted.error().toStdString();
    EXPECT_EQ(QFileInfo(*converted).suffix(), format.modern);
    EXPECT_EQ(head(*converted, 2), "PK");
    const Result<QString> after = runPython(*format.read, {*converted});
    ASSERT_TRUE(after.ok()) << after.error().toStdString();
    EXPECT_EQ(after->toStdString(), before->toStdString());
    EXPECT_EQ(head(userTemplate, 1 << 24), userBytes);
}

const QString docxScript = makeDocx;
const QString docxReader = readDocxTables;
const QString xlsxScript = makeXlsx;
const QString xlsxReader = readXlsx;

INSTANTIATE_TEST_SUITE_P(, LegacyTemplates,
                         ::testing::Values(LegacyFormat{"wordProcessor", &docxScript, &docxReader,
                                                        u"docx"_s, u"doc"_s, u"pd4n.pd4"_s},
                                           LegacyFormat{"spreadsheet", &xlsxScript, &xlsxReader,
                                                        u"xlsx"_s, u"xls"_s, u"pd4.pd4"_s}),
                         [](const ::testing::TestParamInfo<LegacyFormat>& row) {
                             return std::string(row.param.name);
                         });

// A private X server on a free display, found by Xvfb itself (-displayfd).
class PrivateDisplay {
public:
    ~PrivateDisplay() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    Status start() {
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s,
                                   u"-nolisten"_s, u"tcp"_s});
        if (!m_server.waitForStarted(10000)) {
            return Error{u"Xvfb did not start"_s};
        }
        const QDeadlineTimer deadline(20s);
        while (!m_server.canReadLine() && !deadline.hasExpired()) {
            m_server.waitForReadyRead(200);
        }
        m_name = u":"_s + QString::fromLatin1(m_server.readLine().trimmed());
        return m_name.size() > 1 ? Status() : Status(Error{u"Xvfb gave no display"_s});
    }
    const QString& name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

Result<QByteArray> runOn(const QString& display, const QString& program, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display);
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        return Error{program + u" failed"_s};
    }
    return process.readAllStandardOutput();
}

// A screenshot of the whole screen: the number of its colours (an empty Xvfb screen has
// one) and the colour of its centre, where a shown document's page lies.
struct Screen {
    int colours = 0;
    QByteArray centre;
};

Screen screenshot(const QString& display, const QString& shot) {
    if (!runOn(display, u"import"_s, {u"-window"_s, u"root"_s, shot}).ok()) {
        return {};
    }
    const Result<QByteArray> facts =
        runOn(display, u"convert"_s,
              {shot, u"-format"_s, u"%k "_s, u"-write"_s, u"info:"_s, u"-gravity"_s, u"center"_s,
               u"-crop"_s, u"1x1+0+0"_s, u"-format"_s, u"%[hex:u.p{0,0}]"_s, u"info:"_s});
    if (!facts) {
        return {};
    }
    const QList<QByteArray> parts = facts->trimmed().split(' ');
    return {parts.value(0).toInt(), parts.value(1)};
}

// The number of LibreOffice's infobars (light blue bands, #BDE5F8) stacked under the
// toolbar, counted down one column of the screenshot.
int infobars(const QString& display, const QString& shot) {
    const Result<QByteArray> column =
        runOn(display, u"convert"_s,
              {shot, u"-crop"_s, u"1x240+700+30"_s, u"-depth"_s, u"8"_s, u"txt:-"_s});
    if (!column) {
        return -1;
    }
    int bands = 0;
    bool inBand = false;
    for (const QByteArray& line : column->split('\n')) {
        const bool blue = line.contains("#BDE5F8");
        bands += blue && !inBand ? 1 : 0;
        inBand = blue;
    }
    return bands;
}

TEST_F(LibreOfficeEndToEnd, previewShowsAWindowWithTheDocumentUntilItIsEnded) {
    for (const QString& program : {u"Xvfb"_s, u"import"_s, u"convert"_s}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            GTEST_SKIP() << program.toStdString() << " is not installed";
        }
    }
    PrivateDisplay display;
    const Status up = display.start();
    ASSERT_TRUE(up.ok()) << up.error().toStdString();
    const QString shot = m_work.filePath(u"screen.png"_s);
    ASSERT_LE(screenshot(display.name(), shot).colours, 1);

    const QString document = make(makeDocx, u"kvitor-preview.docx"_s);
    LibreOfficeOutput::Settings s = settings();
    s.environment.insert(u"DISPLAY"_s, display.name());
    s.environment.remove(u"WAYLAND_DISPLAY"_s);
    LibreOfficeOutput output(s);
    QElapsedTimer timer;
    timer.start();
    const Result<qint64> started = output.startPreview(document);
    ASSERT_TRUE(started.ok()) << started.error().toStdString();
    EXPECT_LT(timer.elapsed(), 10000) << "the preview must not wait for the window";
    const qint64 group = ::getpgid(static_cast<pid_t>(*started));
    ASSERT_GT(group, 1);

    // With xwininfo (x11-utils) the window is found by its title. The screenshot must show
    // more than a blank screen, and a white page in the middle: the document itself.
    const bool haveWinInfo = !QStandardPaths::findExecutable(u"xwininfo"_s).isEmpty();
    bool titled = !haveWinInfo;
    Screen screen;
    const QDeadlineTimer deadline(60s);
    while (!deadline.hasExpired()) {
        if (!titled) {
            const Result<QByteArray> tree =
                runOn(display.name(), u"xwininfo"_s, {u"-root"_s, u"-tree"_s});
            titled = tree && tree->contains("kvitor-preview");
        }
        if (titled) {
            screen = screenshot(display.name(), shot);
            if (screen.colours > 16 && screen.centre.startsWith("FFFFFF")) {
                break;
            }
        }
        QThread::msleep(300);
    }
    EXPECT_TRUE(titled) << "no window titled after the document";
    EXPECT_GT(screen.colours, 16) << "the screen stayed blank; see " << shot.toStdString();
    EXPECT_TRUE(screen.centre.startsWith("FFFFFF"))
        << "no page in the middle of the screen (" << screen.centre.toStdString() << "); see "
        << shot.toStdString();
    // The prepared profile leaves one infobar: the read-only one with "Edit Document". A
    // fresh profile would add "You are running version … for the first time" above it.
    QThread::msleep(1500);
    ASSERT_TRUE(runOn(display.name(), u"import"_s, {u"-window"_s, u"root"_s, shot}).ok());
    EXPECT_EQ(infobars(display.name(), shot), 1) << "see " << shot.toStdString();
    if (const QByteArray keep = qgetenv("KVITOR_KEEP_SCREENSHOT"); !keep.isEmpty()) {
        QFile::copy(shot, QString::fromLocal8Bit(keep));
    }
    EXPECT_TRUE(processGroupAlive(group)) << "the preview ended by itself";

    // The window's LibreOffice and its soffice.bin share the preview's process group.
    ::kill(static_cast<pid_t>(-group), SIGTERM);
    const QDeadlineTimer ending(15s);
    while (processGroupAlive(group) && !ending.hasExpired()) {
        QThread::msleep(100);
    }
    const bool ended = !processGroupAlive(group);
    if (!ended) {
        ::kill(static_cast<pid_t>(-group), SIGKILL);
    }
    EXPECT_TRUE(ended) << "the preview did not end on SIGTERM";
}

} // namespace
} // namespace kvitor
