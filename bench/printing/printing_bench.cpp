/*
 * Times the step from payment values to cell writes, first alone and then inside a whole print
 * press. One fixed set of values feeds the Word map and the two sheet maps directly, with no files
 * or office involved. The press benchmark takes only the texts of that set, and names its
 * recipient, bank and payment kind by the entries of small files in a temporary folder. A handler
 * then prints the request against a fake office that records the calls.
 */
#include "printing/printoperations.h"
#include "printing/sheetcellmap.h"
#include "printing/wordcellmap.h"
#include "printing_fake/recordingoffice.h"
#include "taxform/requisites.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

PrintValues document() {
    PrintValues values;
    values.recipient = {u"1"_s, u"УФК по г. Москве (ИФНС России № 7)"_s, u"45286555000"_s,
                        u"7707329152"_s, u"40101810800000010041"_s};
    values.bank = {u"1"_s, u"ГУ Банка России по ЦФО"_s, u"044525000"_s, u"30101810400000000225"_s};
    values.paymentType = {u"1"_s, u"Налог на имущество физических лиц"_s,
                          u"18210601010031000110"_s};
    values.texts = {u"Иванов Иван Иванович"_s,
                    u"ул. Полевая, д. 5,\r\nкв. 12"_s,
                    u"772345678901"_s,
                    u"12345678901234567890"_s,
                    u"01.12.2024"_s,
                    u"250,5"_s,
                    u"0"_s,
                    u"0"_s,
                    u"250,50"_s};
    return values;
}

void wordCellMap(benchmark::State& state) {
    const PrintValues values = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(WordCellMap::writes(values));
}
BENCHMARK(wordCellMap);

void sheetCellMaps(benchmark::State& state) {
    const PrintValues values = document();
    for (auto _ : state) {
        // Both maps run in each turn, so the reported time is for the pair, not for one sheet.
        benchmark::DoNotOptimize(SheetCellMap::front().writes(values));
        benchmark::DoNotOptimize(SheetCellMap::back().writes(values));
    }
}
BENCHMARK(sheetCellMaps);

PrintRequest wordFormRequest() {
    PrintRequest request;
    request.button = PrintButton::WordForm;
    // The number and name repeat the single line of the matching file in wordFormPress: "1) Name"
    // goes with "1;Name;...". Change both together.
    request.recipient = {0, u"1) Name"_s, u"1"_s};
    request.bank = {0, u"1) Bank"_s, u"1"_s};
    request.paymentType = {0, u"1) Kind"_s, u"1"_s};
    request.texts = document().texts;
    return request;
}

// A whole press of "Печать" against the recording fake: the tables rebuilt from the
// files, the checks, the 226 writes and the end of the application.
void wordFormPress(benchmark::State& state) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    write(u"bank.pd4"_s, "1;Bank;044525000;30101810400000000225\r\n");
    write(u"polplat.pd4"_s, "1;Name;45286555000;7707329152;40101810800000010041\r\n");
    write(u"vidplat.pd4"_s, "1;Kind;18210601010031000110\r\n");
    // Plain bytes are enough for a template here, because the office is a fake.
    write(u"pd4n.pd4"_s, "template");
    const PrintRequest request = wordFormRequest();
    for (auto _ : state) {
        // A new office each turn keeps the call count to one press; building it and the handler is
        // part of the time.
        fake::RecordingOffice office;
        class Silent final : public Prompter {
        public:
            void error(const QString&, const QString&) override {}
            void information(const QString&, const QString&) override {}
            bool question(const QString&, const QString&) override { return false; }
        } prompter;
        OfficePrintHandler handler(office, prompter, ProgramDir(dir.path()));
        handler.print(request);
        benchmark::DoNotOptimize(office.callCount());
    }
}
BENCHMARK(wordFormPress);

} // namespace

BENCHMARK_MAIN();
