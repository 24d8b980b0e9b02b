// The Excel driver against a scripted stand-in for "Excel.Application", and the path
// where Excel is not installed, against the real registry.
#include "com/comexcel.h"
#include "fakedispatch.h"
#include "processes.h"
#include "testing.h"

#include <functional>
#include <optional>

namespace {

using namespace kvitor::com;
using namespace kvitor::testing;

FakeReply value(Variant v) {
    FakeReply reply;
    reply.value = std::move(v);
    return reply;
}

// Imitates a member that raises an exception: the call itself returns DISP_E_EXCEPTION, while the
// cause travels in `scode` and `description`. The driver's messages are built from these two;
// 0x800A0009 shows up as error 9, its low 16 bits.
FakeReply excelError(HRESULT scode, const wchar_t* description) {
    FakeReply reply;
    reply.hr = DISP_E_EXCEPTION;
    reply.scode = scode;
    reply.description = description;
    return reply;
}

// Compares the whole log, so an added, missing or reordered call fails the test, even if the
// printed sheet would look the same.
KV_TEST(excel_printSequence_makesExactlyTheseCallsAndReleasesEverything) {
    FakeWorld world;
    world.respond = [](const std::wstring& line) -> std::optional<FakeReply> {
        if (line == L"get Excel.Range(\"l2\").Value")
            return value(Variant::text(L" АО"));
        return std::nullopt;
    };
    {
        // The braces destroy `root` and the driver before `alive` is checked; both hold the
        // application object.
        Dispatch root = makeFakeObject(world, L"Excel");
        ComResult<ExcelApplication> excel = ExcelApplication::fromObject(root.get());
        REQUIRE(excel.ok());
        CHECK(excel.value().openWorkbook(L"C:\\Квитор\\pd4.pd4").ok());
        CHECK(excel.value().setVisible(false).ok());
        CHECK(excel.value().activateWorksheet(L"lic").ok());
        ComResult<std::wstring> l2 = excel.value().range(L"l2");
        REQUIRE(l2.ok());
        CHECK_EQ(l2.value(), std::wstring(L" АО"));
        // Appends to what was read: \" АО\" plus \" ОАО\" gives \" АО ОАО\", with the leading
        // space kept.
        CHECK(excel.value().setRange(L"l2", l2.value() + L" ОАО").ok());
        // Excel takes a leading apostrophe as the mark of text, which keeps the zeros of 0012. The
        // driver must pass it on unchanged.
        CHECK(excel.value().setRange(L"i4", L"'0012").ok());
        CHECK(excel.value().printOut().ok());
        CHECK(excel.value().closeWorkbook().ok());
        CHECK(excel.value().quit().ok());
        excel.value().release();
    }
    // The first line comes from fromObject, before any call of the test. Range(\"l2\") is fetched
    // twice, for the read and for the write, as the driver keeps no cell between calls. Close
    // names SaveChanges as False, so the filled cells are not saved into the template and Excel
    // has nothing to ask.
    const std::vector<std::wstring> expected = {
        L"put Excel.DisplayAlerts = False",
        L"get Excel.Workbooks",
        L"call Excel.Workbooks.Open(\"C:\\Квитор\\pd4.pd4\")",
        L"put Excel.Visible = False",
        L"get Excel.Worksheets",
        L"call Excel.Worksheets.Item(\"lic\")",
        L"call Excel.Worksheets.Item(\"lic\").Activate()",
        L"get Excel.Range(\"l2\")",
        L"get Excel.Range(\"l2\").Value",
        L"get Excel.Range(\"l2\")",
        L"put Excel.Range(\"l2\").Value = \" АО ОАО\"",
        L"get Excel.Range(\"i4\")",
        L"put Excel.Range(\"i4\").Value = \"'0012\"",
        L"get Excel.ActiveSheet",
        L"call Excel.ActiveSheet.PrintOut()",
        L"get Excel.ActiveWorkbook",
        L"call Excel.ActiveWorkbook.Close(SaveChanges:=False)",
        L"call Excel.Quit()",
    };
    CHECK_EQ(world.log, expected);
    CHECK_EQ(world.alive, 0L);
}

KV_TEST(excel_range_readsTheValueAsText) {
    // An error cell arrives as a successful read whose value has the type VT_ERROR, so the driver
    // has to look at the type and not just at the call's result. The code's low part, 0x07FA, is
    // 2042, Excel's number for #N/A.
    VARIANT na;
    VariantInit(&na);
    na.vt = VT_ERROR;
    na.scode = static_cast<SCODE>(0x800A07FA); // #N/A
    struct Case {
        const char* label;
        Variant cell;
        bool ok;
        const wchar_t* text;
    };
    // An empty cell is a good read of empty text, the number 12 becomes \"12\", and an error value
    // makes the read fail.
    const Case cases[] = {
        {"empty cell", Variant(), true, L""},
        {"text", Variant::text(L"Управление"), true, L"Управление"},
        {"whole number", Variant::integer(12), true, L"12"},
        {"error value", Variant::adopt(na), false, L""},
    };
    for (const Case& c : cases) {
        Scope scope(c.label);
        FakeWorld world;
        world.respond = [&](const std::wstring& line) -> std::optional<FakeReply> {
            // `value` takes its argument by value, so the table's cell is copied and stays as it
            // was.
            if (line == L"get Excel.Range(\"C3\").Value")
                return value(c.cell);
            return std::nullopt;
        };
        {
            Dispatch root = makeFakeObject(world, L"Excel");
            ComResult<ExcelApplication> excel = ExcelApplication::fromObject(root.get());
            REQUIRE(excel.ok());
            ComResult<std::wstring> text = excel.value().range(L"C3");
            CHECK_EQ(text.ok(), c.ok);
            if (c.ok && text.ok())
                CHECK_EQ(text.value(), std::wstring(c.text));
            // rfind with position 0 looks for a prefix: it gives 0 if the message begins with this
            // text and npos otherwise. The reason that follows is left open.
            if (!c.ok && !text.ok())
                CHECK_EQ(text.error().message.rfind(
                             L"Microsoft Excel не смог прочитать ячейку «C3». ", 0),
                         std::size_t(0));
        }
        CHECK_EQ(world.alive, 0L);
    }
}

// Fails one call in the middle of an operation and expects a message in two parts: what the user
// wanted, with the sheet, file or cell, and then the member that refused, with Excel's description
// and code.
KV_TEST(excel_errors_sayWhatFailed) {
    struct Case {
        const char* label;
        const wchar_t* failingCall;
        const wchar_t* message;
        // A plain function pointer is enough, as the operations in the table capture nothing.
        ComStatus (*operation)(ExcelApplication&);
    };
    const Case cases[] = {
        {"missing worksheet", L"call Excel.Worksheets.Item(\"obor\")",
         L"Microsoft Excel не смог сделать активным лист «obor». «Item»: Индекс вне диапазона "
         L"(ошибка 9, код 0x800A0009)",
         [](ExcelApplication& e) { return e.activateWorksheet(L"obor"); }},
        {"open fails", L"call Excel.Workbooks.Open(\"C:\\нет\\pd4.pd4\")",
         L"Microsoft Excel не смог открыть шаблон «C:\\нет\\pd4.pd4». «Open»: Индекс вне диапазона "
         L"(ошибка 9, код 0x800A0009)",
         [](ExcelApplication& e) { return e.openWorkbook(L"C:\\нет\\pd4.pd4"); }},
        {"bad address", L"get Excel.Range(\"zz\")",
         L"Microsoft Excel не смог записать текст в ячейку «zz». «Range»: Индекс вне диапазона "
         L"(ошибка 9, код 0x800A0009)",
         [](ExcelApplication& e) { return e.setRange(L"zz", L"x"); }},
    };
    for (const Case& c : cases) {
        Scope scope(c.label);
        FakeWorld world;
        world.respond = [&](const std::wstring& line) -> std::optional<FakeReply> {
            // The comparison is with the whole line, so the earlier calls of the operation go
            // through. For \"zz\" the range itself is refused before a value is put, hence «Range»
            // in the message.
            if (line == c.failingCall)
                return excelError(static_cast<HRESULT>(0x800A0009), L"Индекс вне диапазона");
            return std::nullopt;
        };
        {
            Dispatch root = makeFakeObject(world, L"Excel");
            ComResult<ExcelApplication> excel = ExcelApplication::fromObject(root.get());
            REQUIRE(excel.ok());
            ComStatus outcome = c.operation(excel.value());
            REQUIRE(!outcome.ok());
            CHECK(outcome.error().kind == ComErrorKind::Call);
            CHECK_EQ(outcome.error().message, std::wstring(c.message));
        }
        // Objects fetched before the failing call, such as Worksheets, must be released on the
        // error path too.
        CHECK_EQ(world.alive, 0L);
    }
}

KV_TEST(excel_notRegistered_givesTheUsersMessageAndStartsNothing) {
    // The test needs a machine without Excel; with it installed, start() below would have a real
    // application to launch.
    REQUIRE(!isRegistered(L"Excel.Application"));
    // Taken before the start, so that processes already running are not counted against it.
    const std::vector<std::wstring> before = runningProcesses();
    ComResult<ExcelApplication> excel = ExcelApplication::start();
    REQUIRE(!excel.ok());
    CHECK(excel.error().kind == ComErrorKind::NotInstalled);
    CHECK_EQ(
        excel.error().message,
        std::wstring(L"Microsoft Excel не найден: на этом компьютере не зарегистрирован объект "
                     L"«Excel.Application» (код 0x800401F3)."));
    CHECK_EQ(processesStartedSince(before), std::vector<std::wstring>{});
}

// The names of a workbook as the stand-in answers: (name, refers to a range on sheet).
struct NameScript {
    // Position i in the list answers as Item(i + 1).
    std::vector<std::pair<std::wstring, std::wstring>> names; // empty sheet: no range
    std::wstring activeSheet = L"lic";
};

// The script is captured by copy, because callers pass a temporary that is gone before the first
// call is answered.
std::function<std::optional<FakeReply>(const std::wstring&)> answer(const NameScript& script) {
    return [script](const std::wstring& line) -> std::optional<FakeReply> {
        const std::wstring names = L"Excel.ActiveWorkbook.Names";
        if (line == L"get " + names + L".Count")
            return value(Variant::integer(long(script.names.size())));
        // Excel's collections count from 1: the entry at index 0 is asked for as Names.Item(1).
        for (std::size_t i = 0; i < script.names.size(); ++i) {
            const std::wstring item = names + L".Item(" + std::to_wstring(i + 1) + L")";
            if (line == L"get " + item + L".Name")
                return value(Variant::text(script.names[i].first));
            // Such a name exists, but asking for its range raises an error, as with a name that
            // holds a constant. The driver must pass over it and not fail.
            if (line == L"get " + item + L".RefersToRange" && script.names[i].second.empty())
                return excelError(static_cast<HRESULT>(0x800A03EC), L"Ошибка приложения");
            if (line == L"get " + item + L".RefersToRange.Worksheet.Name")
                return value(Variant::text(script.names[i].second));
            if (line == L"get " + item + L".RefersToRange.Left")
                return value(Variant::real(0));
            if (line == L"get " + item + L".RefersToRange.Top")
                return value(Variant::real(120.5));
        }
        if (line == L"get Excel.ActiveSheet.Name")
            return value(Variant::text(script.activeSheet));
        return std::nullopt;
    };
}

KV_TEST(excel_insertPicture_atTheNamedCellsPositionPlusTheInset) {
    FakeWorld world;
    world.respond = answer({{{L"lic!Print_Area", L"lic"}, {L"qrupper", L"lic"}}});
    {
        Dispatch root = makeFakeObject(world, L"Excel");
        ComResult<ExcelApplication> excel = ExcelApplication::fromObject(root.get());
        REQUIRE(excel.ok());
        ComResult<bool> placed =
            excel.value().insertPicture(L"QrUpper", L"C:\\Temp\\qr.png", 2.83, 102.05, 102.05);
        REQUIRE(placed.ok());
        CHECK(placed.value());
        // The application object alone is left; names, ranges and the new shape are already
        // released.
        CHECK_EQ(world.alive, 1L);
        excel.value().release();
    }
    const std::vector<std::wstring> pictures =
        world.callsStartingWith(L"call Excel.ActiveSheet.Shapes");
    // The 0 and -1 are Office's false and true for linking to the file and saving with the
    // document: the picture is embedded and does not need the file later.
    const std::vector<std::wstring> expected = {
        L"call Excel.ActiveSheet.Shapes.AddPicture(\"C:\\Temp\\qr.png\", 0, -1, 2.83, 123.33, "
        L"102.05, 102.05)"};
    CHECK_EQ(pictures, expected);
    // The first name is looked at and passed over: it is not the one asked for.
    CHECK(world.callsStartingWith(L"get Excel.ActiveWorkbook.Names.Item(1).RefersToRange").empty());
    CHECK_EQ(world.alive, 0L);
}

// A missing place is an ordinary answer, success with `false`, and not an error.
KV_TEST(excel_insertPicture_withoutAPlaceOnTheActiveSheet_addsNothing) {
    struct Case {
        const char* what;
        NameScript script;
    };
    // A name counts if it matches, refers to a range and that range lies on the active sheet. In
    // the last case the name is right, but its range is on \"lic\" while \"obor\" is active.
    const Case cases[] = {
        {"no names", {}},
        {"another name", {{{L"QrLower", L"lic"}}}},
        {"a name of the other sheet", {{{L"QrUpper", L"obor"}}}},
        {"a name that refers to no range", {{{L"QrUpper", L""}}}},
        {"the back side active", {{{L"QrUpper", L"lic"}}, L"obor"}},
    };
    for (const Case& c : cases) {
        FakeWorld world;
        world.respond = answer(c.script);
        Dispatch root = makeFakeObject(world, L"Excel");
        ComResult<ExcelApplication> excel = ExcelApplication::fromObject(root.get());
        REQUIRE(excel.ok());
        ComResult<bool> placed = excel.value().insertPicture(L"QrUpper", L"C:\\qr.png", 0, 10, 10);
        CHECK(placed.ok());
        if (placed.ok())
            CHECK(!placed.value());
        CHECK(world.callsStartingWith(L"call Excel.ActiveSheet.Shapes").empty());
        excel.value().release();
    }
}

} // namespace
