/*
 * Runs whole prints against a recording office whose calls are made to fail, and checks what is
 * undone and what the user reads. One suite records a print without failures, then repeats it with
 * each logged call failing in turn and works out the expected log from the first one. The other
 * fixes the full message for chosen failures. A run needs the program files written first, any
 * failure arranged on the office next, and Press::print() last; a new Press starts with an empty
 * log.
 */
#include "fakeform.h"
#include "printing/printoperations.h"
#include "printing_fake/recordingoffice.h"
#include "qtprinters.h"
#include "scriptedprompter.h"
#include "taxform/requisites.h"
#include "tempprogramdir.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

using Text = PaymentText;
using Shown = test::ScriptedPrompter::Shown;
using Icon = test::ScriptedPrompter::Icon;
using App = fake::RecordingOffice::Application;

const QString failure = fake::RecordingOffice::defaultFailure();

void writeProgramFiles(const test::TempProgramDir& dir) {
    // The key 1 and the names match the items FakeForm shows by default, such as "1) Сбербанк".
    // With another key the print would be refused before the office is started, and no call could
    // fail.
    dir.writeLines(u"bank.pd4"_s, {u"1;Сбербанк;044525225;30101810400000000225"_s});
    dir.writeLines(u"polplat.pd4"_s, {u"1;УФК;45286555000;7707329152;40101810800000010041"_s});
    dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог на имущество;18210601010031000110"_s});
    dir.write(u"pd4n.pd4"_s, QByteArrayLiteral("word template"));
    dir.write(u"pd4.pd4"_s, QByteArrayLiteral("sheet template"));
}

struct Press {
    fake::RecordingOffice office;
    test::ScriptedPrompter prompter;
    test::FakeForm form;

    void print(const ProgramDir& dir, PrintButton button, const QList<bool>& preview) {
        // Has to be set before request(), which copies the pointer into the reader of the preview
        // switch.
        form.office = &office;
        // Must hold at least one answer: request() takes the first as the state at the press.
        form.preview = preview;
        form.setText(Text::PayerName, u"Фамилия Имя Отчество"_s);
        form.setText(Text::PayerAddress, u"ул. Полевая, д. 5,\r\nкв. 12"_s);
        form.setText(Text::PayerInn, u"7723456789"_s);
        form.setText(Text::TaxAmount, u"100"_s);
        OfficePrintHandler handler(office, prompter, dir);
        handler.print(form.request(button));
    }
};

// The name of a logged call: "setRange(l2, x) -> failed" gives "setRange".
QString nameOf(const QString& entry) {
    return entry.left(entry.indexOf(u'('));
}

// The calls that follow a failed one: the template closed without saving if it was
// opened and not yet closed, then Quit, then the release, each only if still due.
QStringList cleanupAfter(const QString& failed, bool word) {
    const QString close = word ? u"closeDocument()"_s : u"closeWorkbook()"_s;
    if (failed == u"release")
        return {};
    if (failed == u"quit")
        return {u"release()"_s};
    // A file that did not open needs no close, and a failed close is not tried again.
    if (failed == u"closeDocument" || failed == u"closeWorkbook" || failed == u"openDocument" ||
        failed == u"openWorkbook")
        return {u"quit()"_s, u"release()"_s};
    // Any other failure happens with the file open: after a failed "setRange" on a sheet come
    // closeWorkbook(), quit() and release(). A failed creation does not reach this function.
    return {close, u"quit()"_s, u"release()"_s};
}

struct FailureCase {
    const char* name;
    PrintButton button;
    QList<bool> preview;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailAtEachCall : public testing::TestWithParam<FailureCase> {};

// Makes each call of a whole print fail in turn, and checks that every application
// started is closed without saving and ended (only a preview it has handed over stays),
// that nothing is printed after a failure and that the user is told once.
TEST_P(FailAtEachCall, closesAndEndsTheApplication_andTellsTheUser) {
    const FailureCase& c = GetParam();
    const bool word = c.button == PrintButton::WordForm;
    // One folder serves all the runs, because the logged open call holds the template's full path
    // and the logs are compared as text.
    test::TempProgramDir dir;
    writeProgramFiles(dir);

    Press clean;
    clean.print(dir.dir(), c.button, c.preview);
    // A refused print would leave an empty log, and the loop below would then pass without
    // checking anything.
    ASSERT_TRUE(clean.prompter.shown().isEmpty());
    const QStringList baseline = clean.office.log();
    const qsizetype printAt = baseline.indexOf(u"printOut()"_s);

    for (int i = 0; i < baseline.size(); ++i) {
        SCOPED_TRACE(qPrintable(u"failing call %1: %2"_s.arg(i).arg(baseline[i])));
        Press press;
        // The failure is picked by its position in the log, counted from 0, so call i here is
        // baseline[i].
        press.office.failAt(i);
        press.print(dir.dir(), c.button, c.preview);

        const QString failed = nameOf(baseline[i]);
        // Up to the failure the calls equal the clean run; then come the failed entry and the
        // cleanup. For i = 1 on a sheet: createSpreadsheet(), openWorkbook(...) -> failed, quit(),
        // release().
        QStringList expected = baseline.mid(0, i);
        expected << baseline[i] + u" -> failed"_s;
        // Call 0 creates the application; when it fails there is nothing to clean up.
        if (i > 0)
            expected << cleanupAfter(failed, word);
        EXPECT_EQ(press.office.log(), expected);

        ASSERT_EQ(press.prompter.shown().size(), 1);
        const Shown& shown = press.prompter.shown().first();
        EXPECT_EQ(shown.icon, Icon::Error);
        EXPECT_EQ(shown.caption, u"Ошибка!"_s);
        EXPECT_TRUE(shown.text.contains(failure)) << qPrintable(shown.text);

        if (i == 0) {
            EXPECT_TRUE(press.office.applications().isEmpty());
            continue;
        }
        ASSERT_EQ(press.office.applications().size(), 1);
        const App& app = press.office.applications().first();
        EXPECT_EQ(app.callsAfterRelease, 0);
        // True for failures after printOut() only. A print ends with printOut, close, quit and
        // release, so a failure in the last three finds the paper printed, while a failing
        // printOut itself does not. For a preview printAt is -1 and nothing counts as printed.
        EXPECT_EQ(app.printed, printAt >= 0 && i > printAt);
        if (failed == u"quit") {
            // Nothing more can end it; the user is told it may still run.
            EXPECT_TRUE(shown.text.contains(u"может остаться запущенным"_s));
            EXPECT_FALSE(app.fileOpen);
        } else if (failed == u"release" && c.preview.last()) {
            // The preview was complete and shown; only letting go of it failed.
            EXPECT_TRUE(app.running());
            EXPECT_TRUE(app.visible);
        } else {
            // A failed release after a print also lands here: quit had already ended the
            // application.
            EXPECT_FALSE(app.running());
            // A close that failed leaves nothing more to try; the application quits.
            EXPECT_EQ(app.fileOpen, failed == u"closeDocument" || failed == u"closeWorkbook");
        }
    }
}

// {false, true} is clear at the press and ticked when read again, so that run makes the late
// setVisible(true) fail as well.
INSTANTIATE_TEST_SUITE_P(
    AllButtons, FailAtEachCall,
    testing::Values(
        FailureCase{"wordForm_print", PrintButton::WordForm, {false}},
        FailureCase{"wordForm_preview", PrintButton::WordForm, {true}},
        FailureCase{"wordForm_previewTickedDuringThePrint", PrintButton::WordForm, {false, true}},
        FailureCase{"frontSide_print", PrintButton::FrontSide, {false}},
        FailureCase{"frontSide_preview", PrintButton::FrontSide, {true}},
        FailureCase{"backSide_print", PrintButton::BackSide, {false}},
        FailureCase{"backSide_preview", PrintButton::BackSide, {true}}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// What the user reads for some failures, word for word.
struct MessageCase {
    const char* name;
    PrintButton button;
    bool preview;
    std::function<void(fake::RecordingOffice&)> arrange;
    QString message;
    int leftRunning = 0; // applications still running afterwards
};

void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.name;
}

class FailureMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(FailureMessage, saysWhatFailed) {
    const MessageCase& c = GetParam();
    test::TempProgramDir dir;
    writeProgramFiles(dir);
    Press press;
    c.arrange(press.office);
    press.print(dir.dir(), c.button, {c.preview});

    const QList<Shown> expected{{Icon::Error, u"Ошибка!"_s, c.message}};
    EXPECT_EQ(press.prompter.shown(), expected);
    EXPECT_EQ(press.office.runningApplications(), c.leftRunning);
}

// Ends a message when both the close and the quit after the failure succeeded.
const QString wordEnded = u"Документ закрыт без сохранения. Текстовый процессор завершён."_s;
const QString sheetEnded = u"Книга закрыта без сохранения. Табличный процессор завершён."_s;

// A message names the step that failed and then, on a new line, the office's own reason; what
// became of the application follows after an empty line. A failed creation, quit or release has no
// such ending. In the case with ten cells a row, the first table has 43 rows, and the write to row
// 4, column 11 is the one that misses.
INSTANTIATE_TEST_SUITE_P(
    Messages, FailureMessage,
    testing::Values(
        MessageCase{"word_noApplication", PrintButton::WordForm, false,
                    [](fake::RecordingOffice& office) {
                        office.failAt(u"createWordProcessor"_s, 1,
                                      u"Word.Application не зарегистрирован."_s);
                    },
                    u"Не удалось запустить текстовый процессор.\nWord.Application не "
                    u"зарегистрирован."_s},
        MessageCase{"word_templateNotOpened", PrintButton::WordForm, false,
                    [](fake::RecordingOffice& office) { office.failAt(u"openDocument"_s); },
                    u"Не удалось открыть шаблон «pd4n.pd4».\n"_s + failure +
                        u"\n\nТекстовый процессор завершён."_s},
        // A first table of ten cells a row: the recipient's INN runs past it.
        MessageCase{
            "word_cellTheTemplateLacks", PrintButton::WordForm, true,
            [](fake::RecordingOffice& office) { office.setWordTableShape(QList<int>(43, 10)); },
            u"Не удалось заполнить ячейку шаблона: таблица 1, строка 4, столбец 11.\n"_s +
                noSuchCellMessage(1, 4, 11) + u"\n\n"_s + wordEnded},
        MessageCase{"word_printOut", PrintButton::WordForm, false,
                    [](fake::RecordingOffice& office) { office.failAt(u"printOut"_s); },
                    u"Не удалось отправить документ на печать.\n"_s + failure + u"\n\n"_s +
                        wordEnded},
        MessageCase{"word_releaseOfThePreview", PrintButton::WordForm, true,
                    [](fake::RecordingOffice& office) { office.failAt(u"release"_s); },
                    u"Не удалось отпустить текстовый процессор.\n"_s + failure, 1},
        MessageCase{"sheet_noSuchWorksheet", PrintButton::FrontSide, false,
                    [](fake::RecordingOffice& office) { office.setWorksheets({u"obor"_s}); },
                    u"Не удалось открыть лист «lic» шаблона «pd4.pd4».\nВ книге нет листа "
                    u"«lic».\n\n"_s +
                        sheetEnded},
        MessageCase{"sheet_readingACell", PrintButton::FrontSide, false,
                    [](fake::RecordingOffice& office) { office.failAt(u"range"_s); },
                    u"Не удалось заполнить ячейку «g10» листа «lic».\n"_s + failure + u"\n\n"_s +
                        sheetEnded},
        MessageCase{"sheet_closeAfterPrinting", PrintButton::BackSide, false,
                    [](fake::RecordingOffice& office) { office.failAt(u"closeWorkbook"_s); },
                    u"Не удалось закрыть книгу после печати.\n"_s + failure +
                        u"\n\nТабличный процессор завершён."_s},
        MessageCase{"sheet_quit", PrintButton::BackSide, false,
                    [](fake::RecordingOffice& office) { office.failAt(u"quit"_s); },
                    u"Не удалось завершить табличный процессор; он может остаться "
                    u"запущенным.\n"_s +
                        failure,
                    1},
        MessageCase{"sheet_cleanupFailsToo", PrintButton::BackSide, true,
                    [](fake::RecordingOffice& office) {
                        // The payer's name is too long for one write, so it goes in word by word
                        // to e1 and its copy e14: writes 1 and 2 bring the first word, write 3
                        // returns to e1 with the second. That is the cell the message names.
                        office.failAt(u"setRange"_s, 3, u"Ячейка защищена."_s);
                        // Fails the cleanup as well: both reasons must appear, and the quit must
                        // still follow, which leaves nothing running.
                        office.failAt(u"closeWorkbook"_s, 1, u"Книга занята."_s);
                    },
                    u"Не удалось заполнить ячейку «e1» листа «obor».\nЯчейка защищена.\n\n"
                    u"Не удалось закрыть книгу.\nКнига занята.\n\nТабличный процессор "
                    u"завершён."_s}),
    [](const testing::TestParamInfo<MessageCase>& param) { return std::string(param.param.name); });

} // namespace
