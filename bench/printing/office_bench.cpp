// Press → job in the print queue through LibreOffice, with the office kept warm against
// one LibreOffice per press, in the same run; press → preview window mapped; and the warm
// office's resident memory. A plain measuring program (it needs a private CUPS and an X
// server, not a benchmark loop): run it by hand, it is not part of the tests.
//
//   office_bench [presses] [openings]
//
// presses: later presses on one warm office (default 8); openings: how many times a fresh
// warm office is started as a tax form window opens and pressed 3 s later (default 5). The
// word template beside the program is printed.

#include "libreoffice/boundedprocess.h"
#include "libreoffice/libreofficeoutput.h"
#include "libreoffice/warmoffice.h"
#include "privatecups.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// One press: print() returns once LibreOffice has handed the job over; the job must then
// be in the queue. Gives seconds, or a negative value on failure.
double press(LibreOfficeOutput& output, test::PrivateCups& cups, const QString& copy) {
    const qsizetype before = cups.jobs().size();
    QElapsedTimer timer;
    timer.start();
    const Status printed = output.print(copy);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!printed.ok()) {
        std::fprintf(stderr, "print failed: %s\n", printed.error().toLocal8Bit().constData());
        return -1;
    }
    if (cups.jobs().size() != before + 1) {
        std::fprintf(stderr, "no job in the queue after print()\n");
        return -1;
    }
    (void)cups.takePrintedText();
    return seconds;
}

void report(const char* what, const std::vector<double>& seconds) {
    if (seconds.empty()) {
        return;
    }
    std::printf("%-44s median %.3f s  (min %.3f, max %.3f, n=%zu)\n", what, median(seconds),
                *std::min_element(seconds.begin(), seconds.end()),
                *std::max_element(seconds.begin(), seconds.end()), seconds.size());
}

// Resident memory of every process of the group, in MiB.
double residentMiB(qint64 group) {
    double kib = 0;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || processGroupOf(pid) != group) {
            continue;
        }
        QFile status(u"/proc/"_s + entry + u"/status"_s);
        if (!status.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                kib += line.mid(6).trimmed().split(' ').value(0).toDouble();
            }
        }
    }
    return kib / 1024;
}

// Press → a window titled after the document is mapped on the display. Seconds, or < 0.
double previewMapped(LibreOfficeOutput& output, const QString& display, const QString& copy) {
    QElapsedTimer timer;
    timer.start();
    const Result<qint64> started = output.startPreview(copy);
    if (!started) {
        std::fprintf(stderr, "preview failed: %s\n", started.error().toLocal8Bit().constData());
        return -1;
    }
    const QString title = QFileInfo(copy).completeBaseName();
    double seconds = -1;
    const QDeadlineTimer deadline(60s);
    while (!deadline.hasExpired()) {
        QProcess info;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display);
        info.setProcessEnvironment(env);
        info.start(u"xwininfo"_s, {u"-root"_s, u"-tree"_s});
        info.waitForFinished(5000);
        const QList<QByteArray> lines = info.readAllStandardOutput().split('\n');
        // A mapped top-level window has a size; LibreOffice's frame carries the title.
        if (std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) {
                return line.contains(title.toUtf8()) && line.contains("x") &&
                       !line.contains("1x1+");
            })) {
            seconds = double(timer.nsecsElapsed()) / 1e9;
            break;
        }
        QThread::msleep(20);
    }
    const qint64 group = processGroupOf(*started);
    endProcessGroup(group, 10s);
    return seconds;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int presses = argc > 1 ? std::max(3, std::atoi(argv[1])) : 8;
    const int openings = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (const QString missing = test::PrivateCups::missingParts(); !missing.isEmpty()) {
        std::fprintf(stderr, "cannot run: %s\n", missing.toLocal8Bit().constData());
        return 2;
    }
    QTemporaryDir work;
    const QString copy = work.filePath(u"kvitor-bench.docx"_s);
    if (!QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(u"pd4n.pd4"_s), copy)) {
        std::fprintf(stderr, "no word template beside the program\n");
        return 2;
    }
    test::PrivateCups cups;
    if (const Status started = cups.start(); !started) {
        std::fprintf(stderr, "%s\n", started.error().toLocal8Bit().constData());
        return 2;
    }
    LibreOfficeOutput::Settings base;
    base.environment = cups.environment();
    base.folder = PrivateFolder(work.filePath(u"private"_s));

    // One LibreOffice per press: the path without a warm office.
    std::vector<double> perPress;
    {
        LibreOfficeOutput output(base);
        for (int i = 0; i < std::max(3, presses / 2); ++i) {
            perPress.push_back(press(output, cups, copy));
        }
    }

    // A cold first press: the warm office is started by the press itself.
    std::vector<double> cold;
    {
        LibreOfficeOutput::Settings s = base;
        s.warm = std::make_shared<WarmOffice>();
        LibreOfficeOutput output(s);
        cold.push_back(press(output, cups, copy));
    }

    // The tax form window opened (prewarm) 3 s before the first press, each time with a
    // fresh warm office as in a program just started; after the last, later presses.
    std::vector<double> firstAfterOpen;
    std::vector<double> prewarmMs;
    int warmedInTime = 0;
    std::vector<double> warm;
    double memory = 0;
    for (int opening = 0; opening < openings; ++opening) {
        LibreOfficeOutput::Settings s = base;
        s.warm = std::make_shared<WarmOffice>();
        LibreOfficeOutput output(s);
        QElapsedTimer blocked;
        blocked.start();
        output.prewarm();
        prewarmMs.push_back(double(blocked.nsecsElapsed()) / 1e6);
        QThread::sleep(3);
        warmedInTime += s.warm->waitForWarmUp(0ms) ? 1 : 0;
        firstAfterOpen.push_back(press(output, cups, copy));
        if (opening + 1 == openings) {
            for (int i = 0; i < presses; ++i) {
                warm.push_back(press(output, cups, copy));
            }
            memory = residentMiB(s.warm->processGroup());
        }
    }
    std::printf("prewarm() returned after %.1f ms at most; warm-up done before the press in "
                "%d of %d openings\n",
                *std::max_element(prewarmMs.begin(), prewarmMs.end()), warmedInTime, openings);

    std::vector<double> previews;
    if (!QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty() &&
        !QStandardPaths::findExecutable(u"xwininfo"_s).isEmpty()) {
        QProcess xvfb;
        xvfb.setStandardErrorFile(QProcess::nullDevice());
        xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s,
                               u"-nolisten"_s, u"tcp"_s});
        xvfb.waitForReadyRead(20000);
        const QString display = u":"_s + QString::fromLatin1(xvfb.readLine().trimmed());
        LibreOfficeOutput::Settings s = base;
        s.environment.insert(u"DISPLAY"_s, display);
        LibreOfficeOutput output(s);
        // The first opens LibreOffice's files from disk; the figure is for later ones.
        (void)previewMapped(output, display, copy);
        for (int i = 0; i < 3; ++i) {
            previews.push_back(previewMapped(output, display, copy));
        }
        xvfb.kill();
        xvfb.waitForFinished(5000);
    }

    const bool failed =
        std::any_of(perPress.begin(), perPress.end(), [](double v) { return v < 0; }) ||
        std::any_of(warm.begin(), warm.end(), [](double v) { return v < 0; }) ||
        std::any_of(firstAfterOpen.begin(), firstAfterOpen.end(), [](double v) { return v < 0; });
    std::printf("\nPress -> job in the CUPS queue (%s)\n", copy.toLocal8Bit().constData());
    report("one LibreOffice per press", perPress);
    report("warm office, cold first press", cold);
    report("warm office, first press 3 s after opening", firstAfterOpen);
    report("warm office, later presses", warm);
    if (!warm.empty() && median(warm) > 0) {
        std::printf("%-44s %.1fx\n", "speed-up (per press / warm, medians)",
                    median(perPress) / median(warm));
    }
    if (!firstAfterOpen.empty() && median(firstAfterOpen) > 0) {
        std::printf("%-44s %.1fx\n", "speed-up (per press / first press, medians)",
                    median(perPress) / median(firstAfterOpen));
    }
    report("press -> preview window mapped", previews);
    std::printf("%-44s %.0f MiB\n", "warm office resident memory", memory);
    return failed ? 1 : 0;
}
