// The built-in engine against the floor (unzip and re-zip the template unchanged), against
// the least a filled copy costs (the template's parts copied as stored, word/document.xml
// compressed anew, with libzip and zlib and with the engine's own package code), and
// against python-docx / openpyxl doing the same writes, all in one run:
//     kvitor_ooxml_bench [--peer-iterations=N] [benchmark options]
// With --benchmark_repetitions=N the ratios use the medians.
// Templates are taken beside the executable, or from KVITOR_SOURCE_DIR/templates.
#include "ooxml/ooxmlengine.h"
#include "ooxml/package.h"
#include "printing/qrplacement.h"
#include "qr/qrsymbol.h"
#include "sampleform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Folder of the two templates. main sets it before the benchmarks run, because they take no path
// of their own.
QString g_templates;
// Path of the temporary folder owned by main; it is valid only while that QTemporaryDir lives.
QString g_work;

// Reports success for print and show without doing anything, so the fills are timed without a
// printer or a viewer.
class NullOutput final : public kvitor::DocumentOutput {
public:
    kvitor::Status print(const QString&) override { return {}; }
    kvitor::Status show(const QString&) override { return {}; }
    kvitor::Result<QString> convert(const QString&, const QString&, const QString&) override {
        return kvitor::Error{u"-"_s};
    }
};

// The references compress at the level the engine compresses the parts it changed.
constexpr zip_uint32_t referenceLevel = 6;

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The floor: the template read, every part inflated, and all of them deflated again into a
// new file, with no change.
void BM_Floor(benchmark::State& state, const char* name) {
    const QString path = QDir(g_templates).filePath(QString::fromLatin1(name));
    const QByteArray out =
        QFile::encodeName(QDir(g_work).filePath(u"floor-"_s + QString::fromLatin1(name)));
    for (auto _ : state) {
        // Read inside the loop, so that reading the template counts in the floor as it does in the
        // other references.
        const QByteArray bytes = readFile(path);
        zip_error_t error;
        zip_error_init(&error);
        // The 0 leaves ownership of the memory here: libzip reads straight from bytes, which must
        // therefore outlive the archive opened on it.
        zip_source_t* source = zip_source_buffer_create(
            bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
        zip_t* in = zip_open_from_source(source, ZIP_RDONLY, &error);
        // Holds the inflated parts until zip_close below. The sources made from them only point at
        // this memory, so the vector must not change or go away before then.
        std::vector<std::pair<std::string, QByteArray>> parts;
        const zip_int64_t count = zip_get_num_entries(in, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            zip_stat_index(in, static_cast<zip_uint64_t>(i), 0, &stat);
            // stat.size is the uncompressed size, so one zip_fread can take the whole part.
            QByteArray content(static_cast<qsizetype>(stat.size), '\0');
            zip_file_t* file = zip_fopen_index(in, static_cast<zip_uint64_t>(i), 0);
            zip_fread(file, content.data(), stat.size);
            zip_fclose(file);
            parts.emplace_back(stat.name, std::move(content));
        }
        // Closes the input without writing anything. The parts are already copied out, so nothing
        // below needs it.
        zip_discard(in);
        int code = 0;
        // ZIP_TRUNCATE drops the file left by the previous iteration; otherwise its entries would
        // still be in the archive.
        zip_t* archive = zip_open(out.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        for (const auto& [partName, content] : parts) {
            zip_source_t* part = zip_source_buffer(archive, content.constData(),
                                                   static_cast<zip_uint64_t>(content.size()), 0);
            // The index of the new entry, by which the next call sets its compression.
            const zip_int64_t added =
                zip_file_add(archive, partName.c_str(), part, ZIP_FL_ENC_UTF_8);
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE,
                                     referenceLevel);
        }
        // libzip defers its work to this call: the parts are compressed and the file is written
        // here, so most of the output's cost falls on this line.
        if (zip_close(archive) != 0)
            state.SkipWithError("zip_close failed");
        zip_error_fini(&error);
    }
}

// The least that writing a filled word copy costs: the template read, every part copied as
// stored but the main text, which is inflated and compressed anew.
void BM_CopyRecompressingMain(benchmark::State& state) {
    const QString path = QDir(g_templates).filePath(u"pd4n.pd4"_s);
    const QByteArray out = QFile::encodeName(QDir(g_work).filePath(u"copy-pd4n.pd4"_s));
    for (auto _ : state) {
        const QByteArray bytes = readFile(path);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(
            bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
        zip_t* in = zip_open_from_source(source, ZIP_RDONLY, &error);
        // Removed first, as the engine does: renaming over a file would wait for the disk.
        QFile::remove(QFile::decodeName(out));
        int code = 0;
        zip_t* archive = zip_open(out.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        // Declared outside the loop over the parts because its source points at this memory until
        // zip_close.
        QByteArray main;
        const zip_int64_t count = zip_get_num_entries(in, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            zip_stat_t stat;
            zip_stat_index(in, index, 0, &stat);
            if (std::strcmp(stat.name, "word/document.xml") == 0) {
                main.resize(static_cast<qsizetype>(stat.size));
                zip_file_t* file = zip_fopen_index(in, index, 0);
                zip_fread(file, main.data(), stat.size);
                zip_fclose(file);
                zip_source_t* part = zip_source_buffer(archive, main.constData(),
                                                       static_cast<zip_uint64_t>(main.size()), 0);
                const zip_int64_t added = zip_file_add(archive, stat.name, part, ZIP_FL_ENC_UTF_8);
                zip_set_file_compression(archive, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE,
                                         referenceLevel);
            } else {
                // Start 0 and length -1 take the whole entry. Without a flag asking for
                // recompression, libzip copies the compressed bytes as they are.
                zip_file_add(archive, stat.name, zip_source_zip(archive, in, index, 0, 0, -1),
                             ZIP_FL_ENC_UTF_8);
            }
        }
        if (zip_close(archive) != 0)
            state.SkipWithError("zip_close failed");
        // Closed only after archive: the copied entries are read from in during zip_close, so
        // discarding it earlier would take their data away.
        zip_discard(in);
        zip_error_fini(&error);
    }
}

// The same copy made by the engine's own package code, which compresses with libdeflate:
// the template read, the main text set to its own bytes, so that it is compressed anew,
// and written. Against it, the fill's cost beyond compressing shows.
void BM_PackageRecompressingMain(benchmark::State& state) {
    const QString path = QDir(g_templates).filePath(u"pd4n.pd4"_s);
    const QString out = QDir(g_work).filePath(u"package-pd4n.pd4"_s);
    for (auto _ : state) {
        kvitor::Reasoned<kvitor::ooxml::Package> package =
            kvitor::ooxml::Package::fromBytes(readFile(path));
        if (!package.ok() || !package->part("word/document.xml")) {
            // SkipWithError only marks the run and does not return, so the break is what keeps the
            // code below from using a part that is not there.
            state.SkipWithError("template not read");
            break;
        }
        // A separate value, so that setPart is not handed a reference into the package it is
        // changing.
        const QByteArray main = *package->part("word/document.xml");
        package.value().setPart("word/document.xml", main);
        if (!package->writeTo(out).ok())
            state.SkipWithError("copy not written");
    }
}

// A QR picture of a payload of the usual length.
kvitor::Picture samplePicture() {
    // The last digit of the ST00012 header declares UTF-8, so the text has to be encoded with
    // toUtf8 to match it.
    const QByteArray payload =
        u"ST00012|Name=УФК по г. Москве (ИФНС России № 7 по г. Москве)|PersonalAcc="
        u"40101810800000010041|BankName=Отделение 1 Москва|BIC=044583001|CorrespAcc="
        u"30101810400000000225|PayeeINN=7707329152|KPP=770701001|CBC=18210601020031000110|"
        u"OKTMO=45286555000|Purpose=Налог на имущество физических лиц|LastName=Иванов|"
        u"FirstName=Иван|MiddleName=Иванович|PayerAddress=г. Москва, ул. Полевая, д. 5, кв. 12|"
        u"PayerINN=770712345678|Sum=126250"_s.toUtf8();
    return kvitor::qr::qrPicture(payload).value();
}

// The print of the word template: its 226 writes and the QR picture at both marks.
void BM_FillDocumentWithQr(benchmark::State& state) {
    NullOutput output;
    kvitor::OoxmlEngine engine(output, g_work);
    const QString path = QDir(g_templates).filePath(u"pd4n.pd4"_s);
    const auto writes = kvitor::sample::wordWrites();
    // Made once before the loop, so building the QR symbol is not part of the measured time; only
    // placing it is.
    const kvitor::Picture picture = samplePicture();
    for (auto _ : state) {
        std::unique_ptr<kvitor::WordProcessor> app =
            std::move(engine.createWordProcessor()).value();
        // ok carries the first failure forward: each later step is joined with &&, so the
        // remaining writes are skipped and the iteration ends in SkipWithError.
        bool ok = app->openDocument(path).ok() && app->setVisible(false).ok();
        for (const auto& write : writes)
            ok = ok && app->setCellText(1, write.row, write.column, write.text).ok();
        for (const QString& mark : kvitor::qrMarks()) {
            const kvitor::Result<kvitor::PictureOutcome> placed = app->insertPicture(mark, picture);
            // A call that succeeds with another outcome also counts as a failure; otherwise a
            // document left without its picture would pass as a quick fill.
            ok = ok && placed.ok() && placed.value() == kvitor::PictureOutcome::Inserted;
        }
        // The session is timed to its end, in this order: print, close the document, quit,
        // release. Each step runs only if the one before it succeeded.
        ok = ok && app->printOut().ok() && app->closeDocument().ok() && app->quit().ok() &&
             app->release().ok();
        if (!ok)
            state.SkipWithError("fill failed");
    }
}

// The same session as BM_FillDocumentWithQr without the pictures, so the difference between the
// two is the cost of placing them. This is the figure main compares with the peers, whose job file
// carries the writes but no picture.
void BM_FillDocument(benchmark::State& state) {
    NullOutput output;
    kvitor::OoxmlEngine engine(output, g_work);
    const QString path = QDir(g_templates).filePath(u"pd4n.pd4"_s);
    const auto writes = kvitor::sample::wordWrites();
    for (auto _ : state) {
        std::unique_ptr<kvitor::WordProcessor> app =
            std::move(engine.createWordProcessor()).value();
        bool ok = app->openDocument(path).ok() && app->setVisible(false).ok();
        for (const auto& write : writes)
            ok = ok && app->setCellText(1, write.row, write.column, write.text).ok();
        ok = ok && app->printOut().ok() && app->closeDocument().ok() && app->quit().ok() &&
             app->release().ok();
        if (!ok)
            state.SkipWithError("fill failed");
    }
}

// sheet both names the worksheet to activate and selects its operations, so the two always match.
// The operations are prepared before the loop and are not timed.
void BM_FillSheet(benchmark::State& state, const char* sheet) {
    NullOutput output;
    kvitor::OoxmlEngine engine(output, g_work);
    const QString path = QDir(g_templates).filePath(u"pd4.pd4"_s);
    const auto operations = kvitor::sample::sheetOperations(QString::fromLatin1(sheet));
    for (auto _ : state) {
        std::unique_ptr<kvitor::Spreadsheet> app = std::move(engine.createSpreadsheet()).value();
        bool ok = app->openWorkbook(path).ok() && app->setVisible(false).ok() &&
                  app->activateWorksheet(QString::fromLatin1(sheet)).ok();
        for (const auto& op : operations) {
            QString text = op.text;
            // An append costs a read as well as a write: the cell's current text, a space and the
            // new text are written back together.
            if (op.append) {
                kvitor::Result<QString> current = app->range(op.address);
                ok = ok && current.ok();
                // After a failed read the text is a mere placeholder: ok is already false, so
                // setRange below is not called with it.
                text = current.ok() ? current.value() + u' ' + op.text : QString();
            }
            ok = ok && app->setRange(op.address, text).ok();
        }
        ok = ok && app->printOut().ok() && app->closeWorkbook().ok() && app->quit().ok() &&
             app->release().ok();
        if (!ok)
            state.SkipWithError("fill failed");
    }
}

// The captured name becomes part of the benchmark's name, here "BM_Floor/docx". main looks the
// results up by these strings, so after a rename here alone the table would silently lose its row.
BENCHMARK_CAPTURE(BM_Floor, docx, "pd4n.pd4")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyRecompressingMain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackageRecompressingMain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillDocumentWithQr)->Unit(benchmark::kMicrosecond);
// One floor serves both sheets, since lic and obor are filled in the same template.
BENCHMARK_CAPTURE(BM_Floor, xlsx, "pd4.pd4")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FillSheet, lic, "lic")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FillSheet, obor, "obor")->Unit(benchmark::kMicrosecond);

// Remembers the time of one iteration of every benchmark, in seconds: the median of the
// repetitions when there are several, else the one run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the benchmark's name, such as "BM_FillSheet/lic". main reads it after the run; a
    // benchmark that was filtered out has no entry.
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // The adjusted time is per iteration in the benchmark's own unit, and the multiplier
            // is units per second: 1500 in microseconds gives 1500 / 1e6 = 0.0015 s.
            const double value =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // run_name leaves out the "_median" suffix of an aggregate, so the median and the
            // single runs it comes from share one key.
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = value;
            else if (run.run_type == Run::RT_Iteration && !medians.count(name))
                seconds[name] = value;
            // Puts the median in place of a single run's time, whichever of them was reported
            // first.
            if (medians.count(name))
                seconds[name] = medians[name];
        }
        // Keeps the usual console table, which this override would otherwise suppress.
        ConsoleReporter::ReportRuns(runs);
    }

private:
    // Kept apart from seconds, so that a time known to be a median is not overwritten by a single
    // run.
    std::map<std::string, double> medians;
};

// Each write becomes an array [row, column, text]. The values have no keys, so their order is part
// of the format handed to the Python script.
QJsonArray wordJson() {
    QJsonArray out;
    for (const auto& write : kvitor::sample::wordWrites())
        out.append(QJsonArray{write.row, write.column, write.text});
    return out;
}

// Each operation becomes [address, append, text]. append stays a flag and the text is not joined
// here, so the cell's current text is left for the script to read.
QJsonArray sheetJson(const QString& sheet) {
    QJsonArray out;
    for (const auto& op : kvitor::sample::sheetOperations(sheet))
        out.append(QJsonArray{op.address, op.append, op.text});
    return out;
}

// Runs the peers once over the same operations; their median seconds per fill.
std::map<std::string, double> runPeers(int iterations) {
    const QString jobFile = QDir(g_work).filePath(u"operations.json"_s);
    QJsonObject object{{u"word_template"_s, QDir(g_templates).filePath(u"pd4n.pd4"_s)},
                       {u"sheet_template"_s, QDir(g_templates).filePath(u"pd4.pd4"_s)},
                       {u"word"_s, wordJson()},
                       {u"lic"_s, sheetJson(u"lic"_s)},
                       {u"obor"_s, sheetJson(u"obor"_s)}};
    QFile file(jobFile);
    // A job file that cannot be written gives an empty map, and the table then shows zeros for the
    // peers instead of stopping.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0)
        return {};
    // Closed before the script starts, because buffered bytes would otherwise be missing from the
    // file it reads.
    file.close();
    QString script =
        QDir(QCoreApplication::applicationDirPath()).filePath(u"kvitor_ooxml_peers.py"_s);
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {script, jobFile, g_work, QString::number(iterations)});
    // Waits up to 600000 ms, which is ten minutes. The wait also fails when python3 could not be
    // started, so that case gives an empty map too.
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "peers failed: %s\n", python.readAllStandardError().constData());
        return {};
    }
    // Output that is not a JSON object turns into an empty one here, and so into an empty map.
    const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    std::map<std::string, double> out;
    for (auto it = result.begin(); it != result.end(); ++it)
        out[it.key().toStdString()] = it.value().toDouble();
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // Comes first because applicationDirPath(), used below and in runPeers, needs the application
    // object.
    QCoreApplication app(argc, argv);
    int peerIterations = 20;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // The prefix is 18 characters long, so "--peer-iterations=5" leaves "5" for atoi. Text
        // that is not a number gives 0, which turns the peers off below. The option is kept out of
        // args, so the benchmark library does not see it.
        if (std::strncmp(argv[i], "--peer-iterations=", 18) == 0)
            peerIterations = std::atoi(argv[i] + 18);
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    // Takes its own options out of args and lowers count. args[0] is still the program's name,
    // since the loop above starts at 0.
    benchmark::Initialize(&count, args.data());

    g_templates = QCoreApplication::applicationDirPath();
    // The word template alone decides: when it is beside the executable, the sheet template is
    // expected there too.
    if (!QFile::exists(QDir(g_templates).filePath(u"pd4n.pd4"_s)))
        g_templates = QDir(qEnvironmentVariable("KVITOR_SOURCE_DIR")).filePath(u"templates"_s);
    // Lives to the end of main, as both the benchmarks and the peers' job file use this folder
    // through g_work.
    QTemporaryDir work;
    g_work = work.path();

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::map<std::string, double> peers =
        peerIterations > 0 ? runPeers(peerIterations) : std::map<std::string, double>{};

    // Ties one line of the table to its figures: engine and floor are keys into reporter.seconds,
    // peer is a key into the map from runPeers.
    struct Row {
        const char* label;
        const char* engine;
        const char* floor;
        const char* peer;
    };
    const Row rows[] = {{"document (226 writes)", "BM_FillDocument", "BM_Floor/docx", "docx"},
                        {"sheet lic", "BM_FillSheet/lic", "BM_Floor/xlsx", "lic"},
                        {"sheet obor", "BM_FillSheet/obor", "BM_Floor/xlsx", "obor"}};
    std::printf("\n%-22s %12s %12s %12s %14s %14s\n", "fill", "engine ms", "floor ms", "peer ms",
                "peer/engine", "engine/floor");
    for (const Row& row : rows) {
        const auto engine = reporter.seconds.find(row.engine);
        const auto floor = reporter.seconds.find(row.floor);
        // A benchmark left out by a filter has no time, so its row is dropped and the others are
        // still printed.
        if (engine == reporter.seconds.end() || floor == reporter.seconds.end())
            continue;
        const auto peer = peers.find(row.peer);
        // Zero stands for no figure, either because the peers were turned off or because they
        // failed; the ratio is then printed as 0.0 and not divided.
        const double peerSeconds = peer != peers.end() ? peer->second : 0.0;
        // Seconds are shown as milliseconds. With engine 0.0015, floor 0.001 and peer 0.03 the row
        // reads 1.500, 1.000, 30.000, then 20.0 for peer/engine and 1.50 for engine/floor.
        std::printf("%-22s %12.3f %12.3f %12.3f %14.1f %14.2f\n", row.label, engine->second * 1e3,
                    floor->second * 1e3, peerSeconds * 1e3,
                    peerSeconds > 0 ? peerSeconds / engine->second : 0.0,
                    engine->second / floor->second);
    }
    // The targets are for the reader only: the ratios do not affect the exit status.
    std::printf("targets: peer/engine >= 3, engine/floor <= 2\n");
    const auto withQr = reporter.seconds.find("BM_FillDocumentWithQr");
    const auto copy = reporter.seconds.find("BM_CopyRecompressingMain");
    // The QR fill has no peer, so it stands outside the table and is set against the two
    // recompressing copies, each printed only if both of its times were recorded.
    if (withQr != reporter.seconds.end() && copy != reporter.seconds.end())
        std::printf("\ndocument with QR %.3f ms (target <= 2 ms), copy re-compressing the main "
                    "text %.3f ms: %.2fx\n",
                    withQr->second * 1e3, copy->second * 1e3, withQr->second / copy->second);
    const auto own = reporter.seconds.find("BM_PackageRecompressingMain");
    if (withQr != reporter.seconds.end() && own != reporter.seconds.end())
        std::printf("the same copy by the engine's package code (libdeflate) %.3f ms: the fill "
                    "is %.2fx of it\n",
                    own->second * 1e3, withQr->second / own->second);
    benchmark::Shutdown();
    return 0;
}
