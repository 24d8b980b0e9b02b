/*
 * Checks the fake office programs that other printing tests lean on: they log their calls, fail
 * where told to and keep cell contents. The first test runs one fixed spreadsheet session on a
 * freshly arranged office for each case, then compares both the returned results and the log. The
 * second looks, through the office, at what a spreadsheet and a word processor left behind, even
 * after the spreadsheet object is gone.
 */
#include "printing_fake/recordingoffice.h"
#include "qtprinters.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;
using Office = fake::RecordingOffice;

namespace {

// Runs a short spreadsheet session and gives what each call returned.
QStringList runSheet(Office& office) {
    QStringList results;
    auto note = [&](const QString& name, bool ok) {
        results.append(name + (ok ? u" ok"_s : u" failed"_s));
    };
    Result<std::unique_ptr<Spreadsheet>> created = office.createSpreadsheet();
    note(u"create"_s, created.ok());
    // Without a spreadsheet there is nothing left to call, so a failed creation gives a single
    // entry. Later failures are noted and the session goes on.
    if (!created)
        return results;
    Spreadsheet& sheet = *created.value();
    note(u"open"_s, sheet.openWorkbook(u"/p/pd4.pd4"_s).ok());
    note(u"activate"_s, sheet.activateWorksheet(u"obor"_s).ok());
    note(u"set"_s, sheet.setRange(u"E1"_s, u"'0012"_s).ok());
    // Written as E1 and read as e1: letter case does not matter in an address. The leading
    // apostrophe is not part of what is read, so '0012 comes back as 0012.
    const Result<QString> read = sheet.range(u"e1"_s);
    note(u"read "_s + (read ? read.value() : read.error()), read.ok());
    note(u"set"_s, sheet.setRange(u"e1"_s, u"x"_s).ok());
    note(u"release"_s, sheet.release().ok());
    return results;
}

TEST(RecordingOffice, logsEveryCall_andFailsTheOneItWasToldTo) {
    struct Case {
        const char* name;
        std::function<void(Office&)> arrange;
        QStringList results;
        QStringList log;
    };
    // Call indexes start at 0 with createSpreadsheet, so failAt(3) hits the first setRange; the
    // cell stays empty and "read  ok" has nothing between its spaces. Occurrences by name start at
    // 1, so the 2 hits the second write. Activating a worksheet missing from setWorksheets fails
    // as well, but its log line carries no "-> failed".
    const Case cases[] = {
        {"noFailure",
         [](Office&) {},
         {u"create ok"_s, u"open ok"_s, u"activate ok"_s, u"set ok"_s, u"read 0012 ok"_s,
          u"set ok"_s, u"release ok"_s},
         {u"createSpreadsheet()"_s, u"openWorkbook(/p/pd4.pd4)"_s, u"activateWorksheet(obor)"_s,
          u"setRange(E1, '0012)"_s, u"range(e1)"_s, u"setRange(e1, x)"_s, u"release()"_s}},
        {"byIndex",
         [](Office& office) { office.failAt(3, u"занято"_s); },
         {u"create ok"_s, u"open ok"_s, u"activate ok"_s, u"set failed"_s, u"read  ok"_s,
          u"set ok"_s, u"release ok"_s},
         {u"createSpreadsheet()"_s, u"openWorkbook(/p/pd4.pd4)"_s, u"activateWorksheet(obor)"_s,
          u"setRange(E1, '0012) -> failed"_s, u"range(e1)"_s, u"setRange(e1, x)"_s,
          u"release()"_s}},
        {"byNameAndOccurrence",
         [](Office& office) { office.failAt(u"setRange"_s, 2); },
         {u"create ok"_s, u"open ok"_s, u"activate ok"_s, u"set ok"_s, u"read 0012 ok"_s,
          u"set failed"_s, u"release ok"_s},
         {u"createSpreadsheet()"_s, u"openWorkbook(/p/pd4.pd4)"_s, u"activateWorksheet(obor)"_s,
          u"setRange(E1, '0012)"_s, u"range(e1)"_s, u"setRange(e1, x) -> failed"_s,
          u"release()"_s}},
        {"create",
         [](Office& office) { office.failAt(u"createSpreadsheet"_s); },
         {u"create failed"_s},
         {u"createSpreadsheet() -> failed"_s}},
        {"unknownWorksheet",
         [](Office& office) { office.setWorksheets({u"lic"_s}); },
         {u"create ok"_s, u"open ok"_s, u"activate failed"_s, u"set ok"_s, u"read 0012 ok"_s,
          u"set ok"_s, u"release ok"_s},
         {u"createSpreadsheet()"_s, u"openWorkbook(/p/pd4.pd4)"_s, u"activateWorksheet(obor)"_s,
          u"setRange(E1, '0012)"_s, u"range(e1)"_s, u"setRange(e1, x)"_s, u"release()"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Office office;
        c.arrange(office);
        // The session must run before the log is compared, since it is what fills the log.
        EXPECT_EQ(runSheet(office), c.results);
        EXPECT_EQ(office.log(), c.log);
    }
}

TEST(RecordingOffice, keepsCellContentsPerApplication) {
    Office office;
    office.setTemplateSheetCell(u"lic"_s, u"C3"_s, u"шаблон"_s);
    // One number per table row: row 1 has 2 cells and row 2 has 5, so (1, 2, 5) exists while (1,
    // 1, 3) and (1, 3, 1) do not.
    office.setWordTableShape({2, 5});
    {
        Result<std::unique_ptr<Spreadsheet>> sheet = office.createSpreadsheet();
        ASSERT_TRUE(sheet.ok());
        ASSERT_TRUE(sheet.value()->openWorkbook(u"a"_s).ok());
        EXPECT_EQ(sheet.value()->range(u"c3"_s).value(), u"шаблон"_s); // "lic" is active first
        ASSERT_TRUE(sheet.value()->setRange(u"c3"_s, u"'новое"_s).ok());
        ASSERT_TRUE(sheet.value()->quit().ok());
        // Deleted without a release.
    }
    Result<std::unique_ptr<WordProcessor>> word = office.createWordProcessor();
    ASSERT_TRUE(word.ok());
    EXPECT_TRUE(word.value()->setCellText(1, 2, 5, u"да"_s).ok());
    const Status outside = word.value()->setCellText(1, 1, 3, u"нет"_s);
    EXPECT_EQ(outside.error(), noSuchCellMessage(1, 1, 3));
    EXPECT_FALSE(word.value()->setCellText(1, 3, 1, u"нет"_s).ok());
    EXPECT_TRUE(word.value()->setVisible(true).ok());
    // Released but not quit, so this application still counts as running at the end. The printOut
    // that follows succeeds and is the one call counted after release.
    ASSERT_TRUE(word.value()->release().ok());
    EXPECT_TRUE(word.value()->printOut().ok());

    ASSERT_EQ(office.applications().size(), 2);
    // The records stand in order of creation and outlive the objects behind them.
    const Office::Application& sheetApp = office.applications()[0];
    EXPECT_EQ(sheetApp.sheetCell(u"lic"_s, u"C3"_s), u"новое"_s);
    EXPECT_EQ(sheetApp.sheetEntry(u"lic"_s, u"c3"_s), u"'новое"_s);
    EXPECT_TRUE(sheetApp.destroyedUnreleased);
    EXPECT_FALSE(sheetApp.running());
    const Office::Application& wordApp = office.applications()[1];
    EXPECT_EQ(wordApp.wordCell(1, 2, 5), u"да"_s);
    EXPECT_EQ(wordApp.wordCell(1, 1, 3), u""_s);
    EXPECT_TRUE(wordApp.everShown);
    EXPECT_EQ(wordApp.callsAfterRelease, 1);
    EXPECT_EQ(office.runningApplications(), 1);
}

} // namespace
