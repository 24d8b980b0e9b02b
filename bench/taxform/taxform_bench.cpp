/*
 * Times the form's logic without a window: loading, selecting a document and adding one. The
 * benchmarks share one data directory, built on first use, and each makes its own form over it.
 * Messages are checked after the loop, and one shown message marks the run as failed.
 */
#include "largedata.h"
#include "taxform/taxform.h"

#include <benchmark/benchmark.h>

using namespace kvitor;

namespace {

bench::LargeProgramDir& data() {
    static bench::LargeProgramDir dir;
    return dir;
}

// Opening: three full drop-down lists and the register of 100,000 documents.
void BM_Open(benchmark::State& state) {
    const ProgramDir dir = data().dir(); // written before the clock starts
    bench::SilentPrompter prompter;
    bench::NoPrinter printer;
    for (auto _ : state) {
        TaxForm form(dir, prompter, printer);
        form.load();
        benchmark::DoNotOptimize(form.registerCount());
    }
    if (prompter.shown != 0)
        state.SkipWithError("a message was shown");
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_Select(benchmark::State& state) {
    bench::SilentPrompter prompter;
    bench::NoPrinter printer;
    TaxForm form(data().dir(), prompter, printer);
    form.load();
    int row = 0;
    for (auto _ : state) {
        form.selectItem(row);
        // 7919 shares no factor with 100,000, so every row is visited before one repeats: 0, 7919,
        // 15838 and so on, wrapping from 95028 to 2947.
        row = (row + 7919) % form.registerCount();
    }
    if (prompter.shown != 0)
        state.SkipWithError("a message was shown");
}
BENCHMARK(BM_Select)->Unit(benchmark::kMicrosecond);

// "Добавить": append one document and reload the whole register.
void BM_Add(benchmark::State& state) {
    bench::SilentPrompter prompter;
    bench::NoPrinter printer;
    TaxForm form(data().dir(), prompter, printer);
    form.load();
    const QStringList original = form.registerList().stringList();
    form.selectItem(5);
    for (auto _ : state)
        form.add();
    if (prompter.shown != 0)
        state.SkipWithError("a message was shown");
    // Each add() lengthens the shared register, so the list saved before the loop is written back
    // for the next run.
    data().resetRegister(original);
}
BENCHMARK(BM_Add)->Unit(benchmark::kMillisecond);

} // namespace
