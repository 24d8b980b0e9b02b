// Opening a directory window, widgets included, on the largest directory it can hold.

#include "common/prompter.h"
#include "directories_ui/directorywindow.h"
#include "records/cp1251.h"
#include "records/directoryrecords.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Shows nothing and answers each question with false, so a message raised through the prompter
// cannot hold up the timed loop waiting for a user.
class SilentPrompter final : public Prompter {
public:
    void error(const QString&, const QString&) override {}
    void information(const QString&, const QString&) override {}
    bool question(const QString&, const QString&) override { return false; }
};

void BM_OpenWindow(benchmark::State& state) {
    QTemporaryDir dir;
    QFile file(dir.filePath(u"bank.pd4"_s));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the directory");
    for (int key = 1; key <= maxKey; ++key) {
        // Both %1 marks take the same key, so record 7 starts "7;ПАО Банк номер 7" and the rows
        // differ in key and name alone.
        file.write(cp1251::encode(u"%1;ПАО Банк номер %1, отделение в г. Москве;044525225;"
                                  u"30101810400000000225"_s.arg(key)));
        file.write("\r\n");
    }
    file.close();

    SilentPrompter prompter;
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    for (auto _ : state) {
        QMdiSubWindow* window =
            createDirectoryWindow(DirectoryId::Banks, ProgramDir(dir.path()), prompter);
        area.addSubWindow(window);
        window->show();
        // Delivers the events queued by show(), so their handling counts in the measured time.
        QCoreApplication::processEvents();
        state.PauseTiming();
        // Deleting window takes it out of area, so each pass opens into an empty area.
        delete window;
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // QApplication picks its platform when constructed, so the variable must be set before it; a
    // non-empty value from the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
