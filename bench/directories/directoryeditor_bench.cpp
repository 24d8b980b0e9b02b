// The directory editor on the largest directory it can hold: opening the window's logic,
// "Добавить" (append and reload) and "Сохранить" (rewrite of the chosen line and the file).

#include "directories/directoryeditor.h"
#include "records/cp1251.h"
#include "records/directoryrecords.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Nothing waits for a user: both kinds of message only overwrite m_last, and each question is
// answered yes. BM_Add and BM_Save read m_last to explain a failed run.
class SilentPrompter final : public Prompter {
public:
    void error(const QString&, const QString& text) override { m_last = text; }
    void information(const QString&, const QString& text) override { m_last = text; }
    bool question(const QString&, const QString&) override { return true; }
    QString m_last;
};

// Keys run from 1 to count without gaps. The single arg() fills both places of %1, so key 7 gives
// "7;ПАО Банк номер 7, …", encoded as cp1251 and ended with CR LF.
QByteArray banks(int count) {
    QByteArray bytes;
    for (int key = 1; key <= count; ++key) {
        bytes += cp1251::encode(u"%1;ПАО Банк номер %1, отделение в г. Москве;044525225;"
                                u"30101810400000000225"_s.arg(key));
        bytes += "\r\n";
    }
    return bytes;
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // BM_Add puts a shorter directory back over a longer one, so the old contents must be dropped.
    // A short write aborts the run.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Members are built in the order declared: the editor comes last because it is constructed from
// the folder and the prompter. The file is written in the constructor's body, before load() reads
// it.
struct Fixture {
    explicit Fixture(int lines)
        : bytes(banks(lines)) {
        write(path(), bytes);
        editor.load();
    }
    QString path() const { return dir.filePath(u"bank.pd4"_s); }

    QTemporaryDir dir;
    QByteArray bytes;
    SilentPrompter prompter;
    DirectoryEditor editor{directoryDescription(DirectoryId::Banks), ProgramDir(dir.path()),
                           prompter};
};

void BM_Open(benchmark::State& state) {
    Fixture f(maxKey);
    for (auto _ : state) {
        f.editor.load();
        benchmark::DoNotOptimize(f.editor.lines().size());
    }
    if (f.editor.lines().size() != maxKey)
        state.SkipWithError("the directory was not read whole");
}

void BM_Add(benchmark::State& state) {
    // One line short of full, so that the new record is the 32767th.
    Fixture f(maxKey - 1);
    f.editor.setBoxText(0, u"Новый банк"_s);
    f.editor.setBoxText(1, u"044525999"_s);
    f.editor.setBoxText(2, u"30101810400000000999"_s);
    for (auto _ : state) {
        f.editor.add();
        // Checking and restoring stay out of the timing. The saved bytes hold maxKey - 1 lines, so
        // after reload() the next pass again has room for exactly one record.
        state.PauseTiming();
        if (f.editor.lines().size() != maxKey)
            state.SkipWithError(qPrintable(u"not added: "_s + f.prompter.m_last));
        write(f.path(), f.bytes);
        f.editor.reload();
        state.ResumeTiming();
    }
}

void BM_Save(benchmark::State& state) {
    Fixture f(maxKey);
    f.editor.clickLine(maxKey / 2);
    int round = 0;
    for (auto _ : state) {
        f.editor.clickLine(maxKey / 2);
        // The counter gives the name a new text on each pass, so save() has a changed line to
        // write each time.
        f.editor.setBoxText(0, u"Изменённый банк %1"_s.arg(++round));
        f.editor.save();
    }
    // A message of either kind left in the prompter marks the run as failed, with that message as
    // the reason.
    if (!f.prompter.m_last.isEmpty())
        state.SkipWithError(qPrintable(f.prompter.m_last));
}

} // namespace

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Add)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
