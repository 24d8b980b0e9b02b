// From a paste of a screenshot, or a drop of a two-page PDF, to the filled form, through
// the real tax form window: the code found, read, checked, looked up, shown and filled.
#include "codepictures.h"
#include "records/cp1251.h"
#include "taxform_ui/taxformwindow.h"
#include "tempprogramdir.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <benchmark/benchmark.h>

using namespace kvitor;

namespace {

// Answers "Заполнить" and counts every other message.
class FillingPrompter final : public Prompter {
public:
    // Errors, notes and questions all count as unexpected: one of them is enough for check() to
    // reject the run.
    void error(const QString&, const QString&) override { ++others; }
    void information(const QString&, const QString&) override { ++others; }
    bool question(const QString&, const QString&) override {
        ++others;
        return false;
    }
    // Accepting the summary lets the filling go on; the count must end up equal to the number of
    // runs.
    bool choose(const QString&, const QString&, const QString&, const QString&) override {
        ++summaries;
        return true;
    }
    int summaries = 0;
    int others = 0;
};

class NoPrinter final : public PrintHandler {
public:
    void print(const PrintRequest&) override {}
};

// The bank, recipient and payment kind details here are repeated in the files OpenWindow writes.
// If one side changes alone, the code no longer matches the directories and the window may ask
// more than the summary.
const QByteArray payload = cp1251::encode(QStringLiteral(
    "ST00011|Name=Казначейство России (ФНС России)|PersonalAcc=03100643000000018500|"
    "BankName=ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ|BIC=017003983|CorrespAcc=40102810445370000059|"
    "PayeeINN=7727406020|CBC=18201061201010000510|OKTMO=70701000001|LastName=Петров|"
    "FirstName=Пётр|MiddleName=Петрович|PayerINN=770123456703|PaymTerm=01.12.2026|Sum=123450"));

// The window over directories that hold every requisite of the code, so that only the
// summary is asked.
struct OpenWindow {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // area, with the window it owns, goes before the prompter and printer that the window was
    // given.
    test::TempProgramDir dir;
    FillingPrompter prompter;
    NoPrinter printer;
    QMdiArea area;
    QMdiSubWindow* window = nullptr;

    OpenWindow() {
        dir.writeLines(QStringLiteral("bank.pd4"),
                       {QStringLiteral("1;ТУЛА;017003983;40102810445370000059")});
        dir.writeLines(QStringLiteral("polplat.pd4"),
                       {QStringLiteral("1;ФНС;70701000001;7727406020;03100643000000018500")});
        dir.writeLines(QStringLiteral("vidplat.pd4"),
                       {QStringLiteral("1;Налог;18201061201010000510")});
        area.resize(1024, 768);
        window = createTaxFormWindow(TaxFormVariant::Current, dir.dir(), prompter, printer);
        area.addSubWindow(window);
        area.show();
        window->showMaximized();
        // Handles the events left by showing the window, so that the first timed turn does not pay
        // for them.
        QApplication::processEvents();
    }
    QLineEdit* payer() const { return window->findChild<QLineEdit*>(QStringLiteral("Text1")); }
    // The expected text is LastName, FirstName and MiddleName of the payload, joined by spaces.
    bool filled() const { return payer()->text() == QStringLiteral("Петров Пётр Петрович"); }
    // Called once after the loop, so the counts cover all the runs but the text only the last one.
    // A mismatch marks the benchmark as failed instead of giving a time.
    void check(benchmark::State& state, int runs) const {
        if (prompter.others != 0 || prompter.summaries != runs || !filled())
            state.SkipWithError("the form was not filled");
    }
};

void BM_PasteScreenshot(benchmark::State& state) {
    OpenWindow open;
    // The picture is made and put on the clipboard once, outside the timing; each turn pastes the
    // same one.
    QApplication::clipboard()->setImage(test::screenshot(payload));
    auto* list = open.window->findChild<QListView*>(QStringLiteral("List1"));
    list->setFocus();
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied outside the timing, so a name found by check() was filled in by the last run and
        // is not left from an earlier one.
        open.payer()->clear();
        state.ResumeTiming();
        QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
        // Part of the timed work: it runs the events the paste has queued, repaints included.
        QApplication::processEvents();
        ++runs;
    }
    open.check(state, runs);
}
BENCHMARK(BM_PasteScreenshot)->Unit(benchmark::kMillisecond);

void BM_DropTwoPagePdf(benchmark::State& state) {
    OpenWindow open;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("notice.pdf"));
    test::writePdf(path, payload);
    // Outlives the events of each turn, which hold only a pointer to it.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    auto* frame = open.window->findChild<QGroupBox*>(QStringLiteral("Frame1"));
    const QPoint at = frame->rect().center();
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        open.payer()->clear();
        state.ResumeTiming();
        // The enter event goes first, as in a real drag, where a widget that does not accept it
        // gets no drop. Both are sent straight to the frame, at its centre in its own coordinates.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &drop);
        QApplication::processEvents();
        ++runs;
    }
    open.check(state, runs);
}
BENCHMARK(BM_DropTwoPagePdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets and the clipboard need the application object, so it is created before the
    // benchmarks run, and after the platform is chosen, which is read at its creation.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
