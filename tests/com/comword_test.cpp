// The Word driver against a scripted stand-in for "Word.Application", and the path
// where Word is not installed, against the real registry.
#include "com/comword.h"
#include "fakedispatch.h"
#include "processes.h"
#include "testing.h"

namespace {

using namespace kvitor::com;
using namespace kvitor::testing;

// Runs WordApplication against a FakeWorld that logs each automation call as text, lets a test
// answer chosen lines through `respond`, and counts the unreleased objects in `alive`. The helper
// here raises a Word error by number: MAKE_HRESULT puts the number into the low 16 bits, so 5941,
// or 0x1735, becomes 0x800A1735, the code the messages quote. Tests take a driver from fromObject,
// which already logs a call of its own, run an operation and compare log, result and message. Two
// tests use the real registry instead, to tell installed applications from missing ones.
FakeReply wordError(int number, const wchar_t* description) {
    FakeReply reply;
    reply.hr = DISP_E_EXCEPTION;
    reply.scode = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, number);
    reply.description = description;
    return reply;
}

KV_TEST(word_printSequence_makesExactlyTheseCallsAndReleasesEverything) {
    FakeWorld world;
    {
        // The braces let `root` and the driver go before `alive` is read; each holds a reference
        // to the application object.
        Dispatch root = makeFakeObject(world, L"Word");
        ComResult<WordApplication> word = WordApplication::fromObject(root.get());
        REQUIRE(word.ok());
        CHECK(word.value().openDocument(L"C:\\Квитор\\pd4n.pd4").ok());
        CHECK(word.value().setVisible(false).ok());
        CHECK(word.value().setCellText(1, 2, 3, L"ООО «Ромашка»").ok());
        // Empty text is written like any other and not skipped, so whatever the template has in
        // that cell is cleared.
        CHECK(word.value().setCellText(1, 25, 3, L"").ok());
        // Printing is asked for with Background:=False, so Word returns when the document has been
        // handed over. Closing the document while it still printed in the background could lose
        // the job.
        CHECK(word.value().printOut().ok());
        CHECK(word.value().closeDocument().ok());
        CHECK(word.value().quit().ok());
        word.value().release();
    }
    // The second cell write starts again from ActiveDocument, as no table or cell is kept between
    // calls. The template is opened read-only and without a conversion prompt or an entry in the
    // recent files. SaveChanges:=0 is Word's \"do not save\", given to both Close and Quit, so
    // neither asks about the filled cells.
    const std::vector<std::wstring> expected = {
        L"put Word.DisplayAlerts = 0",
        L"get Word.Documents",
        L"call Word.Documents.Open(FileName:=\"C:\\Квитор\\pd4n.pd4\", ConfirmConversions:=False, "
        L"ReadOnly:=True, AddToRecentFiles:=False)",
        L"put Word.Visible = False",
        L"get Word.ActiveDocument",
        L"get Word.ActiveDocument.Tables",
        L"call Word.ActiveDocument.Tables.Item(1)",
        L"call Word.ActiveDocument.Tables.Item(1).Cell(2, 3)",
        L"get Word.ActiveDocument.Tables.Item(1).Cell(2, 3).Range",
        L"put Word.ActiveDocument.Tables.Item(1).Cell(2, 3).Range.Text = \"ООО «Ромашка»\"",
        L"get Word.ActiveDocument",
        L"get Word.ActiveDocument.Tables",
        L"call Word.ActiveDocument.Tables.Item(1)",
        L"call Word.ActiveDocument.Tables.Item(1).Cell(25, 3)",
        L"get Word.ActiveDocument.Tables.Item(1).Cell(25, 3).Range",
        L"put Word.ActiveDocument.Tables.Item(1).Cell(25, 3).Range.Text = \"\"",
        L"call Word.PrintOut(Background:=False)",
        L"get Word.ActiveDocument",
        L"call Word.ActiveDocument.Close(SaveChanges:=0)",
        L"call Word.Quit(SaveChanges:=0)",
    };
    CHECK_EQ(world.log, expected);
    CHECK_EQ(world.alive, 0L);
}

KV_TEST(word_cellWrite_holdsNoObjectAfterwards) {
    FakeWorld world;
    Dispatch root = makeFakeObject(world, L"Word");
    ComResult<WordApplication> word = WordApplication::fromObject(root.get());
    REQUIRE(word.ok());
    CHECK(word.value().setCellText(1, 4, 3, L"7").ok());
    // The write passed through the document, its tables, a table, a cell and a range; all of them
    // must be released by now. `root` and the driver share one object, so the count is 1 and not
    // 2.
    CHECK_EQ(world.alive, 1L); // the application object alone
    word.value().release();
    // `root` has its own reference, so releasing the driver is not enough to bring the count to
    // zero.
    root.reset();
    CHECK_EQ(world.alive, 0L);
}

// Word ends a paragraph with a single \\r, so each typed line break has to become exactly one.
KV_TEST(word_cellText_lineBreaksBecomeParagraphMarks) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* written;
    };
    // \\r\\n counts as one break and a lone \\n or \\r as one as well. \"a\\r\\r\\nb\" is
    // therefore a lone \\r followed by a pair and gives two marks. \\v is Word's line break within
    // a paragraph and stays.
    const Case cases[] = {
        {L"ул. Полевая\r\nд. 5", L"ул. Полевая\rд. 5"},
        {L"a\nb", L"a\rb"},
        {L"a\rb", L"a\rb"},
        {L"\r\n\r\n", L"\r\r"},
        {L"a\r\r\nb", L"a\r\rb"},
        {L"строка\vперенос", L"строка\vперенос"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        Scope scope(printable(c.typed));
        // The conversion is checked by itself first and then through setCellText, which shows that
        // the driver applies it on the way to Word.
        CHECK_EQ(wordParagraphs(c.typed), std::wstring(c.written));
        FakeWorld world;
        {
            Dispatch root = makeFakeObject(world, L"Word");
            ComResult<WordApplication> word = WordApplication::fromObject(root.get());
            REQUIRE(word.ok());
            CHECK(word.value().setCellText(1, 12, 4, c.typed).ok());
        }
        // back() on an empty log would be undefined, so the test stops here if nothing was called.
        REQUIRE(!world.log.empty());
        // Putting the text is the last call of a cell write, so the last line shows what Word was
        // given.
        CHECK_EQ(world.log.back(),
                 L"put Word.ActiveDocument.Tables.Item(1).Cell(12, 4).Range.Text = \"" +
                     std::wstring(c.written) + L"\"");
    }
}

// Error 5941, a missing member of a collection, becomes NoSuchCell whether the table or the cell
// is missing; the other errors remain Call. A caller can thus tell a template without that cell
// from Word failing.
KV_TEST(word_errors_noSuchCellIsItsOwnKind) {
    struct Case {
        const char* label;
        const wchar_t* failingCall; // the log line that raises
        FakeReply reply;
        ComErrorKind kind;
        const wchar_t* message;
    };
    // The two 5941 cases carry descriptions in different languages but expect the same kind, so
    // the kind cannot hang on the wording. The full stop that ends Word's description is dropped
    // in the message, since the error number follows in brackets.
    const Case cases[] = {
        {"cell beyond the row", L"call Word.ActiveDocument.Tables.Item(1).Cell(4, 40)",
         wordError(5941, L"Запрошенный номер семейства не существует."), ComErrorKind::NoSuchCell,
         L"Microsoft Word не смог записать текст в ячейку (таблица 1, строка 4, столбец 40). "
         L"«Cell»: Запрошенный номер семейства не существует (ошибка 5941, код 0x800A1735)"},
        {"no such table", L"call Word.ActiveDocument.Tables.Item(1)",
         wordError(5941, L"The requested member of the collection does not exist."),
         ComErrorKind::NoSuchCell,
         L"Microsoft Word не смог записать текст в ячейку (таблица 1, строка 4, столбец 40). "
         L"«Item»: The requested member of the collection does not exist (ошибка 5941, код "
         L"0x800A1735)"},
        {"vertically merged cell", L"call Word.ActiveDocument.Tables.Item(1).Cell(4, 40)",
         wordError(5991, L"Нет доступа к отдельным строкам, поскольку таблица имеет вертикально "
                         L"объединённые ячейки."),
         ComErrorKind::Call,
         L"Microsoft Word не смог записать текст в ячейку (таблица 1, строка 4, столбец 40). "
         L"«Cell»: Нет доступа к отдельным строкам, поскольку таблица имеет вертикально "
         L"объединённые "
         L"ячейки (ошибка 5991, код 0x800A1767)"},
        {"no document open", L"get Word.ActiveDocument",
         wordError(4248, L"Эта команда недоступна, так как нет открытых документов."),
         ComErrorKind::Call,
         L"Microsoft Word не смог записать текст в ячейку (таблица 1, строка 4, столбец 40). "
         L"«ActiveDocument»: Эта команда недоступна, так как нет открытых документов (ошибка 4248, "
         L"код 0x800A1098)"},
    };
    for (const Case& c : cases) {
        Scope scope(c.label);
        FakeWorld world;
        world.respond = [&](const std::wstring& line) {
            return line == c.failingCall ? std::optional<FakeReply>(c.reply) : std::nullopt;
        };
        {
            Dispatch root = makeFakeObject(world, L"Word");
            ComResult<WordApplication> word = WordApplication::fromObject(root.get());
            REQUIRE(word.ok());
            // The address is the same for every case; what differs is how far along the path to
            // the cell the call gets. With no document open it stops at the first step, yet the
            // message still names the cell that was wanted.
            ComStatus written = word.value().setCellText(1, 4, 40, L"1");
            REQUIRE(!written.ok());
            CHECK(written.error().kind == c.kind);
            CHECK_EQ(written.error().message, std::wstring(c.message));
        }
        // A failure halfway must not leave the document, table or other objects fetched so far
        // unreleased.
        CHECK_EQ(world.alive, 0L);
    }
}

KV_TEST(word_openFailure_namesTheTemplate) {
    FakeWorld world;
    world.respond = [](const std::wstring& line) -> std::optional<FakeReply> {
        // Compares the beginning of the line alone, so the answer does not depend on the path and
        // options passed to Open.
        if (line.rfind(L"call Word.Documents.Open(", 0) == 0)
            return wordError(5174, L"Файл не найден.");
        return std::nullopt;
    };
    Dispatch root = makeFakeObject(world, L"Word");
    ComResult<WordApplication> word = WordApplication::fromObject(root.get());
    REQUIRE(word.ok());
    ComStatus opened = word.value().openDocument(L"C:\\Квитор\\pd4n.pd4");
    REQUIRE(!opened.ok());
    CHECK(opened.error().kind == ComErrorKind::Call);
    CHECK_EQ(opened.error().message,
             std::wstring(L"Microsoft Word не смог открыть шаблон «C:\\Квитор\\pd4n.pd4». "
                          L"«Open»: Файл не найден (ошибка 5174, код 0x800A1436)"));
}

// Switching the alerts off is the first thing fromObject does. If Word refuses, the instance is
// told to quit, because the caller gets no driver and could not close it.
KV_TEST(word_alertsRefused_quitsTheInstanceAndLetsGo) {
    FakeWorld world;
    world.respond = [](const std::wstring& line) -> std::optional<FakeReply> {
        if (line == L"put Word.DisplayAlerts = 0")
            return wordError(4605, L"Метод или свойство недоступны.");
        return std::nullopt;
    };
    {
        Dispatch root = makeFakeObject(world, L"Word");
        ComResult<WordApplication> word = WordApplication::fromObject(root.get());
        REQUIRE(!word.ok());
        // The error reported is the refusal itself, not the outcome of the Quit that follows it.
        CHECK_EQ(
            word.error().message,
            std::wstring(L"Microsoft Word не смог отключить свои предупреждения. «DisplayAlerts»: "
                         L"Метод или свойство недоступны (ошибка 4605, код 0x800A11FD)"));
    }
    // Quit comes straight after the refused call, with nothing in between.
    const std::vector<std::wstring> expected = {L"put Word.DisplayAlerts = 0",
                                                L"call Word.Quit(SaveChanges:=0)"};
    CHECK_EQ(world.log, expected);
    CHECK_EQ(world.alive, 0L);
}

KV_TEST(word_notRegistered_givesTheUsersMessageAndStartsNothing) {
    // With Word installed, start() below would have a real application to launch, so the test
    // stops here in that case.
    REQUIRE(!isRegistered(L"Word.Application")); // Wine has no Word
    // The list from before the start lets the last check count new processes alone.
    const std::vector<std::wstring> before = runningProcesses();
    ComResult<WordApplication> word = WordApplication::start();
    REQUIRE(!word.ok());
    CHECK(word.error().kind == ComErrorKind::NotInstalled);
    // 0x800401F3 is COM's code for a ProgID it cannot find.
    CHECK_EQ(word.error().code, 0x800401F3u);
    CHECK_EQ(word.error().message,
             std::wstring(L"Microsoft Word не найден: на этом компьютере не зарегистрирован объект "
                          L"«Word.Application» (код 0x800401F3)."));
    CHECK_EQ(processesStartedSince(before), std::vector<std::wstring>{});
}

KV_TEST(isRegistered_tellsInstalledFromMissing) {
    struct Case {
        const wchar_t* progId;
        bool registered;
    };
    // The answers depend on the machine's registry: the two scripting objects must be there and
    // the Office applications must not. An empty name is simply not registered.
    const Case cases[] = {
        {L"Scripting.FileSystemObject", true},
        {L"VBScript.RegExp", true},
        {L"Word.Application", false},
        {L"Excel.Application", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        Scope scope(printable(c.progId));
        CHECK_EQ(isRegistered(c.progId), c.registered);
    }
}

KV_TEST(word_insertPicture_atTheBookmarksRangeAtItsSizeInPoints) {
    FakeWorld world;
    world.respond = [](const std::wstring& line) -> std::optional<FakeReply> {
        // The driver asks whether the bookmark exists before it fetches it; this yes lets it go on
        // to the picture.
        if (line == L"call Word.ActiveDocument.Bookmarks.Exists(\"QrUpper\")") {
            FakeReply reply;
            reply.value = Variant::boolean(true);
            return reply;
        }
        return std::nullopt;
    };
    {
        Dispatch root = makeFakeObject(world, L"Word");
        ComResult<WordApplication> word = WordApplication::fromObject(root.get());
        REQUIRE(word.ok());
        ComResult<bool> placed =
            word.value().insertPicture(L"QrUpper", L"C:\\Temp\\qr.png", 102.05, 97.5);
        REQUIRE(placed.ok());
        CHECK(placed.value());
        CHECK_EQ(world.alive, 1L); // nothing but the application is held afterwards
        word.value().release();
    }
    // Width and Height are put on the very object AddPicture returned, so its whole call is part
    // of their path in the log. The picture is embedded, not linked, so the document does not need
    // the file afterwards.
    const std::wstring shape =
        L"Word.ActiveDocument.Bookmarks.Item(\"QrUpper\").Range.InlineShapes."
        L"AddPicture(FileName:=\"C:\\Temp\\qr.png\", LinkToFile:=False, "
        L"SaveWithDocument:=True)";
    const std::vector<std::wstring> expected = {
        L"put Word.DisplayAlerts = 0",
        L"get Word.ActiveDocument",
        L"get Word.ActiveDocument.Bookmarks",
        L"call Word.ActiveDocument.Bookmarks.Exists(\"QrUpper\")",
        L"call Word.ActiveDocument.Bookmarks.Item(\"QrUpper\")",
        L"get Word.ActiveDocument.Bookmarks.Item(\"QrUpper\").Range",
        L"get Word.ActiveDocument.Bookmarks.Item(\"QrUpper\").Range.InlineShapes",
        L"call " + shape,
        L"put " + shape + L".Width = 102.05",
        L"put " + shape + L".Height = 97.50",
    };
    CHECK_EQ(world.log, expected);
    CHECK_EQ(world.alive, 0L);
}

// A template without the bookmark is no error: the result is a success holding `false`, and the
// document is left as it was.
KV_TEST(word_insertPicture_withoutTheBookmark_addsNothing) {
    FakeWorld world;
    world.respond = [](const std::wstring& line) -> std::optional<FakeReply> {
        if (line.find(L".Exists(") != std::wstring::npos) {
            FakeReply reply;
            reply.value = Variant::boolean(false);
            return reply;
        }
        return std::nullopt;
    };
    Dispatch root = makeFakeObject(world, L"Word");
    ComResult<WordApplication> word = WordApplication::fromObject(root.get());
    REQUIRE(word.ok());
    ComResult<bool> placed = word.value().insertPicture(L"QrLower", L"C:\\qr.png", 10, 10);
    REQUIRE(placed.ok());
    CHECK(!placed.value());
    // The question is the last call in the log, so nothing was touched after the answer no.
    CHECK_EQ(world.log.back(),
             std::wstring(L"call Word.ActiveDocument.Bookmarks.Exists(\"QrLower\")"));
    CHECK(world.callsStartingWith(L"call Word.ActiveDocument.Bookmarks.Item").empty());
    word.value().release();
}

// Here the bookmark is there and Word refuses the file. That must come back as an error, unlike
// the `false` for a missing bookmark, or the caller would print without the picture and not know
// why.
KV_TEST(word_insertPicture_failure_namesTheBookmarkAndWordsReason) {
    FakeWorld world;
    world.respond = [](const std::wstring& line) -> std::optional<FakeReply> {
        if (line.find(L".Exists(") != std::wstring::npos) {
            FakeReply reply;
            reply.value = Variant::boolean(true);
            return reply;
        }
        // Fails at the insertion itself; the bookmark and its range have been fetched by then.
        if (line.find(L".AddPicture(") != std::wstring::npos)
            return wordError(5152, L"Недопустимое имя файла.");
        return std::nullopt;
    };
    Dispatch root = makeFakeObject(world, L"Word");
    ComResult<WordApplication> word = WordApplication::fromObject(root.get());
    REQUIRE(word.ok());
    ComResult<bool> placed = word.value().insertPicture(L"QrUpper", L"C:\\qr.png", 10, 10);
    REQUIRE(!placed.ok());
    CHECK(placed.error().message.find(L"«QrUpper»") != std::wstring::npos);
    CHECK(placed.error().message.find(L"Недопустимое имя файла") != std::wstring::npos);
    CHECK(world.callsStartingWith(L"put ").size() == 1u); // DisplayAlerts alone: no size set
    word.value().release();
}

} // namespace
