// The part of Excel's object model that the program uses, over a workbook whose
// worksheets keep what is written into their cells. A value put with a leading
// apostrophe is a text entry, kept without the apostrophe, as Excel keeps it.
#include "standin.h"

#include <cwctype>

namespace standin {

namespace {

// What one cell holds after a write through Range.Value. An empty string still makes an entry, so
// a cell that was written with nothing is told apart from one that was never written.
struct CellValue {
    std::wstring text;
    bool textEntry = false;
};

// A picture as AddPicture accepted it. The position and size are the numbers the caller passed, in
// points, while the two link arguments are kept as rendered text so that the log shows what was
// passed.
struct Shape {
    std::wstring sheet;
    bool png = false;
    double left = 0, top = 0, width = 0, height = 0;
    std::wstring linkToFile, saveWithDocument;
};

// One state for the whole process, shared by the handlers of all the kinds below. The objects
// themselves carry only keys (a sheet name, a column and row, a list index), so two Range objects
// for the same cell read and write the same entry.
struct ExcelState {
    bool alerts = true;
    Visibility window;
    bool open = false;
    bool closed = false;
    std::wstring file;
    std::wstring activeSheet;
    // Stays "-" until Close is called. Close then puts the rendered SaveChanges argument here, or
    // "<missing>" when none was given.
    std::wstring closeSave = L"-";
    std::vector<std::wstring> printed;
    // The address in the key is always written by addressText, so "l2" and "$L$2" reach one entry.
    // The map sorts addresses as text, so "L10" comes before "L2" in the report.
    std::map<std::pair<std::wstring, std::wstring>, CellValue> cells; // (sheet, "L2")
    // A Shape object refers to its picture by index in this list, so entries are only appended
    // while a workbook is in use.
    std::vector<Shape> shapes;
};

ExcelState state;

// The geometry of the stand-in's sheets, in points.
constexpr double columnWidth = 48;
// With these sizes the cell L2 (column 12, row 2) lies at Left 11 * 48 = 528 and Top 1 * 15 = 15.
constexpr double rowHeight = 15;

// The low word of that code, 0x03EC, is 1004 in decimal, the number passed here.
Raised applicationError() {
    // What Excel raises for most refused calls (0x800A03EC).
    return appError(1004, L"Ошибка, определяемая приложением или объектом.");
}

// "l2" or "$L$2" (the first cell of "A1:N26") as column and row; nothing for anything else.
std::optional<std::pair<long, long>> cellAddress(const std::wstring& address) {
    long column = 0;
    long row = 0;
    std::size_t i = 0;
    // Without a colon, find gives npos and substr keeps the whole address, so a single cell and a
    // block go the same way.
    const std::wstring first = address.substr(0, address.find(L':'));
    if (i < first.size() && first[i] == L'$')
        ++i;
    // Letters are read as digits of base 26 with A as 1: "L" gives 12 and "AB" gives 1 * 26 + 2 =
    // 28. The limit of 128 keeps out Cyrillic letters, which iswalpha may accept and which would
    // give meaningless columns.
    for (; i < first.size() && std::iswalpha(first[i]) && first[i] < 128; ++i)
        column = column * 26 + (std::towupper(first[i]) - L'A' + 1);
    if (i < first.size() && first[i] == L'$')
        ++i;
    // Remembers where the row number begins, so that the check below can tell a missing number
    // from one that was read.
    const std::size_t digits = i;
    for (; i < first.size() && std::iswdigit(first[i]); ++i)
        row = row * 10 + (first[i] - L'0');
    // Refuses an address with no letters ("2"), no digits ("L"), anything left after the digits
    // ("L2x") or row 0. There is no upper limit on the column or the row.
    if (column == 0 || i == digits || i != first.size() || row == 0)
        return std::nullopt;
    return std::pair{column, row};
}

// The reverse of cellAddress, without dollar signs. There is no letter for zero, hence the c - 1
// in both places: 28 gives B, then (28 - 1) / 26 = 1 gives A, so "AB"; 26 gives Z and then 0,
// which ends the loop.
std::wstring addressText(long column, long row) {
    std::wstring letters;
    for (long c = column; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<wchar_t>(L'A' + (c - 1) % 26));
    return letters + std::to_wstring(row);
}

// Compares without regard to case but returns the spelling from the configuration. That spelling
// becomes the object's key, so cells written through "LIC" and "lic" land under the same sheet.
std::optional<std::wstring> knownSheet(const std::wstring& name) {
    for (const std::wstring& sheet : world().config.sheets)
        if (lower(sheet) == lower(name))
            return sheet;
    return std::nullopt;
}

// Declared ahead because the two kinds refer to each other: a range gives its worksheet, and a
// worksheet gives ranges.
const Kind& worksheetKind();

// A range: key the sheet, keys column and row of its first cell.
const Kind& rangeKind() {
    // Built at the first call and kept until the process ends, so objects can refer to it for as
    // long as they live. Each row holds a member's name, its parameter names, the handler that
    // reads or calls it, and the handler that assigns to it, empty where there is none.
    static const Kind kind{
        L"Range",
        {
            {L"Value",
             {L"RangeValueDataType"},
             [](Object& self, const Args&, VARIANT* r) {
                 const auto found =
                     state.cells.find({self.key(), addressText(self.keys()[0], self.keys()[1])});
                 // For a cell that was never written the result is left as it came in, and the
                 // call still succeeds.
                 if (found != state.cells.end())
                     setText(r, found->second.text);
                 return ok();
             },
             [](Object& self, const Args&, const VARIANT& v) {
                 // Writing needs an open workbook, while reading above does not check for one.
                 if (!state.open)
                     return applicationError();
                 // The assigned value is wrapped as a one-argument list so that it goes through
                 // the same text conversion as ordinary arguments. The list holds only a pointer
                 // to v, which outlives this handler.
                 Args value;
                 value.slots = {&v};
                 const auto text = value.text(0);
                 if (!text)
                     return typeMismatch();
                 CellValue cell;
                 // "'007" is kept as "007" and marked as text; "007" is kept with the same
                 // characters but marked as a value. A lone apostrophe gives an empty text entry.
                 cell.textEntry = !text->empty() && (*text)[0] == L'\'';
                 cell.text = cell.textEntry ? text->substr(1) : *text;
                 // Replaces the whole entry, so the text mark of an earlier write does not survive
                 // a later plain value.
                 state.cells[{self.key(), addressText(self.keys()[0], self.keys()[1])}] = cell;
                 return ok();
             }},
            {L"Left",
             {},
             [](Object& self, const Args&, VARIANT* r) {
                 setReal(r, double(self.keys()[0] - 1) * columnWidth);
                 return ok();
             },
             {}},
            {L"Top",
             {},
             [](Object& self, const Args&, VARIANT* r) {
                 setReal(r, double(self.keys()[1] - 1) * rowHeight);
                 return ok();
             },
             {}},
            {L"Worksheet",
             {},
             [](Object& self, const Args&, VARIANT* r) {
                 giveObject(r, child(worksheetKind(), {}, self.key()));
                 return ok();
             },
             {}},
        }};
    return kind;
}

// Serves both Worksheet.Range and Application.Range. Only the first argument is read, and a block
// such as "A1:N26" becomes a range on A1 alone. No cell entry is made here; that happens when
// Value is assigned.
Raised rangeOn(const std::wstring& sheet, const Args& args, VARIANT* r) {
    const auto address = args.text(0);
    if (!address)
        return missingArgument();
    const auto cell = cellAddress(*address);
    if (!cell)
        return applicationError();
    giveObject(r, child(rangeKind(), {cell->first, cell->second}, sheet));
    return ok();
}

// The key is the picture's index from 0 in state.shapes. The name is worked out from that index
// alone, so the first picture is number 1, and the numbering runs across all sheets of the
// workbook.
const Kind& shapeKind() {
    static const Kind kind{L"Shape",
                           {
                               {L"Name",
                                {},
                                [](Object& self, const Args&, VARIANT* r) {
                                    setText(r, L"Рисунок " + std::to_wstring(self.keys()[0] + 1));
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

const Kind& shapesKind() {
    static const Kind kind{
        L"Shapes",
        {
            {L"AddPicture",
             {L"Filename", L"LinkToFile", L"SaveWithDocument", L"Left", L"Top", L"Width",
              L"Height"},
             [](Object& self, const Args& args, VARIANT* r) {
                 // The positions follow the parameter names listed above, so the order of that
                 // list and these indexes must change together.
                 const auto file = args.text(0);
                 const auto left = args.real(3);
                 const auto top = args.real(4);
                 const auto width = args.real(5);
                 const auto height = args.real(6);
                 // All seven arguments are required. The two link arguments need only be present,
                 // since they are logged and not interpreted, but the file and the geometry must
                 // also convert to text and numbers.
                 if (!file || !args.given(1) || !args.given(2) || !left || !top || !width ||
                     !height)
                     return missingArgument();
                 Shape shape{self.key(),          isPng(*file),       *left, *top, *width, *height,
                             render(*args.at(1)), render(*args.at(2))};
                 // A file that isPng does not accept is refused before anything is stored, so a
                 // failed call leaves no trace among the pictures.
                 if (!shape.png)
                     return applicationError();
                 state.shapes.push_back(shape);
                 // Taken after the push, so size() - 1 is the index of the picture just added.
                 giveObject(r, child(shapeKind(), {long(state.shapes.size() - 1)}));
                 return ok();
             },
             {}},
        }};
    return kind;
}

// The object's key is the sheet's name, which it passes on to the ranges and shapes it gives, so
// these stay tied to that sheet whichever one is active.
const Kind& worksheetKind() {
    static const Kind kind{L"Worksheet",
                           {
                               {L"Activate",
                                {},
                                [](Object& self, const Args&, VARIANT*) {
                                    // This decides where Application.Range looks from now on.
                                    // Range objects already handed out keep their own sheet.
                                    state.activeSheet = self.key();
                                    return ok();
                                },
                                {}},
                               {L"Name",
                                {},
                                [](Object& self, const Args&, VARIANT* r) {
                                    setText(r, self.key());
                                    return ok();
                                },
                                {}},
                               {L"Shapes",
                                {},
                                [](Object& self, const Args&, VARIANT* r) {
                                    giveObject(r, child(shapesKind(), {}, self.key()));
                                    return ok();
                                },
                                {}},
                               {L"Range",
                                {L"Cell1", L"Cell2"},
                                [](Object& self, const Args& args, VARIANT* r) {
                                    return rangeOn(self.key(), args, r);
                                },
                                {}},
                               {L"PrintOut",
                                {L"From", L"To", L"Copies", L"Preview", L"ActivePrinter",
                                 L"PrintToFile", L"Collate", L"PrToFileName", L"IgnorePrintAreas"},
                                [](Object& self, const Args&, VARIANT*) {
                                    if (!state.open)
                                        return applicationError();
                                    // One entry per call, in call order and with repeats, so
                                    // printing a sheet twice shows its name twice. The arguments
                                    // are not recorded here.
                                    state.printed.push_back(self.key());
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

const Kind& worksheetsKind() {
    static const Kind kind{L"Worksheets",
                           {
                               {L"Item",
                                {L"Index"},
                                [](Object&, const Args& args, VARIANT* r) {
                                    const VARIANT* index = args.at(0);
                                    // Comes before index is dereferenced below, since the argument
                                    // may have been left out.
                                    if (!args.given(0))
                                        return missingArgument();
                                    std::optional<std::wstring> sheet;
                                    // The mask drops the by-reference flag, so a string passed by
                                    // reference also counts as a name. A string "2" is therefore
                                    // looked up as a sheet called 2, while the number 2 picks the
                                    // second sheet.
                                    if ((index->vt & VT_TYPEMASK) == VT_BSTR) {
                                        sheet = knownSheet(*args.text(0));
                                    } else if (const auto n = args.integer(0);
                                               n && *n >= 1 &&
                                               std::size_t(*n) <= world().config.sheets.size()) {
                                        sheet = world().config.sheets[std::size_t(*n - 1)];
                                    }
                                    // An unknown name and a number out of range end alike, with
                                    // the standard bad-index code and not the application's error
                                    // 1004.
                                    if (!sheet)
                                        return Raised{DISP_E_BADINDEX};
                                    giveObject(r, child(worksheetKind(), {}, *sheet));
                                    return ok();
                                },
                                {}},
                               {L"Count",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    setLong(r, long(world().config.sheets.size()));
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

// A defined name: keys its place in the list, from 0.
const Kind& nameKind() {
    static const Kind kind{
        L"Name",
        {
            {L"Name",
             {},
             [](Object& self, const Args&, VARIANT* r) {
                 setText(r, world().config.names.at(std::size_t(self.keys()[0])).first);
                 return ok();
             },
             {}},
            {L"RefersTo",
             {},
             [](Object& self, const Args&, VARIANT* r) {
                 // The configuration keeps the target without the equals sign, which Excel puts in
                 // front: "lic!$L$2" is reported as "=lic!$L$2".
                 setText(r, L"=" + world().config.names.at(std::size_t(self.keys()[0])).second);
                 return ok();
             },
             {}},
            {L"RefersToRange",
             {},
             [](Object& self, const Args&, VARIANT* r) {
                 const std::wstring& target =
                     world().config.names.at(std::size_t(self.keys()[0])).second;
                 // "lic!$L$2" splits into the sheet "lic" and the cell at column 12, row 2. A
                 // target with no exclamation mark or no readable address, such as a constant,
                 // raises the application error.
                 const std::size_t bang = target.find(L'!');
                 const auto cell = bang == std::wstring::npos
                                       ? std::nullopt
                                       : cellAddress(target.substr(bang + 1));
                 if (!cell)
                     return applicationError();
                 // The sheet part is used exactly as the target spells it, without knownSheet. It
                 // has to match the configured sheet name, case included, for both ways to a cell
                 // to share one entry.
                 giveObject(
                     r, child(rangeKind(), {cell->first, cell->second}, target.substr(0, bang)));
                 return ok();
             },
             {}},
        }};
    return kind;
}

const Kind& namesKind() {
    static const Kind kind{L"Names",
                           {
                               {L"Count",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    setLong(r, long(world().config.names.size()));
                                    return ok();
                                },
                                {}},
                               {L"Item",
                                {L"Index", L"IndexLocal", L"RefersTo"},
                                [](Object&, const Args& args, VARIANT* r) {
                                    const auto index = args.integer(0);
                                    if (!index)
                                        return missingArgument();
                                    // Names are counted from 1 for the caller and from 0 in the
                                    // object's key. This check is what keeps the lookups in
                                    // nameKind within the list.
                                    if (*index < 1 ||
                                        std::size_t(*index) > world().config.names.size())
                                        return applicationError();
                                    giveObject(r, child(nameKind(), {*index - 1}));
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

// There is a single workbook, so the object needs no key. Its names and sheets come from the
// configuration and can still be listed after Close.
const Kind& workbookKind() {
    static const Kind kind{L"Workbook",
                           {
                               {L"Names",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    giveObject(r, child(namesKind()));
                                    return ok();
                                },
                                {}},
                               {L"Worksheets",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    giveObject(r, child(worksheetsKind()));
                                    return ok();
                                },
                                {}},
                               {L"Close",
                                {L"SaveChanges", L"Filename", L"RouteWorkbook"},
                                [](Object&, const Args& args, VARIANT*) {
                                    // A second Close, or one before any Open, raises the
                                    // application error and leaves the recorded SaveChanges value
                                    // alone.
                                    if (!state.open)
                                        return applicationError();
                                    state.closeSave =
                                        args.given(0) ? render(*args.at(0)) : L"<missing>";
                                    // The cells and pictures are kept on closing, because the
                                    // report at the end must still show what was written.
                                    state.open = false;
                                    state.closed = true;
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

const Kind& workbooksKind() {
    static const Kind kind{
        L"Workbooks",
        {
            {L"Open",
             {L"Filename", L"UpdateLinks", L"ReadOnly", L"Format", L"Password", L"WriteResPassword",
              L"IgnoreReadOnlyRecommended", L"Origin", L"Delimiter", L"Editable", L"Notify",
              L"Converter", L"AddToMru", L"Local", L"CorruptLoad"},
             [](Object&, const Args& args, VARIANT* r) {
                 const auto file = args.text(0);
                 if (!file)
                     return missingArgument();
                 // Only the existence of the path is tested. The file is not read: the sheets and
                 // names come from the configuration.
                 if (GetFileAttributesW(file->c_str()) == INVALID_FILE_ATTRIBUTES)
                     return appError(1004, L"Не удается найти файл «" + *file + L"».");
                 state.file = *file;
                 state.open = true;
                 state.closed = false;
                 // A newly opened workbook starts with no cells or pictures. The list of printed
                 // sheets and the last Close argument are not reset, so they run on across
                 // workbooks.
                 state.cells.clear();
                 state.shapes.clear();
                 const auto& sheets = world().config.sheets;
                 // The first configured sheet is active until Activate is called, which gives
                 // Application.Range a sheet to work on straight after Open.
                 state.activeSheet = sheets.empty() ? std::wstring() : sheets.front();
                 giveObject(r, child(workbookKind()));
                 return ok();
             },
             {}},
        }};
    return kind;
}

const Kind& applicationKind() {
    static const Kind kind{L"Application",
                           {
                               {L"DisplayAlerts",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    setBool(r, state.alerts);
                                    return ok();
                                },
                                [](Object&, const Args&, const VARIANT& v) {
                                    Args value;
                                    value.slots = {&v};
                                    const auto alerts = value.boolean(0);
                                    // A value that cannot be taken as a boolean leaves the earlier
                                    // setting in place.
                                    if (!alerts)
                                        return typeMismatch();
                                    state.alerts = *alerts;
                                    return ok();
                                }},
                               visibleMember(state.window),
                               {L"Workbooks",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    giveObject(r, child(workbooksKind()));
                                    return ok();
                                },
                                {}},
                               {L"Worksheets",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    // With no workbook open this raises an error, unlike
                                    // ActiveWorkbook and ActiveSheet, which then succeed and
                                    // return an empty object reference.
                                    if (!state.open)
                                        return applicationError();
                                    giveObject(r, child(worksheetsKind()));
                                    return ok();
                                },
                                {}},
                               {L"ActiveWorkbook",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    if (!state.open) {
                                        r->vt = VT_DISPATCH; // Nothing
                                        r->pdispVal = nullptr;
                                        return ok();
                                    }
                                    giveObject(r, child(workbookKind()));
                                    return ok();
                                },
                                {}},
                               {L"ActiveSheet",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    if (!state.open) {
                                        r->vt = VT_DISPATCH;
                                        r->pdispVal = nullptr;
                                        return ok();
                                    }
                                    // The object is bound to the sheet that is active now and does
                                    // not follow a later Activate.
                                    giveObject(r, child(worksheetKind(), {}, state.activeSheet));
                                    return ok();
                                },
                                {}},
                               {L"Range",
                                {L"Cell1", L"Cell2"},
                                [](Object&, const Args& args, VARIANT* r) {
                                    if (!state.open)
                                        return applicationError();
                                    return rangeOn(state.activeSheet, args, r);
                                },
                                {}},
                               {L"Quit",
                                {},
                                [](Object&, const Args&, VARIANT*) {
                                    // Only sets a request. The workbook's state is left untouched,
                                    // so one that was not closed before Quit is still reported as
                                    // open.
                                    world().quitRequested = true;
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

// Writes the final state as tab-separated lines: first the "state" lines, then one "cell" line per
// written cell and one "picture" line per picture. The log's reader depends on the first word and
// on the order of the fields.
void report() {
    Log& log = world().log;
    reportVisibility(state.window);
    log.line(L"state\talerts\t" + std::wstring(state.alerts ? L"True" : L"False"));
    // "closed" means that a workbook was opened and then closed, "none" that none was ever opened.
    log.line(L"state\tdocument\t" + std::wstring(state.open     ? L"open"
                                                 : state.closed ? L"closed"
                                                                : L"none"));
    log.line(L"state\tfile\t" + state.file);
    log.line(L"state\tsheet\t" + state.activeSheet);
    std::wstring printed;
    for (const std::wstring& sheet : state.printed)
        printed += (printed.empty() ? L"" : L",") + sheet;
    log.line(L"state\tprinted\t" + printed);
    log.line(L"state\tclose\t" + state.closeSave);
    // Gives lines such as "cell", "lic!L2", "text", "007", with tabs between the fields.
    for (const auto& [where, cell] : state.cells)
        log.line(L"cell\t" + where.first + L"!" + where.second + L"\t" +
                 (cell.textEntry ? L"text" : L"value") + L"\t" + escape(cell.text));
    for (const Shape& s : state.shapes)
        log.line(L"picture\t" + s.sheet + L"\t" + (s.png ? L"png" : L"not a picture") + L"\t" +
                 number(s.left) + L"\t" + number(s.top) + L"\t" + number(s.width) + L"\t" +
                 number(s.height) + L"\t" + s.linkToFile + L"\t" + s.saveWithDocument);
}

} // namespace

// Registers the report along with making the root object, from which a client reaches all the
// others. No pointer to the object is kept here, so it belongs to the caller. The shared state is
// not reset.
Object* makeExcelApplication() {
    world().report = report;
    return new Object(applicationKind(), L"Excel");
}

} // namespace standin
