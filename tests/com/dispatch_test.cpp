// The late-binding helper against objects that Wine provides (Scripting.FileSystemObject,
// VBScript.RegExp) and against a scripted object for what those cannot raise.
#include "com/dispatch.h"
#include "fakedispatch.h"
#include "testing.h"

#include <iterator>

namespace {

using namespace kvitor::com;
using namespace kvitor::testing;

// Returns an empty Dispatch when the ProgID is not registered or the object cannot be created.
// Neither failure is reported here, so callers REQUIRE the object before they use it. COM must
// already be running on this thread, which wmain sees to before it calls the tests.
Dispatch createInProcess(const wchar_t* progId) {
    CLSID clsid;
    Dispatch object;
    // The in-process context asks for a server in a DLL, so no separate server process is started
    // for the test.
    if (SUCCEEDED(CLSIDFromProgID(progId, &clsid)))
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                         reinterpret_cast<void**>(object.put()));
    return object;
}

// Turns both stages that can fail into text: a call that failed gives "<failed: ...>", a result
// that does not convert gives "<not text: ...>". A CHECK_EQ against the expected text then prints
// the error message itself and not merely that something went wrong.
std::wstring textOf(const ComResult<Variant>& value) {
    if (!value)
        return L"<failed: " + value.error().message + L">";
    ComResult<std::wstring> text = value.value().toText();
    return text ? text.value() : L"<not text: " + text.error().message + L">";
}

KV_TEST(fileSystemObject_getSpecialFolderPath_isTheTempFolder) {
    Dispatch fso = createInProcess(L"Scripting.FileSystemObject");
    REQUIRE(fso);
    // 2 is the scripting library's constant for the temporary folder; 0 and 1 are the Windows and
    // system folders.
    ComResult<Dispatch> folder = callObject(fso.get(), L"GetSpecialFolder", {Variant::integer(2)});
    REQUIRE(folder.ok());
    ComResult<Variant> path = getProperty(folder.value().get(), L"Path");
    REQUIRE(path.ok());
    // Checked on the raw value, because toText() also accepts numbers and would hide a result of
    // another type.
    CHECK_EQ(path.value().type(), VARTYPE(VT_BSTR));

    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    std::wstring expected(temp, length);
    // GetTempPathW ends its result with a backslash and the folder object's Path has none:
    // "C:\Temp\" must become "C:\Temp" before the two can be compared.
    if (!expected.empty() && expected.back() == L'\\')
        expected.pop_back();
    CHECK_EQ(textOf(path), expected);
}

KV_TEST(fileSystemObject_buildPath_positionalAndNamedArguments) {
    Dispatch fso = createInProcess(L"Scripting.FileSystemObject");
    REQUIRE(fso);
    struct Case {
        const char* label;
        std::vector<Variant> positional;
        std::vector<NamedArgument> named;
        const wchar_t* expected;
    };
    // The rows that pass names must give the same path as a positional call would. The second row
    // shows that BuildPath adds no second backslash to "C:\x\", so the result is "C:\x\y".
    const Case cases[] = {
        {"positional",
         {Variant::text(L"C:\\Квитор"), Variant::text(L"pd4n.pd4")},
         {},
         L"C:\\Квитор\\pd4n.pd4"},
        {"positional, folder ends in a backslash",
         {Variant::text(L"C:\\x\\"), Variant::text(L"y")},
         {},
         L"C:\\x\\y"},
        // Named in the opposite order: only names, not positions, can put them right.
        {"named, reversed order",
         {},
         {{L"Name", Variant::text(L"b")}, {L"Path", Variant::text(L"a")}},
         L"a\\b"},
        {"named, in order",
         {},
         {{L"Path", Variant::text(L"a")}, {L"Name", Variant::text(L"b")}},
         L"a\\b"},
        {"positional then named", {Variant::text(L"a")}, {{L"Name", Variant::text(L"b")}}, L"a\\b"},
    };
    for (const Case& c : cases) {
        Scope scope(c.label);
        CHECK_EQ(textOf(callMethod(fso.get(), L"BuildPath", c.positional, c.named)),
                 std::wstring(c.expected));
    }
}

KV_TEST(fileSystemObject_fileExists_followsTheFile) {
    Dispatch fso = createInProcess(L"Scripting.FileSystemObject");
    REQUIRE(fso);
    wchar_t folder[MAX_PATH];
    wchar_t file[MAX_PATH];
    REQUIRE(GetTempPathW(MAX_PATH, folder) != 0);
    // With 0 as the number the function picks an unused name itself; with any other number it
    // would only build the name and leave no file behind.
    REQUIRE(GetTempFileNameW(folder, L"kv", 0, file) != 0); // creates the file

    ComResult<Variant> there = callMethod(fso.get(), L"FileExists", {Variant::text(file)});
    REQUIRE(there.ok());
    // The type comes first, since boolVal is a union member that means something only in a VT_BOOL
    // value.
    CHECK_EQ(there.value().type(), VARTYPE(VT_BOOL));
    CHECK(there.value().get().boolVal == VARIANT_TRUE);

    // The same name is asked for again after the deletion, so an answer that did not depend on the
    // argument would fail one of the two checks.
    DeleteFileW(file);
    ComResult<Variant> gone = callMethod(fso.get(), L"FileExists", {Variant::text(file)});
    REQUIRE(gone.ok());
    CHECK(gone.value().get().boolVal == VARIANT_FALSE);
}

KV_TEST(regExp_propertiesPutAndGet) {
    Dispatch re = createInProcess(L"VBScript.RegExp");
    REQUIRE(re);
    CHECK(putProperty(re.get(), L"Pattern", Variant::text(L"о+")).ok());
    CHECK_EQ(textOf(getProperty(re.get(), L"Pattern")), std::wstring(L"о+"));
    // Both values are put and read back. Global starts out as False, so a put of False alone would
    // pass even if it had no effect.
    for (bool global : {true, false}) {
        Scope scope(global ? "Global = True" : "Global = False");
        CHECK(putProperty(re.get(), L"Global", Variant::boolean(global)).ok());
        ComResult<Variant> value = getProperty(re.get(), L"Global");
        REQUIRE(value.ok());
        CHECK_EQ(value.value().type(), VARTYPE(VT_BOOL));
        CHECK_EQ(value.value().get().boolVal == VARIANT_TRUE, global);
    }
}

KV_TEST(regExp_testAndReplace_positionalArguments) {
    Dispatch re = createInProcess(L"VBScript.RegExp");
    REQUIRE(re);
    // The pattern stays on the object for all the cases below; Global is put again for each of
    // them.
    REQUIRE(putProperty(re.get(), L"Pattern", Variant::text(L"o+")).ok());
    struct Case {
        bool global;
        const wchar_t* source;
        const wchar_t* replacement;
        bool matches;
        const wchar_t* replaced;
    };
    // The pattern o+ takes a run of o's as one match, so "foo boo" becomes "f0 b0" when global and
    // "f0 boo" when only the first run is replaced. In the third row the source "0" has no match
    // and comes back unchanged; with the arguments swapped the result would be "f0 b0". The empty
    // source cannot match, as o+ needs at least one letter.
    const Case cases[] = {
        {true, L"foo boo", L"0", true, L"f0 b0"},
        {false, L"foo boo", L"0", true, L"f0 boo"},
        // The order of the arguments matters: source first, replacement second.
        {true, L"0", L"foo boo", false, L"0"},
        {true, L"", L"x", false, L""},
    };
    for (const Case& c : cases) {
        Scope scope(printable(std::wstring_view(c.source)) + (c.global ? " global" : ""));
        REQUIRE(putProperty(re.get(), L"Global", Variant::boolean(c.global)).ok());
        ComResult<Variant> test = callMethod(re.get(), L"Test", {Variant::text(c.source)});
        REQUIRE(test.ok());
        CHECK_EQ(test.value().get().boolVal == VARIANT_TRUE, c.matches);
        CHECK_EQ(textOf(callMethod(re.get(), L"Replace",
                                   {Variant::text(c.source), Variant::text(c.replacement)})),
                 std::wstring(c.replaced));
    }
}

KV_TEST(failures_giveTheCodeAndATextNamingTheMember) {
    Dispatch fso = createInProcess(L"Scripting.FileSystemObject");
    Dispatch re = createInProcess(L"VBScript.RegExp");
    REQUIRE(fso && re);
    // The outcomes are stored in the table, so the calls are made while the array is being built
    // and the loop only examines them. Both objects must therefore be valid before this point.
    struct Case {
        const char* label;
        ComResult<Variant> outcome;
        std::uint32_t code;
        int applicationNumber;
        const wchar_t* message;
    };
    // In 0x800A004C the low word 0x4C is 76, the application's number. The 0x8002 codes are errors
    // of the dispatch interface itself and carry the application number 0.
    const Case cases[] = {
        {"unknown member", callMethod(fso.get(), L"Frobnicate"), 0x80020006, 0,
         L"«Frobnicate»: объект не знает такого имени (код 0x80020006)"},
        {"unknown argument name",
         callMethod(fso.get(), L"BuildPath", {Variant::text(L"a")},
                    {{L"Nonsense", Variant::text(L"b")}}),
         0x80020006, 0,
         L"«BuildPath», аргумент «Nonsense»: объект не знает такого имени (код 0x80020006)"},
        {"too few arguments", callMethod(fso.get(), L"BuildPath", {Variant::text(L"a")}),
         0x8002000E, 0, L"«BuildPath»: неверное число аргументов (код 0x8002000E)"},
        // Raised as DISP_E_EXCEPTION: the exception's own code and Basic's error 76.
        {"exception without a description",
         callMethod(fso.get(), L"GetFolder", {Variant::text(L"C:\\нет такой папки\\x")}),
         0x800A004C, 76, L"«GetFolder»: ошибка приложения 76 (код 0x800A004C)"},
        {"type mismatch on put",
         [&]() -> ComResult<Variant> {
             // A put gives a status without a value, so it is converted to the table's result
             // type. A put that wrongly succeeded becomes an empty Variant, which the REQUIRE in
             // the loop rejects.
             ComStatus put = putProperty(re.get(), L"Global", Variant::text(L"xyz"));
             if (put)
                 return Variant();
             return put.error();
         }(),
         0x80020005, 0, L"«Global»: аргумент неподходящего типа (код 0x80020005)"},
    };
    for (const Case& c : cases) {
        Scope scope(c.label);
        REQUIRE(!c.outcome.ok());
        CHECK_EQ(c.outcome.error().code, c.code);
        CHECK_EQ(c.outcome.error().applicationNumber, c.applicationNumber);
        CHECK_EQ(c.outcome.error().message, std::wstring(c.message));
        CHECK(c.outcome.error().kind == ComErrorKind::Call);
    }
}

KV_TEST(exception_descriptionAndNumberComeFromExcepInfo) {
    struct Case {
        const char* label;
        FakeReply reply;
        std::uint32_t code;
        int applicationNumber;
        const wchar_t* message;
    };
    // Builds the reply of a server that raises an exception; the four arguments are the fields the
    // error text and codes are drawn from.
    auto raise = [](const wchar_t* description, HRESULT scode, WORD wCode, bool deferred) {
        FakeReply r;
        r.hr = DISP_E_EXCEPTION;
        r.description = description;
        r.scode = scode;
        r.wCode = wCode;
        r.deferredFillIn = deferred;
        return r;
    };
    // In 0x800A1735 the low word 0x1735 is 5941. The description's final full stop is dropped
    // because the bracketed codes follow it. Without an scode the code falls back to
    // DISP_E_EXCEPTION, 0x80020009, and the number is wCode. 0x80004005 is not of the control
    // facility, so its number is 0 and the text leaves the number out.
    const Case cases[] = {
        {"scode of the control facility gives the number",
         raise(L"Запрошенный номер семейства не существует.", static_cast<HRESULT>(0x800A1735), 0,
               false),
         0x800A1735, 5941,
         L"«Cell»: Запрошенный номер семейства не существует (ошибка 5941, код 0x800A1735)"},
        {"wCode without scode", raise(L"Файл не найден", S_OK, 1234, false), 0x80020009, 1234,
         L"«Cell»: Файл не найден (ошибка 1234, код 0x80020009)"},
        {"description filled in late", raise(L"Позже", static_cast<HRESULT>(0x80004005), 0, true),
         0x80004005, 0, L"«Cell»: Позже (код 0x80004005)"},
        {"no description: own text of the scode",
         raise(L"", static_cast<HRESULT>(0x8002000B), 0, false), 0x8002000B, 0,
         L"«Cell»: индекс вне допустимого диапазона (код 0x8002000B)"},
        {"nothing known", raise(L"", static_cast<HRESULT>(0x80041234), 0, false), 0x80041234, 0,
         L"«Cell»: ошибка (код 0x80041234)"},
    };
    for (const Case& c : cases) {
        Scope scope(c.label);
        FakeWorld world;
        // The log line is ignored, so whatever is called in this world gets the reply of the
        // current case.
        world.respond = [&](const std::wstring&) { return std::optional<FakeReply>(c.reply); };
        {
            // The inner block ends the object and the outcome before the count of living objects
            // is checked; a reference leaked on the error path would leave it above 0.
            Dispatch table = makeFakeObject(world, L"Table");
            ComResult<Variant> outcome =
                callMethod(table.get(), L"Cell", {Variant::integer(9), Variant::integer(1)});
            REQUIRE(!outcome.ok());
            CHECK_EQ(outcome.error().code, c.code);
            CHECK_EQ(outcome.error().applicationNumber, c.applicationNumber);
            CHECK_EQ(outcome.error().message, std::wstring(c.message));
        }
        CHECK_EQ(world.alive, 0L);
    }
}

KV_TEST(invoke_passesArgumentsInDispatchOrder) {
    FakeWorld world;
    {
        // The children returned by M and G are temporaries and the root ends with this block, so
        // no object may be alive after it.
        Dispatch app = makeFakeObject(world, L"App");
        CHECK(callMethod(app.get(), L"M",
                         {Variant::integer(1), Variant::text(L"два"), Variant::missing()},
                         {{L"Named", Variant::boolean(true)}, {L"Other", Variant::integer(0)}})
                  .ok());
        CHECK(putProperty(app.get(), L"P", Variant::text(L"v"), {Variant::integer(7)}).ok());
        CHECK(getProperty(app.get(), L"G", {Variant::text(L"l2")}).ok());
    }
    // IDispatch::Invoke takes its arguments last to first, and a put passes the new value as a
    // named argument. The log must still show them in the order of the source, with the omitted
    // argument holding its place and the index 7 kept apart from the value "v".
    const std::vector<std::wstring> expected = {
        L"call App.M(1, \"два\", <omitted>, Named:=True, Other:=0)",
        L"put App.P(7) = \"v\"",
        L"get App.G(\"l2\")",
    };
    CHECK_EQ(world.log, expected);
    CHECK_EQ(world.alive, 0L);
}

KV_TEST(variant_toNumber) {
    struct Case {
        const char* label;
        Variant value;
        bool ok;
        double number;
    };
    // An automation True is -1, hence -1 and not 1. An empty value must be refused, not counted as
    // 0. Rows that are expected to fail leave their number unused.
    const Case cases[] = {
        {"real", Variant::real(120.75), true, 120.75},
        {"integer", Variant::integer(-3), true, -3},
        {"true", Variant::boolean(true), true, -1},
        {"false", Variant::boolean(false), true, 0},
        {"numeric text", Variant::text(L"42"), true, 42},
        {"other text", Variant::text(L"лист"), false, 0},
        {"empty", Variant(), false, 0},
    };
    for (const Case& c : cases) {
        Scope scope(c.label);
        ComResult<double> number = c.value.toNumber();
        CHECK_EQ(number.ok(), c.ok);
        // The value is read only when the conversion succeeded. Exact comparison works because
        // 120.75 and the whole numbers have exact binary forms.
        if (c.ok && number.ok())
            CHECK(number.value() == c.number);
    }
}

KV_TEST(variant_toText) {
    struct Case {
        const char* label;
        Variant value;
        bool ok;
        const wchar_t* text;
    };
    VARIANT errorValue;
    VariantInit(&errorValue);
    errorValue.vt = VT_ERROR;
    errorValue.scode = static_cast<SCODE>(0x800A07FA); // Excel's #N/A
    // Declared before the object and the table so that it is destroyed after them: fake objects
    // must not outlive the world that counts them.
    FakeWorld world;
    Dispatch object = makeFakeObject(world, L"O");
    VARIANT objectValue;
    VariantInit(&objectValue);
    objectValue.vt = VT_DISPATCH;
    objectValue.pdispVal = object.get();
    // Gives the VARIANT a reference of its own beside the one `object` holds, since clearing a
    // VT_DISPATCH value releases its pointer. Without it the same reference would be released
    // twice.
    object.get()->AddRef();
    // An empty value is valid text here, namely "", although toNumber() refuses it. An error value
    // and an object have no text and must fail.
    const Case cases[] = {
        {"empty", Variant(), true, L""},
        {"text", Variant::text(L"АО «Ромашка»"), true, L"АО «Ромашка»"},
        {"empty text", Variant::text(L""), true, L""},
        {"integer", Variant::integer(12), true, L"12"},
        {"negative integer", Variant::integer(-5), true, L"-5"},
        {"error value", Variant::adopt(errorValue), false, L""},
        {"object", Variant::adopt(objectValue), false, L""},
    };
    for (const Case& c : cases) {
        Scope scope(c.label);
        ComResult<std::wstring> text = c.value.toText();
        CHECK_EQ(text.ok(), c.ok);
        if (text.ok() && c.ok)
            CHECK_EQ(text.value(), std::wstring(c.text));
    }
}

} // namespace
