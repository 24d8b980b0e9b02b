/*
 * Checks a press of a print button from the inputs to the last office call, with
 * OfficePrintHandler run against a recording office. A Scene joins that office, the prompter and
 * the form; a test writes the program files, changes files or inputs, calls print() and then reads
 * the log, the messages or the cells. The sequence tests compare the whole log with one put
 * together by expectedLog(). The refusal tests spoil the files or choices before the press and
 * expect a single message and an empty log.
 */
#include "fakeform.h"
#include "printing/printoperations.h"
#include "printing/wordcellmap.h"
#include "printing_fake/recordingoffice.h"
#include "qtprinters.h"
#include "scriptedprompter.h"
#include "taxform/requisites.h"
#include "tempprogramdir.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

using Text = PaymentText;
using Shown = test::ScriptedPrompter::Shown;
using Icon = test::ScriptedPrompter::Icon;

const QString failure = fake::RecordingOffice::defaultFailure();

// A program directory with one record in each directory file and both templates.
void writeProgramFiles(const test::TempProgramDir& dir) {
    // The key is what the print compares with the chosen item: key 1 here answers "1) Сбербанк" in
    // FakeForm's default list. The fields must also agree with the values written out in
    // wordWriteCalls() and frontWriteCalls.
    dir.writeLines(u"bank.pd4"_s, {u"1;Сбербанк;044525225;30101810400000000225"_s});
    dir.writeLines(u"polplat.pd4"_s, {u"1;УФК;45286555000;7707329152;40101810800000010041"_s});
    dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог на имущество;18210601010031000110"_s});
    dir.write(u"pd4n.pd4"_s, QByteArrayLiteral("word template"));
    dir.write(u"pd4.pd4"_s, QByteArrayLiteral("sheet template"));
}

// Every file of the directory with its bytes.
std::map<QString, QByteArray> snapshot(const test::TempProgramDir& dir) {
    // Kept as a map so that == compares names and bytes together: a changed, added or deleted file
    // makes two snapshots differ.
    std::map<QString, QByteArray> files;
    const QDir folder(dir.dir().path());
    // Hidden files are listed too, so one left behind by the print would be noticed.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        files[name] = dir.read(name);
    return files;
}

// One press of a print button: the office, the prompter and the window's inputs.
struct Scene {
    explicit Scene(ProgramDir programDir)
        : dir(std::move(programDir)) {
        // The form points into this same Scene, so a Scene must not be copied or moved: the copy's
        // form would still count the calls of the old office.
        form.office = &office;
        form.setText(Text::PayerName, u"Иванов Иван"_s);
        form.setText(Text::PayerAddress, u"ул. Лесная, 1"_s);
        form.setText(Text::PayerInn, u"772345678901"_s);
        form.setText(Text::PayerAccount, u"12345678901234567890"_s);
        form.setText(Text::PaymentTerm, u"01.12.2024"_s);
        form.setText(Text::TaxAmount, u"250,5"_s);
        form.setText(Text::Penalty, u"0"_s);
        // An empty text is still written: backWriteCalls expects a lone apostrophe in e10 and e23.
        form.setText(Text::Fine, u""_s);
        form.setText(Text::Total, u"250,50"_s);
    }

    void print(PrintButton button) {
        OfficePrintHandler handler(office, prompter, dir,
                                   QLocale(QLocale::Russian, QLocale::Russia));
        handler.print(form.request(button));
    }

    ProgramDir dir;
    fake::RecordingOffice office;
    test::ScriptedPrompter prompter;
    test::FakeForm form;
};

// The writes of the standard document, from the values the files and texts hold.
QStringList wordWriteCalls(const test::FakeForm& form) {
    PrintValues values;
    values.recipient = {u"1"_s, u"УФК"_s, u"45286555000"_s, u"7707329152"_s,
                        u"40101810800000010041"_s};
    values.bank = {u"1"_s, u"Сбербанк"_s, u"044525225"_s, u"30101810400000000225"_s};
    values.paymentType = {u"1"_s, u"Налог на имущество"_s, u"18210601010031000110"_s};
    values.texts = form.texts;
    QStringList calls;
    // The cells are taken from WordCellMap itself, so this list proves that the writes arrive
    // complete and in order, not that a cell is the right one; the tests that read wordCell()
    // check some positions. The text is the last argument put in, so a "%" sign in it is not taken
    // for a placeholder.
    for (const WordCellWrite& w : WordCellMap::writes(values))
        calls.append(
            u"setCellText(%1, %2, %3, %4)"_s.arg(w.table).arg(w.row).arg(w.column).arg(w.text));
    return calls;
}

// Each value goes to two copies on the sheet, 13 rows apart: l2 and l15, i4 and i17. The
// apostrophe in front marks an entry as text in a spreadsheet, so codes keep their leading zeros
// and 20-digit accounts all their digits. A name over the limit is added word by word, each time
// by reading the cell and writing it back longer: g10 becomes " Налог", then " Налог на", and
// "имущество" goes on to c11.
const QStringList frontWriteCalls{
    u"setRange(l2, 'УФК)"_s,
    u"setRange(l15, 'УФК)"_s,
    u"setRange(i4, '45286555000)"_s,
    u"setRange(i17, '45286555000)"_s,
    u"setRange(e5, '7707329152)"_s,
    u"setRange(e18, '7707329152)"_s,
    u"setRange(k6, '40101810800000010041)"_s,
    u"setRange(k19, '40101810800000010041)"_s,
    u"setRange(f7, 'Сбербанк)"_s,
    u"setRange(f20, 'Сбербанк)"_s,
    u"setRange(d9, '044525225)"_s,
    u"setRange(d22, '044525225)"_s,
    u"setRange(l9, '30101810400000000225)"_s,
    u"setRange(l22, '30101810400000000225)"_s,
    // "Налог на имущество" is longer than 12: its words are appended.
    u"range(g10)"_s,
    u"setRange(g10, ' Налог)"_s,
    u"range(g23)"_s,
    u"setRange(g23, ' Налог)"_s,
    u"range(g10)"_s,
    u"setRange(g10, ' Налог на)"_s,
    u"range(g23)"_s,
    u"setRange(g23, ' Налог на)"_s,
    u"range(c11)"_s,
    u"setRange(c11, ' имущество)"_s,
    u"range(c24)"_s,
    u"setRange(c24, ' имущество)"_s,
    u"setRange(j12, '18210601010031000110)"_s,
    u"setRange(j25, '18210601010031000110)"_s,
};

// The same 13 rows lie between the copies. No range() reads occur, as each of the Scene's texts
// fits its cell. The limit differs from cell to cell: the address has 13 characters and is written
// whole, while the kind of payment is split at more than 12.
const QStringList backWriteCalls{
    u"setRange(e1, 'Иванов Иван)"_s,
    u"setRange(e14, 'Иванов Иван)"_s,
    u"setRange(d3, 'ул. Лесная, 1)"_s,
    u"setRange(d16, 'ул. Лесная, 1)"_s,
    u"setRange(d5, '772345678901)"_s,
    u"setRange(d18, '772345678901)"_s,
    u"setRange(g6, '12345678901234567890)"_s,
    u"setRange(g19, '12345678901234567890)"_s,
    u"setRange(c7, '01.12.2024)"_s,
    u"setRange(c20, '01.12.2024)"_s,
    u"setRange(f8, '250,5)"_s,
    u"setRange(f21, '250,5)"_s,
    u"setRange(e9, '0)"_s,
    u"setRange(e22, '0)"_s,
    u"setRange(e10, ')"_s,
    u"setRange(e23, ')"_s,
    u"setRange(e11, '250,50)"_s,
    u"setRange(e24, '250,50)"_s,
};

// The whole log of a print that succeeds, its preview read at the start and the end.
QStringList expectedLog(PrintButton button, const ProgramDir& dir, const test::FakeForm& form,
                        bool previewFirst, bool previewLast) {
    const bool word = button == PrintButton::WordForm;
    QStringList log;
    if (word) {
        log << u"createWordProcessor()"_s << u"openDocument(%1)"_s.arg(dir.filePath(u"pd4n.pd4"));
    } else {
        log << u"createSpreadsheet()"_s << u"openWorkbook(%1)"_s.arg(dir.filePath(u"pd4.pd4"));
    }
    log << (previewFirst ? u"setVisible(true)"_s : u"setVisible(false)"_s);
    if (button == PrintButton::FrontSide)
        log << u"activateWorksheet(lic)"_s << frontWriteCalls;
    else if (button == PrintButton::BackSide)
        log << u"activateWorksheet(obor)"_s << backWriteCalls;
    else
        log << wordWriteCalls(form);
    // The document's QR code is offered to both marks; the fake template has none.
    if (button != PrintButton::BackSide)
        log << u"insertPicture(QrUpper, 36x36 mm)"_s << u"insertPicture(QrLower, 36x36 mm)"_s;
    // The second reading decides how the print ends. A preview is let go without printOut, close
    // or quit, so the application stays with the user.
    if (previewLast) {
        // The window was opened hidden, so it has to be shown before the release, after which no
        // call is made.
        if (!previewFirst)
            log << u"setVisible(true)"_s;
        log << u"release()"_s;
    } else {
        // The order matters: print, close the file, quit, and let go last, because the calls
        // before the release still need the application.
        log << u"printOut()"_s << (word ? u"closeDocument()"_s : u"closeWorkbook()"_s)
            << u"quit()"_s << u"release()"_s;
    }
    return log;
}

struct SequenceCase {
    const char* name;
    PrintButton button;
    QList<bool> preview; // the switch at the first and the second reading
};

// Found by GoogleTest through the argument's namespace; failure reports then show the case's name.
void PrintTo(const SequenceCase& c, std::ostream* out) {
    *out << c.name;
}

class PrintSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(PrintSequence, callsInOrder_andTheApplicationsEnd) {
    const SequenceCase& c = GetParam();
    test::TempProgramDir dir;
    writeProgramFiles(dir);
    // Taken before the press and compared at the end: a print must leave the program folder as it
    // was, templates included.
    const auto before = snapshot(dir);
    Scene scene(dir.dir());
    scene.form.preview = c.preview;

    scene.print(c.button);

    const bool previewFirst = c.preview.first();
    const bool previewLast = c.preview.last();
    EXPECT_EQ(scene.office.log(),
              expectedLog(c.button, scene.dir, scene.form, previewFirst, previewLast));
    EXPECT_TRUE(scene.prompter.shown().isEmpty());

    ASSERT_EQ(scene.office.applications().size(), 1);
    const fake::RecordingOffice::Application& app = scene.office.applications().first();
    EXPECT_TRUE(app.released);
    EXPECT_EQ(app.callsAfterRelease, 0);
    if (previewLast) {
        // Left for the user: running, shown, with the filled template open.
        EXPECT_TRUE(app.running());
        EXPECT_TRUE(app.visible);
        EXPECT_TRUE(app.fileOpen);
        EXPECT_FALSE(app.printed);
    } else {
        EXPECT_FALSE(app.running());
        EXPECT_FALSE(app.fileOpen);
        EXPECT_TRUE(app.printed);
        EXPECT_EQ(app.everShown, previewFirst);
    }

    // The request carries the switch as it was at the press; it is read once more,
    // after the last write.
    const int afterWrites = int(scene.office.log().size()) - (previewLast ? 1 : 4) -
                            (previewLast && !previewFirst ? 1 : 0);
    // The position is found by taking the closing calls off the log: four after a print, one after
    // a preview, two when the window is shown late. For the back side printed at once, 4 opening
    // calls, 18 writes and 4 closing calls make 26 entries, so the switch is read at 22. A list of
    // one entry also means exactly one reading.
    EXPECT_EQ(scene.form.reads(), QStringList{u"previewNow@%1"_s.arg(afterWrites)});
    EXPECT_EQ(snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    AllButtons, PrintSequence,
    testing::Values(
        SequenceCase{"wordForm_print", PrintButton::WordForm, {false}},
        SequenceCase{"wordForm_preview", PrintButton::WordForm, {true}},
        SequenceCase{"frontSide_print", PrintButton::FrontSide, {false}},
        SequenceCase{"frontSide_preview", PrintButton::FrontSide, {true}},
        SequenceCase{"backSide_print", PrintButton::BackSide, {false}},
        SequenceCase{"backSide_preview", PrintButton::BackSide, {true}},
        // The switch read at the end decides; a hidden window is shown
        // before the application is left to the user.
        SequenceCase{"wordForm_previewTickedDuringThePrint", PrintButton::WordForm, {false, true}},
        SequenceCase{
            "frontSide_previewClearedDuringThePrint", PrintButton::FrontSide, {true, false}}),
    [](const testing::TestParamInfo<SequenceCase>& param) {
        // The name becomes part of the test's name, so it must be unique and hold letters, digits
        // and underscores only.
        return std::string(param.param.name);
    });

TEST(PrintOperations, backSide_worksWithoutDirectoryFilesAndWithNothingChosen) {
    test::TempProgramDir dir;
    // Only the template exists: the back side holds the payer's texts alone, so neither the
    // directory files nor the choices may be asked for.
    dir.write(u"pd4.pd4"_s, QByteArrayLiteral("sheet template"));
    Scene scene(dir.dir());
    scene.form.recipient = -1;
    scene.form.bank = -1;
    scene.form.paymentType = -1;

    scene.print(PrintButton::BackSide);

    EXPECT_TRUE(scene.prompter.shown().isEmpty());
    EXPECT_EQ(scene.office.log(),
              expectedLog(PrintButton::BackSide, scene.dir, scene.form, false, false));
}

TEST(PrintOperations, sheetCells_holdWhatThePrintWrote) {
    test::TempProgramDir dir;
    writeProgramFiles(dir);
    Scene scene(dir.dir());
    // The template's own words in the cell have to survive, since the print appends to what it
    // reads there.
    scene.office.setTemplateSheetCell(u"lic"_s, u"c11"_s, u"вид:"_s);
    scene.form.preview = {true};

    scene.print(PrintButton::FrontSide);

    ASSERT_EQ(scene.office.applications().size(), 1);
    const fake::RecordingOffice::Application& app = scene.office.applications().first();
    // The leading blank comes from the appending: each word is written with a blank before it,
    // also the first in an empty cell.
    EXPECT_EQ(app.sheetCell(u"lic"_s, u"g10"_s), u" Налог на"_s);
    EXPECT_EQ(app.sheetCell(u"lic"_s, u"c11"_s), u"вид: имущество"_s);
    EXPECT_EQ(app.sheetCell(u"lic"_s, u"d22"_s), u"044525225"_s);
    EXPECT_EQ(app.sheetEntry(u"lic"_s, u"d22"_s), u"'044525225"_s);
}

// The address box's line breaks reach the office as the request holds them, CR LF (the
// tax form makes a lone LF CR LF): the break counts two characters when the words are
// spread.
TEST(PrintOperations, multiLineAddress_reachesTheOfficeWithCrLf) {
    test::TempProgramDir dir;
    writeProgramFiles(dir);
    // The text breaks into words at blanks only: "Лесная\r\nд.1" stays one word of 6 + 2 + 3 = 11
    // characters, 12 with the blank put before it.
    const QString typed = u"Лесная\r\nд.1 кв.12"_s;
    Scene back(dir.dir());
    back.form.setText(Text::PayerAddress, typed);
    back.form.preview = {true};
    back.print(PrintButton::BackSide);
    ASSERT_EQ(back.office.applications().size(), 1);
    const fake::RecordingOffice::Application& sheet = back.office.applications().first();
    EXPECT_EQ(sheet.sheetCell(u"obor"_s, u"d3"_s), u" Лесная\r\nд.1"_s);
    // The next word no longer fits in d3 and goes on to b4.
    EXPECT_EQ(sheet.sheetCell(u"obor"_s, u"b4"_s), u" кв.12"_s);

    Scene word(dir.dir());
    word.form.setText(Text::PayerAddress, typed);
    word.form.preview = {true};
    word.print(PrintButton::WordForm);
    ASSERT_EQ(word.office.applications().size(), 1);
    const fake::RecordingOffice::Application& document = word.office.applications().first();
    // The word form does not spread the address: the whole text, break included, goes to one cell
    // in each of the two copies, rows 14 and 37.
    EXPECT_EQ(document.wordCell(1, 14, 4), u"Лесная\r\nд.1 кв.12"_s);
    EXPECT_EQ(document.wordCell(1, 37, 4), u"Лесная\r\nд.1 кв.12"_s);
}

// --- Refusals before anything starts ---------------------------------------------

struct RefusalCase {
    const char* name;
    PrintButton button;
    // Gets the files and the form after both are set up for a print that would succeed, so what it
    // changes is the cause of the refusal.
    std::function<void(const test::TempProgramDir&, test::FakeForm&)> arrange;
    QStringList problems;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class PrintRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(PrintRefusal, toldInOneMessage_andNothingStarted) {
    const RefusalCase& c = GetParam();
    test::TempProgramDir dir;
    writeProgramFiles(dir);
    Scene scene(dir.dir());
    c.arrange(dir, scene.form);

    scene.print(c.button);

    EXPECT_TRUE(scene.office.log().isEmpty());
    const QList<Shown> expected{
        {Icon::Error, u"Ошибка!"_s, u"Документ не напечатан.\n\n"_s + c.problems.join(u'\n')}};
    EXPECT_EQ(scene.prompter.shown(), expected);
}

void removeFile(const test::TempProgramDir& dir, const QString& name) {
    // ASSERT needs a function that returns void, and it leaves this helper only; the calling test
    // goes on with a recorded failure.
    ASSERT_TRUE(QFile::remove(dir.path(name)));
}

const QString changedFile =
    u"файл изменился после открытия окна. Закройте окно и откройте его снова."_s;

// Positions count from 0 in the form and from 1 in the messages: recipient = 1 is reported as row
// 2. A row the file does not have, a row with another key and a row with too few fields each get
// their own wording.
INSTANTIATE_TEST_SUITE_P(
    Checks, PrintRefusal,
    testing::Values(
        RefusalCase{"noRecipientChosen",
                    PrintButton::WordForm,
                    [](const test::TempProgramDir&, test::FakeForm& form) { form.recipient = -1; },
                    {u"Не выбран получатель платежа."_s}},
        RefusalCase{"noBankAndNoKindChosen",
                    PrintButton::FrontSide,
                    [](const test::TempProgramDir&, test::FakeForm& form) {
                        form.bank = -1;
                        form.paymentType = -1;
                    },
                    {u"Не выбран банк."_s, u"Не выбран вид платежа."_s}},
        RefusalCase{"positionOnTheEmptyLastRow",
                    PrintButton::WordForm,
                    [](const test::TempProgramDir&, test::FakeForm& form) { form.recipient = 1; },
                    {u"Выбранный получатель платежа (строка 2 списка) отсутствует в файле "
                     u"«polplat.pd4»: "_s +
                     changedFile}},
        RefusalCase{"positionInAnEmptyFile",
                    PrintButton::FrontSide,
                    [](const test::TempProgramDir& dir, test::FakeForm&) {
                        // A file of zero bytes has no rows, so even position 0 is past its end.
                        dir.write(u"vidplat.pd4"_s, {});
                    },
                    {u"Выбранный вид платежа (строка 1 списка) отсутствует в файле "
                     u"«vidplat.pd4»: "_s +
                     changedFile}},
        RefusalCase{"missingDirectoryFile",
                    PrintButton::FrontSide,
                    [](const test::TempProgramDir& dir, test::FakeForm&) {
                        removeFile(dir, u"polplat.pd4"_s);
                    },
                    {u"Файл «polplat.pd4» не найден в папке программы."_s}},
        // Lines deleted or inserted since the window opened: the chosen row is another record.
        RefusalCase{"chosenBankReplacedByAnother",
                    PrintButton::WordForm,
                    [](const test::TempProgramDir& dir, test::FakeForm&) {
                        // Row 1 still exists, but its key is 2 while the chosen item has 1, so the
                        // position alone does not decide.
                        dir.writeLines(u"bank.pd4"_s, {u"2;ВТБ;044525187;30101810700000000187"_s});
                    },
                    {u"Выбранный банк «1) Сбербанк» (строка 1 списка) больше не совпадает с "
                     u"записью в файле «bank.pd4»: там теперь «2) ВТБ». Справочник «Банки» "
                     u"изменился после открытия окна; закройте окно и откройте его снова, "
                     u"чтобы увидеть текущий список."_s}},
        // The recipient renamed under its key prints; the kind of payment under the same
        // name but another key is another record.
        RefusalCase{"recipientRenamed_kindReplaced_frontSide",
                    PrintButton::FrontSide,
                    [](const test::TempProgramDir& dir, test::FakeForm&) {
                        // The key is still 1, so the new name raises no problem; the expected list
                        // holds the kind of payment only.
                        dir.writeLines(
                            u"polplat.pd4"_s,
                            {u"1;УФК по МО;45286555000;7707329152;40101810800000010041"_s});
                        // The name matches and the key does not, 7 against 1, which is enough for
                        // a refusal.
                        dir.writeLines(u"vidplat.pd4"_s, {u"7;Налог на имущество;1821060101"_s});
                    },
                    {u"Выбранный вид платежа «1) Налог на имущество» (строка 1 списка) больше не "
                     u"совпадает с записью в файле «vidplat.pd4»: там теперь «7) Налог на "
                     u"имущество». Справочник «Виды платежей» изменился после открытия окна; "
                     u"закройте окно и откройте его снова, чтобы увидеть текущий список."_s}},
        RefusalCase{"lineInsertedAboveTheChosenBank",
                    PrintButton::WordForm,
                    [](const test::TempProgramDir& dir, test::FakeForm& form) {
                        // The window shows "2) ВТБ" at position 1; in the file a line with key 3
                        // now stands there and the chosen record has moved to row 3. Name and
                        // codes are equal, so the key alone tells them apart.
                        form.bankItems = {u"1) Сбербанк"_s, u"2) ВТБ"_s};
                        form.bank = 1;
                        dir.writeLines(u"bank.pd4"_s,
                                       {u"1;Сбербанк;044525225;30101810400000000225"_s,
                                        u"3;ВТБ;044525187;30101810700000000187"_s,
                                        u"2;ВТБ;044525187;30101810700000000187"_s});
                    },
                    {u"Выбранный банк «2) ВТБ» (строка 2 списка) больше не совпадает с записью в "
                     u"файле «bank.pd4»: там теперь «3) ВТБ». Справочник «Банки» изменился после "
                     u"открытия окна; закройте окно и откройте его снова, чтобы увидеть текущий "
                     u"список."_s}},
        RefusalCase{"lineWithTooFewFields",
                    PrintButton::WordForm,
                    [](const test::TempProgramDir& dir, test::FakeForm&) {
                        dir.writeLines(u"bank.pd4"_s, {u"1;Сбербанк"_s});
                    },
                    {u"В строке 1 файла «bank.pd4» полей меньше, чем нужно: 2 вместо 4."_s}},
        RefusalCase{"emptyLineLeftByDeletions",
                    PrintButton::FrontSide,
                    [](const test::TempProgramDir& dir, test::FakeForm&) {
                        // One empty line, unlike a file without lines: row 1 exists here and
                        // counts 0 fields.
                        dir.writeLines(u"vidplat.pd4"_s, {QString()});
                    },
                    {u"В строке 1 файла «vidplat.pd4» полей меньше, чем нужно: 0 вместо 3."_s}},
        RefusalCase{"missingWordTemplate",
                    PrintButton::WordForm,
                    [](const test::TempProgramDir& dir, test::FakeForm&) {
                        removeFile(dir, u"pd4n.pd4"_s);
                    },
                    {u"Шаблон «pd4n.pd4» не найден в папке программы."_s}},
        RefusalCase{
            "missingSheetTemplate_backSide",
            PrintButton::BackSide,
            [](const test::TempProgramDir& dir, test::FakeForm&) { removeFile(dir, u"pd4.pd4"_s); },
            {u"Шаблон «pd4.pd4» не найден в папке программы."_s}},
        RefusalCase{"everyFaultAtOnce",
                    PrintButton::FrontSide,
                    [](const test::TempProgramDir& dir, test::FakeForm& form) {
                        // Four faults of different kinds, expected in the order recipient, bank,
                        // kind of payment, template; finding one does not end the checks. Position
                        // 5 is reported as row 6.
                        removeFile(dir, u"bank.pd4"_s);
                        removeFile(dir, u"pd4.pd4"_s);
                        form.recipient = -1;
                        form.paymentType = 5;
                    },
                    {u"Не выбран получатель платежа."_s,
                     u"Файл «bank.pd4» не найден в папке программы."_s,
                     u"Выбранный вид платежа (строка 6 списка) отсутствует в файле "
                     u"«vidplat.pd4»: "_s +
                         changedFile,
                     u"Шаблон «pd4.pd4» не найден в папке программы."_s}}),
    [](const testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

// A record changed under its key since the window filled its lists (renamed, new codes)
// prints as the file holds it now, on both buttons that take the requisites.
TEST(PrintOperations, recordChangedUnderItsKey_printsWhatTheFileHoldsNow) {
    // The back side is left out because it takes nothing from the directory files.
    for (const PrintButton button : {PrintButton::WordForm, PrintButton::FrontSide}) {
        SCOPED_TRACE(int(button));
        test::TempProgramDir dir;
        writeProgramFiles(dir);
        dir.writeLines(u"bank.pd4"_s, {u"1;ПАО Сбер;044525999;30101810400000000999"_s});
        dir.writeLines(u"polplat.pd4"_s, {u"1;ИФНС;45286555001;7707329153;40101810800000010042"_s});
        dir.writeLines(u"vidplat.pd4"_s, {u"1;Сбор;18210601010031000111"_s});
        Scene scene(dir.dir());
        scene.form.preview = {true};

        scene.print(button);

        EXPECT_TRUE(scene.prompter.shown().isEmpty());
        ASSERT_EQ(scene.office.applications().size(), 1);
        const fake::RecordingOffice::Application& app = scene.office.applications().first();
        if (button == PrintButton::WordForm) {
            EXPECT_EQ(app.wordCell(1, 2, 3), u"ИФНС"_s);
            EXPECT_EQ(app.wordCell(1, 29, 24), u"ПАО Сбер"_s);
            // From 044525999; the record the other tests use, 044525225, would give 5.
            EXPECT_EQ(app.wordCell(1, 8, 12), u"9"_s); // the BIK's last character
            EXPECT_EQ(app.wordCell(1, 33, 5), u"18210601010031000111"_s);
        } else {
            EXPECT_EQ(app.sheetCell(u"lic"_s, u"l15"_s), u"ИФНС"_s);
            EXPECT_EQ(app.sheetCell(u"lic"_s, u"f7"_s), u"ПАО Сбер"_s);
            EXPECT_EQ(app.sheetCell(u"lic"_s, u"d9"_s), u"044525999"_s);
            EXPECT_EQ(app.sheetCell(u"lic"_s, u"g10"_s), u"Сбор"_s);
        }
    }
}

TEST(PrintOperations, unreadableDirectoryFile_isRefusedWithTheReadersMessage) {
    test::TempProgramDir dir;
    writeProgramFiles(dir);
    removeFile(dir, u"bank.pd4"_s);
    // A folder in place of the file exists under the name but cannot be read as a file, whatever
    // rights the test runs with.
    ASSERT_TRUE(QDir(dir.dir().path()).mkdir(u"bank.pd4"_s));
    Scene scene(dir.dir());
    RequisiteTables tables;
    // Loads the same folder directly to get the reader's text, so the test does not repeat its
    // wording.
    loadRequisiteTables(dir.dir(), tables);

    scene.print(PrintButton::WordForm);

    EXPECT_TRUE(scene.office.log().isEmpty());
    ASSERT_EQ(scene.prompter.shown().size(), 1);
    ASSERT_FALSE(tables.problems.isEmpty());
    EXPECT_EQ(scene.prompter.shown().first().text,
              u"Документ не напечатан.\n\n"_s + tables.problems.first().message);
}

} // namespace
