// The tax form window on a large register, against floors measured in the same run:
//   register_bench [DOCUMENTS...]   (default: 1000 1000000)
//   KVITOR_BENCH_FOLDER=/dev/shm register_bench ...   the files on a tmpfs
// For each size: a register of that many documents of 120 bytes each (CR LF included),
// opened in Form5 in a workspace (offscreen), then "Добавить" and "Удалить" pressed.
// Floors, on the same file, by plain system calls: read + decode + split into lines (the
// least an open must do), an atomic rewrite (write a new file, fsync, rename: the least a
// delete must do) and an append + fdatasync. Each time is the best of a few runs, with the
// file in the page cache. Memory is the process's resident size (VmRSS) and its peak
// during each change (VmHWM, reset before it). Prints a table and, per target, PASS or
// FAIL; exits with 1 when a target is missed.

#include "largedata.h"
#include "records/cp1251.h"
#include "taxform_ui/taxformwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int lineBytes = 120;

// Answers every question with yes (the delete's "Вы хотите УДАЛИТЬ?") and counts messages.
class YesPrompter final : public Prompter {
public:
    void error(const QString& caption, const QString& text) override { note(caption, text); }
    void information(const QString& caption, const QString& text) override { note(caption, text); }
    bool question(const QString&, const QString&) override { return true; }
    int shown = 0;

private:
    void note(const QString& caption, const QString& text) {
        ++shown;
        std::fprintf(stderr, "message: %s: %s\n", qPrintable(caption), qPrintable(text));
    }
};

QByteArray documentLine(int i) {
    QByteArray line = cp1251::encode(u"0;0;0;Иванов Иван Иванович %1;г. Москва, ул. Полевая, "
                                     u"д. 5, кв. 12;770123456789;4081781009991%2;2007;1200;"
                                     u"40,25;4,5;"_s.arg(i, 7, 10, QLatin1Char('0'))
                                         .arg(i % 10000000, 7, 10, QLatin1Char('0')));
    // Padded to the same length with the total, so that every line has lineBytes bytes.
    line += QByteArray(lineBytes - 2 - line.size(), '1');
    line += "\r\n";
    return line;
}

// Written and flushed to the disk, so that no change measured later pays for it.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
}

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

template <typename F>
double bestOf(int runs, F&& run) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t = run();
        if (qEnvironmentVariableIsSet("VERBOSE"))
            std::fprintf(stderr, "run %.1f ms\n", t * 1e3);
        best = std::min(best, t);
    }
    return best;
}

// The floors: what any program must at least do for the same result.
double readDecodeSplitFloor(const QString& path) {
    return bestOf(3, [&] {
        QElapsedTimer timer;
        timer.start();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray bytes = file.readAll();
        const QString text = cp1251::decode(bytes);
        const QStringList lines = text.split(u"\r\n"_s, Qt::SkipEmptyParts);
        if (lines.isEmpty())
            std::abort();
        return seconds(timer);
    });
}

double atomicRewriteFloorOnce(const QString& folder, const QByteArray& bytes) {
    const QByteArray temp = QFile::encodeName(folder + u"/floor.tmp"_s);
    const QByteArray target = QFile::encodeName(folder + u"/floor.pd4"_s);
    QElapsedTimer timer;
    timer.start();
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() ||
        ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.constData(), target.constData()))
        std::abort();
    return seconds(timer);
}

double atomicRewriteFloor(const QString& folder, const QByteArray& bytes) {
    return bestOf(3, [&] { return atomicRewriteFloorOnce(folder, bytes); });
}

double appendSyncFloor(const QString& folder) {
    const QByteArray target = QFile::encodeName(folder + u"/floor.pd4"_s);
    const QByteArray line = documentLine(0);
    return bestOf(5, [&] {
        QElapsedTimer timer;
        timer.start();
        const int fd = ::open(target.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || ::write(fd, line.constData(), size_t(line.size())) != line.size() ||
            ::fdatasync(fd) != 0 || ::close(fd) != 0)
            std::abort();
        return seconds(timer);
    });
}

// Resident and peak resident size of this process, in bytes, from /proc/self/status.
qint64 statusBytes(const char* field) {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}
qint64 resident() {
    return statusBytes("VmRSS:");
}
qint64 peak() {
    return statusBytes("VmHWM:");
}
void resetPeak() {
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Figures {
    int documents = 0;
    double fileMb = 0;
    double readFloor = 0, rewriteFloor = 0, appendFloor = 0;
    double open = 0;
    std::vector<double> adds; // each right after the one before (bytes checked)
    double settledAdd = 0;    // a while after the adds before
    std::vector<double> deletes;
    std::vector<double> deleteFloors; // an atomic rewrite of as many bytes just before each
    double rssBefore = 0, rssOpen = 0, rssAfter = 0, peakChange = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double mb(qint64 bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

// A press of the button, and the events it leaves, timed: the window is frozen that long.
double press(QPushButton* button) {
    QElapsedTimer timer;
    timer.start();
    button->click();
    QApplication::processEvents();
    return seconds(timer);
}

Figures measure(int documents) {
    Figures f;
    f.documents = documents;
    // KVITOR_BENCH_FOLDER: where to put the files (a tmpfs such as /dev/shm takes the disk
    // out of the times); by default the system's temporary folder.
    const QString base = qEnvironmentVariable("KVITOR_BENCH_FOLDER");
    QTemporaryDir dir(base.isEmpty() ? QString() : base + u"/register-XXXXXX"_s);
    const QStringList directory = {u"1;Отделение Сбербанка России № 1;044525225;"
                                   u"30101810400000000225"_s};
    for (const QString& name : {u"bank.pd4"_s, u"polplat.pd4"_s, u"vidplat.pd4"_s})
        writeFile(dir.filePath(name), cp1251::encode(directory.first()) + "\r\n");
    QByteArray bytes;
    bytes.reserve(qsizetype(documents) * lineBytes);
    for (int i = 0; i < documents; ++i)
        bytes += documentLine(i);
    const QString registerPath = dir.filePath(u"platezhi.pd4"_s);
    if (!writeFile(registerPath, bytes))
        std::abort();
    f.fileMb = mb(bytes.size());
    f.readFloor = readDecodeSplitFloor(registerPath);
    f.rewriteFloor = atomicRewriteFloor(dir.path(), bytes);
    f.appendFloor = appendSyncFloor(dir.path());
    // Kept on the disk for the floors beside each delete, not in memory: the program's
    // memory is measured without it.
    bytes = QByteArray();

    YesPrompter prompter;
    bench::NoPrinter printer;
    QMdiArea area;
    area.resize(1024, 768);
    area.show();
    QApplication::processEvents();
    f.rssBefore = mb(resident());
    const ProgramDir programDir(dir.path());
    QMdiSubWindow* window = nullptr;
    f.open = bestOf(3, [&] {
        delete window;
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        window = createTaxFormWindow(TaxFormVariant::Current, programDir, prompter, printer);
        area.addSubWindow(window);
        window->showMaximized();
        window->repaint();
        QApplication::processEvents();
        return seconds(timer);
    });
    f.rssOpen = mb(resident());
    auto* add = window->findChild<QPushButton*>(u"Command3"_s);
    auto* remove = window->findChild<QPushButton*>(u"Command4"_s);
    auto* list = window->findChild<QListView*>(u"List1"_s);
    // The peak of the process during each change (the bench's own floors are not in it).
    const auto change = [&](QPushButton* button) {
        resetPeak();
        const double time = press(button);
        f.peakChange = std::max(f.peakChange, mb(peak()));
        return time;
    };
    // More presses where each is quick, for a steady median.
    const int presses = documents <= 10000 ? 101 : documents <= 100000 ? 21 : 5;
    for (int i = 0; i < presses; ++i)
        f.adds.push_back(change(add));
    // A while after the last change: the stamp of the file is then settled, but the one
    // the window holds (taken at its own write) still has its bytes checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    f.settledAdd = change(add);
    for (int i = 0; i < presses; ++i) {
        // The floor under the same conditions (what the disk has left to write, the load
        // of the machine), right before the delete it is set against.
        {
            QFile floorFile(dir.filePath(u"floor.pd4"_s));
            if (!floorFile.open(QIODevice::ReadOnly))
                std::abort();
            const QByteArray floorBytes = floorFile.readAll();
            f.deleteFloors.push_back(atomicRewriteFloorOnce(dir.path(), floorBytes));
        }
        const QModelIndex middle = list->model()->index(list->model()->rowCount() / 2, 0);
        list->selectionModel()->select(middle, QItemSelectionModel::ClearAndSelect);
        QApplication::processEvents();
        f.deletes.push_back(change(remove));
    }
    f.rssAfter = mb(resident());
    if (prompter.shown != 0 ||
        list->model()->rowCount() != documents + int(f.adds.size()) + 1 - int(f.deletes.size())) {
        std::fprintf(stderr, "the window did not add and delete as it should\n");
        std::exit(2);
    }
    delete window;
    return f;
}

bool verdict(const char* what, double value, double limit, const char* unit) {
    const bool pass = value <= limit;
    std::printf("  %-52s %9.1f %-3s (target <= %.1f %s)  %s\n", what, value, unit, limit, unit,
                pass ? "PASS" : "FAIL");
    return pass;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 1000000};
    bool allPass = true;
    for (const int documents : sizes) {
        const Figures f = measure(documents);
        const auto ms = [](double s) { return s * 1e3; };
        const double worstAdd = *std::max_element(f.adds.begin(), f.adds.end());
        std::printf("%d documents, register %.1f MiB\n", f.documents, f.fileMb);
        std::printf("  floor: read + decode + split %.1f ms, atomic rewrite %.1f ms, append + "
                    "fdatasync %.2f ms\n",
                    ms(f.readFloor), ms(f.rewriteFloor), ms(f.appendFloor));
        std::printf("  open %.1f ms (%.2fx the floor)\n", ms(f.open), f.open / f.readFloor);
        std::printf("  add, one after another: median %.1f ms, worst %.1f ms (%zu presses); "
                    "2 s after the last: %.1f ms\n",
                    ms(median(f.adds)), ms(worstAdd), f.adds.size(), ms(f.settledAdd));
        std::vector<double> ratios;
        for (std::size_t i = 0; i < f.deletes.size(); ++i)
            ratios.push_back(f.deletes[i] / f.deleteFloors[i]);
        const double medianRatio = median(ratios);
        std::printf("  delete: median %.1f ms, worst %.1f ms; atomic rewrite just before each: "
                    "median %.1f ms; ratio median %.2fx, worst %.2fx\n",
                    ms(median(f.deletes)),
                    ms(*std::max_element(f.deletes.begin(), f.deletes.end())),
                    ms(median(f.deleteFloors)), medianRatio,
                    *std::max_element(ratios.begin(), ratios.end()));
        std::printf("  memory: %.1f MiB before the window, %.1f MiB at open, %.1f MiB after the "
                    "changes, peak during them %.1f MiB\n",
                    f.rssBefore, f.rssOpen, f.rssAfter, f.peakChange);
        if (documents >= 1000000) {
            allPass &= verdict("open / floor", f.open / f.readFloor, 1.5, "x");
            allPass &= verdict("add, worst", ms(std::max(worstAdd, f.settledAdd)), 50, "ms");
            allPass &= verdict("delete / atomic rewrite floor, median", medianRatio, 2, "x");
            allPass &= verdict("memory, peak of the process / file size", f.peakChange / f.fileMb,
                               1.5, "x");
        }
    }
    return allPass ? 0 : 1;
}
