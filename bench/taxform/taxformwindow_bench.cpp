/*
 * Times a tax form window over one large program directory: opening it, selecting register items
 * and adding documents. Qt events are processed inside the timed loops, so the work a click or
 * selection queues is measured too. After its loop each benchmark reports an error if the prompter
 * showed a message. The directory is shared, so a benchmark that changes the register has to put
 * it back.
 */
#include "largedata.h"
#include "taxform_ui/taxformwindow.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <benchmark/benchmark.h>

using namespace kvitor;

namespace {

// Built on the first call and kept until the process exits, so register changes outlive a single
// benchmark run.
bench::LargeProgramDir& data() {
    static bench::LargeProgramDir dir;
    return dir;
}

// Opening the window in a workspace, maximised and painted once.
void BM_OpenWindow(benchmark::State& state) {
    const ProgramDir dir = data().dir(); // written before the clock starts
    bench::SilentPrompter prompter;
    bench::NoPrinter printer;
    QMdiArea area;
    area.resize(1024, 768);
    area.show();
    for (auto _ : state) {
        QMdiSubWindow* window =
            createTaxFormWindow(TaxFormVariant::Current, dir, prompter, printer);
        area.addSubWindow(window);
        window->showMaximized();
        window->repaint();
        QApplication::processEvents();
        // Destroying the window and handling the events that follow stay out of the timing, and
        // the area is empty again for the next pass.
        state.PauseTiming();
        delete window;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (prompter.shown != 0)
        state.SkipWithError("a message was shown");
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

// The area becomes the window's parent and deletes it. It is declared after the prompter and
// printer, so it is destroyed first, while both still exist.
struct OpenWindow {
    bench::SilentPrompter prompter;
    bench::NoPrinter printer;
    QMdiArea area;
    QMdiSubWindow* window = nullptr;
    QListView* list = nullptr;

    OpenWindow() {
        area.resize(1024, 768);
        window = createTaxFormWindow(TaxFormVariant::Current, data().dir(), prompter, printer);
        area.addSubWindow(window);
        area.show();
        window->showMaximized();
        QApplication::processEvents();
        list = window->findChild<QListView*>(QStringLiteral("List1"));
    }
};

// A click on a visible register item: the document comes back and the window repaints.
void BM_SelectInWindow(benchmark::State& state) {
    OpenWindow open;
    QAbstractItemModel* model = open.list->model();
    int row = 0;
    for (auto _ : state) {
        open.list->selectionModel()->select(model->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect);
        QApplication::processEvents();
        // Steps through rows 0, 3, 6, 2, 5, 1, 4 and back to 0, so every pass changes the
        // selection; the register needs at least seven items.
        row = (row + 3) % 7;
    }
    if (open.prompter.shown != 0)
        state.SkipWithError("a message was shown");
}
BENCHMARK(BM_SelectInWindow)->Unit(benchmark::kMicrosecond);

void BM_AddInWindow(benchmark::State& state) {
    OpenWindow open;
    // Taken before the first click, so the lines can be restored below and later runs start from
    // the same register.
    const QStringList original = [&] {
        QStringList lines;
        for (int r = 0; r < open.list->model()->rowCount(); ++r)
            lines.append(open.list->model()->index(r, 0).data().toString());
        return lines;
    }();
    auto* add = open.window->findChild<QPushButton*>(QStringLiteral("Command3"));
    for (auto _ : state) {
        add->click();
        QApplication::processEvents();
    }
    if (open.prompter.shown != 0)
        state.SkipWithError("a message was shown");
    data().resetRegister(original);
}
BENCHMARK(BM_AddInWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the default must be set
    // before that; a value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
