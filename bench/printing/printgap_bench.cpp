// How long the interface thread goes without handling events during a press of "Печать",
// printing through the print runner (the worker thread) against the same press made on the
// interface thread itself, with the built-in engine, the warm office and a private CUPS;
// and the same presses through the program's own renderer and Qt's printing (no office):
// press to job in the queue against the warm office in the same run, and the memory the
// renderer's presses add to the process. A plain measuring program, run by hand; it is
// not part of the tests.
//
//   printgap_bench [presses]     (default 6; the templates beside the program are used)

#include "libreoffice/libreofficeoutput.h"
#include "ooxml/ooxmlengine.h"
#include "printing/printoperations.h"
#include "printing/printrunner.h"
#include "printing/relayprompter.h"
#include "privatecups.h"
#include "qtprint/qtprintoutput.h"
#include "qtprint/renderedpages.h"
#include "taxform/taxform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Prints every message on the standard error; a press that shows one has failed.
class StderrPrompter final : public Prompter {
public:
    void error(const QString& caption, const QString& text) override { show(caption, text); }
    void information(const QString& caption, const QString& text) override { show(caption, text); }
    bool question(const QString& caption, const QString& text) override {
        show(caption, text);
        return false;
    }
    int shown = 0;

private:
    void show(const QString& caption, const QString& text) {
        ++shown;
        std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
    }
};

// Notes the longest time between two turns of the event loop while it runs.
class GapMeter {
public:
    GapMeter() {
        m_tick.setInterval(0);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_tick.start();
    }
    // The longest gap in ms, the time up to now included.
    double stop() {
        m_tick.stop();
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// A figure of /proc/self/status in MiB (VmRSS: resident now; VmHWM: the peak since the
// last reset).
double statusMiB(const char* field) {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Starts the peak (VmHWM) afresh at the resident size of now.
void resetPeak() {
    QFile refs(u"/proc/self/clear_refs"_s);
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

void report(const char* what, const std::vector<double>& values) {
    if (values.empty())
        return;
    std::printf("%-52s median %7.1f ms  (min %.1f, max %.1f, n=%zu)\n", what, median(values),
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()), values.size());
}

} // namespace

int main(int argc, char* argv[]) {
    // The renderer measures text with QtGui's fonts; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int presses = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;
    if (const QString missing = test::PrivateCups::missingParts(); !missing.isEmpty()) {
        std::fprintf(stderr, "cannot run: %s\n", missing.toLocal8Bit().constData());
        return 2;
    }
    QTemporaryDir work;
    const QDir programDir(work.path());
    for (const QString& name : {u"pd4n.pd4"_s, u"pd4.pd4"_s}) {
        if (!QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(name),
                         programDir.filePath(name))) {
            std::fprintf(stderr, "no template %s beside the program\n", qPrintable(name));
            return 2;
        }
    }
    const auto writeLine = [&](const QString& name, const QByteArray& line) {
        QFile file(programDir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(line + "\r\n") > 0;
    };
    // Windows-1251: "1;УФК;...", "1;Сбербанк;...", "1;Налог;..."
    writeLine(u"polplat.pd4"_s, "1;\xd3\xd4\xca;45000000000;7701234567;40101810045250010041");
    writeLine(u"bank.pd4"_s, "1;\xd1\xe1\xe5\xf0\xe1\xe0\xed\xea;044525000;30101810400000000225");
    writeLine(u"vidplat.pd4"_s, "1;\xcd\xe0\xeb\xee\xe3;18210102010011000110");

    test::PrivateCups cups;
    if (const Status started = cups.start(); !started) {
        std::fprintf(stderr, "%s\n", started.error().toLocal8Bit().constData());
        return 2;
    }
    LibreOfficeOutput::Settings settings;
    settings.environment = cups.environment();
    settings.folder = PrivateFolder(work.filePath(u"private"_s));
    settings.warm = std::make_shared<WarmOffice>();
    LibreOfficeOutput output(settings);
    OoxmlEngine engine(output, work.filePath(u"copies"_s));
    QDir().mkpath(work.filePath(u"copies"_s));
    StderrPrompter shown;
    RelayPrompter relay(shown);
    const ProgramDir dir(work.path());
    OfficePrintHandler handler(engine, relay, dir);
    PrintRunner runner(handler, relay);
    TaxForm form(dir, relay, runner);
    form.load();
    const PrintRequest request = form.printRequest(PrintButton::WordForm);

    // The same press without an office: the renderer and Qt's printing, on CUPS_SERVER.
    qputenv("CUPS_SERVER", cups.socketPath().toLocal8Bit());
    QtPrintOutput ownOutput({.load = loadRenderedPages, .pdfFile = {}});
    OoxmlEngine ownEngine(ownOutput, work.filePath(u"copies"_s));
    OfficePrintHandler ownHandler(ownEngine, relay, dir);
    PrintRunner ownRunner(ownHandler, relay);

    GapMeter meter;
    // Through a runner: the press returns at once and the loop turns until finished().
    const auto pressOn = [&](PrintRunner& through, std::vector<double>& gaps,
                             std::vector<double>& took) {
        QEventLoop loop;
        const QMetaObject::Connection done =
            QObject::connect(&through, &PrintRunner::finished, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        meter.start();
        through.start(request);
        loop.exec();
        gaps.push_back(meter.stop());
        took.push_back(double(timer.nsecsElapsed()) / 1e6);
        QObject::disconnect(done);
    };
    const auto background = [&](std::vector<double>& gaps, std::vector<double>& took) {
        pressOn(runner, gaps, took);
    };
    // On the interface thread, as the window printed before.
    const auto inline_ = [&](std::vector<double>& gaps) {
        meter.start();
        QTimer::singleShot(0, [&] { handler.print(request); });
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
        gaps.push_back(meter.stop());
    };

    // The renderer first, so that its memory is measured before the office's module loads.
    std::vector<double> ownFirstGap, ownFirstTook, ownGaps, ownTook;
    const double residentBefore = statusMiB("VmRSS:");
    resetPeak();
    pressOn(ownRunner, ownFirstGap, ownFirstTook);
    for (int i = 0; i < presses; ++i)
        pressOn(ownRunner, ownGaps, ownTook);
    const double residentAfter = statusMiB("VmRSS:");
    const double peak = statusMiB("VmHWM:");

    std::vector<double> coldGap, coldTook, warmGaps, warmTook, inlineGaps;
    background(coldGap, coldTook); // the warm office is started by this press
    for (int i = 0; i < presses; ++i)
        background(warmGaps, warmTook);
    for (int i = 0; i < std::max(2, presses / 2); ++i)
        inline_(inlineGaps);

    const qsizetype jobs = cups.jobs().size();
    std::printf("\nLongest time the interface thread handled no event during one press\n");
    report("through the print runner, cold first press", coldGap);
    report("through the print runner, warm office", warmGaps);
    report("on the interface thread (as before), warm office", inlineGaps);
    report("through the print runner, renderer, first press", ownFirstGap);
    report("through the print runner, renderer", ownGaps);
    std::printf("\nPress -> print handed over (through the runner)\n");
    report("cold first press", coldTook);
    report("warm office", warmTook);
    report("renderer, first press", ownFirstTook);
    report("renderer", ownTook);
    if (!ownTook.empty() && !warmTook.empty())
        std::printf("renderer %.1fx faster than the warm office (medians)\n",
                    median(warmTook) / median(ownTook));
    std::printf("\nMemory of this process over the renderer's presses: resident %.1f -> %.1f MiB "
                "(+%.1f), peak +%.1f MiB\n",
                residentBefore, residentAfter, residentAfter - residentBefore,
                peak - residentBefore);
    const qsizetype expected =
        qsizetype(1 + presses + std::max(2, presses / 2)) + qsizetype(1 + presses);
    std::printf("jobs in the queue: %lld of %lld; messages shown: %d\n", qint64(jobs),
                qint64(expected), shown.shown);
    return jobs == expected && shown.shown == 0 ? 0 : 1;
}
