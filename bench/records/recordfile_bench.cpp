// The record-file operations on a full directory: 32767 lines of Russian names.
// rewriteAll is set beside the rewrite the program once did, one open, write and close
// per line, and the ratio of the two is printed at the end.

#include "records/cp1251.h"
#include "records/directoryrecords.h"
#include "records/recordfile.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one line for each key from 1 to maxKey. The name lists have 10, 7 and 5 entries, so a
// full name comes back after 70 keys, while the key keeps the lines distinct. Key 1 gives
// "1;Смирнов Сергей Петрович, отделение №101;044520001;30101810400000000001".
QStringList directoryLines() {
    const QString surnames[] = {u"Иванов"_s,  u"Смирнов"_s,       u"Кузнецов"_s, u"Попов"_s,
                                u"Соколов"_s, u"Лебедев"_s,       u"Козлов"_s,   u"Новиков"_s,
                                u"Морозов"_s, u"Пётрович-Щукин"_s};
    const QString names[] = {u"Александр"_s, u"Сергей"_s,  u"Ёлизар"_s, u"Дмитрий"_s,
                             u"Андрей"_s,    u"Алексей"_s, u"Михаил"_s};
    const QString patronymics[] = {u"Иванович"_s, u"Петрович"_s, u"Сергеевич"_s, u"Николаевич"_s,
                                   u"Юрьевич"_s};
    QStringList lines;
    lines.reserve(maxKey);
    for (int key = 1; key <= maxKey; ++key) {
        // Each arg() call fills the lowest-numbered markers still left, so the calls must stay in
        // marker order. The zero padding to 4 and 5 digits holds the last two fields at 9 and 20
        // characters for every key.
        lines.append(u"%1;%2 %3 %4, отделение №%5;04452%6;301018104000000%7"_s.arg(key)
                         .arg(surnames[key % 10], names[key % 7], patronymics[key % 5])
                         .arg(key % 900 + 100)
                         .arg(key % 10000, 4, 10, QLatin1Char('0'))
                         .arg(key % 100000, 5, 10, QLatin1Char('0')));
    }
    return lines;
}

struct Fixture {
    QTemporaryDir dir;
    QStringList lines = directoryLines();
    QString path(const QString& name) const { return dir.filePath(name); }
};

// Built on first use and shared by the benchmarks. They reach it through path() before their
// loops, so generating the lines is not timed. Each benchmark takes its own file name in the
// directory and leaves the others' files alone.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Must run before the timed loop. It aborts the program when the file cannot be written, because a
// measurement without the full file would mean nothing.
void prepare(const QString& path) {
    if (!rewriteAll(path, fixture().lines).ok())
        std::abort();
}

void BM_readAll(benchmark::State& state) {
    const QString path = fixture().path(u"read.pd4"_s);
    prepare(path);
    for (auto _ : state) {
        Result<FileLines> read = readAll(path);
        // The line count is compared too, so a read that succeeds but returns too few lines is not
        // reported as a fast one.
        if (!read.ok() || read->lines.size() != maxKey)
            state.SkipWithError("readAll failed");
        benchmark::DoNotOptimize(read);
    }
    // Counts lines as items, which makes the library print lines per second beside the time per
    // pass.
    state.SetItemsProcessed(state.iterations() * maxKey);
}

void BM_appendLine(benchmark::State& state) {
    const QString path = fixture().path(u"append.pd4"_s);
    // The file grows by one line per iteration. The library may call this function several times
    // with different iteration counts, and this call puts the file back to its starting length
    // each time.
    prepare(path);
    const QString line = u"32767;Новиков Михаил Юрьевич, отделение №999;044525225;"
                         u"30101810400000000225"_s;
    for (auto _ : state) {
        if (!appendLine(path, line).ok())
            state.SkipWithError("appendLine failed");
    }
}

void BM_rewriteAll(benchmark::State& state) {
    const QString path = fixture().path(u"rewrite.pd4"_s);
    prepare(path);
    for (auto _ : state) {
        if (!rewriteAll(path, fixture().lines).ok())
            state.SkipWithError("rewriteAll failed");
    }
    state.SetItemsProcessed(state.iterations() * maxKey);
}

// The rewrite as the program once did it: the file cut to zero and the first line
// written, then every further line appended with its own open and close.
bool rewritePerLine(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // An empty list still writes one line ending, so the file then holds a single empty line and
    // the loop below does nothing.
    file.write(cp1251::encode(lines.isEmpty() ? QString() : lines.first()) + "\r\n");
    file.close();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Append is needed here, as WriteOnly alone would cut the file to zero and leave just the
        // last line. Closing in each turn flushes the line, which is the per-line cost being
        // measured: 32766 further opens for a full directory.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        file.write(cp1251::encode(lines[i]) + "\r\n");
        file.close();
    }
    return true;
}

void BM_rewritePerLine(benchmark::State& state) {
    const QString path = fixture().path(u"perline.pd4"_s);
    prepare(path);
    for (auto _ : state) {
        if (!rewritePerLine(path, fixture().lines))
            state.SkipWithError("per-line rewrite failed");
    }
    state.SetItemsProcessed(state.iterations() * maxKey);
}

BENCHMARK(BM_readAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_appendLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_rewriteAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rewritePerLine)->Unit(benchmark::kMillisecond);

// The console output, and the real time per iteration of every run for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The median when the runs are repeated, else the one run.
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            if (run.iterations > 0 && !run.error_occurred) {
                // The key is the bare function name, without arguments or other run modifiers, and
                // a later run replaces an earlier one. With repetitions the median arrives after
                // the single runs and is the value that stays. The quotient is in seconds whatever
                // unit the benchmark was registered with: 0.5 s over 10 iterations is stored as
                // 0.05.
                m_seconds[run.run_name.function_name] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Gives 0 for a benchmark that did not run or failed, which main() takes as no figure.
    double seconds(const std::string& name) const {
        const auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize() has already removed the flags it knows from argv, so whatever is left is a
    // mistyped option and ends the program before the long runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These names must equal the benchmark function names. If a filter leaves one of them out, its
    // time is 0 and the ratio is not printed, which also avoids dividing by zero. Times of 20 ms
    // and 2000 ms would print 100.0.
    const double atomic = reporter.seconds("BM_rewriteAll");
    const double perLine = reporter.seconds("BM_rewritePerLine");
    if (atomic > 0 && perLine > 0) {
        std::printf("rewriteAll: %.2f ms, per-line rewrite: %.2f ms, rewriteAll is %.1f times "
                    "faster\n",
                    atomic * 1e3, perLine * 1e3, perLine / atomic);
    }
    benchmark::Shutdown();
    return 0;
}
