// The part of Word's object model that the program uses, over a document that keeps the
// texts written into the cells of its first table and the pictures put at its bookmarks.
#include "standin.h"

#include <array>

namespace standin {

namespace {

// One picture inserted at a bookmark. The size stays zero until the client sets it, so 0.00 in the
// report means that it never did.
struct Picture {
    std::wstring mark;
    bool png = false;
    double width = 0;
    double height = 0;
};

// Closed is kept apart from None so that the report can tell a document that was closed from one
// that was never opened. Opening again leads from either back to Open.
enum class DocumentState { None, Open, Closed };

// Everything the report needs, kept after the document is closed and the application told to quit.
struct WordState {
    long alerts = -1; // wdAlertsAll until told otherwise
    Visibility window;
    DocumentState document = DocumentState::None;
    std::wstring file;
    // In these three texts "-" means that the call was never made, while "<missing>" means that it
    // was made without this argument.
    std::wstring readOnly = L"-";
    std::wstring closeSave = L"-";
    std::wstring quitSave = L"-";
    long prints = 0;
    // The key is table, row and column, each counted from 1. The map keeps them sorted, so the
    // report lists cells in reading order, whatever order they were written in.
    std::map<std::array<long, 3>, std::wstring> cells;
    std::vector<Picture> pictures;
};

// One instance is enough, because the class factory creates a single application per process. The
// functions below use it directly, and the objects carry only the keys that say which part of it
// they mean.
WordState state;

// The template's first table: 43 rows of the form, with at most 40 cells in a row.
constexpr long tableRows = 45;
constexpr long rowCells = 40;

Raised noDocument() {
    return appError(4248, L"Эта команда недоступна, так как нет открытых документов.");
}
// Raised for an item that a collection or the table doesn't have. 5941 is 0x1735, so the client
// sees 0x800A1735.
Raised noMember() {
    return appError(5941, L"Запрошенный номер семейства не существует.");
}
// False both before the first document and after it was closed, so calls that need a document fail
// alike in the two cases.
bool open() {
    return state.document == DocumentState::Open;
}

// Like each kind here, it is built once, on first use, and lasts until the process ends, which it
// must because objects keep a reference to it. The object's first key is the index of its picture
// in the state.
const Kind& inlineShapeKind() {
    static const Kind kind{
        L"InlineShape",
        {
            {L"Width",
             {},
             [](Object& self, const Args&, VARIANT* r) {
                 setReal(r, state.pictures.at(std::size_t(self.keys()[0])).width);
                 return ok();
             },
             [](Object& self, const Args&, const VARIANT& v) {
                 // The value goes through Args so that a whole number is accepted as well: a VT_I4
                 // of 100 is stored as 100.0 and reported as 100.00.
                 Args value;
                 value.slots = {&v};
                 const auto points = value.real(0);
                 if (!points)
                     return typeMismatch();
                 state.pictures.at(std::size_t(self.keys()[0])).width = *points;
                 return ok();
             }},
            {L"Height",
             {},
             [](Object& self, const Args&, VARIANT* r) {
                 setReal(r, state.pictures.at(std::size_t(self.keys()[0])).height);
                 return ok();
             },
             [](Object& self, const Args&, const VARIANT& v) {
                 Args value;
                 value.slots = {&v};
                 const auto points = value.real(0);
                 if (!points)
                     return typeMismatch();
                 // Height is set on its own and leaves the width as it is; the model keeps no
                 // aspect ratio.
                 state.pictures.at(std::size_t(self.keys()[0])).height = *points;
                 return ok();
             }},
        }};
    return kind;
}

// The key is the bookmark's name, handed down from Bookmarks.Item through the bookmark and its
// range. That is how a picture knows where it was put.
const Kind& inlineShapesKind() {
    static const Kind kind{
        L"InlineShapes",
        {
            {L"AddPicture",
             {L"FileName", L"LinkToFile", L"SaveWithDocument", L"Range"},
             [](Object& self, const Args& args, VARIANT* r) {
                 // Only the file name has an effect. The other parameters are listed so that a
                 // client can pass them, by place or by name, and the log can show them.
                 const auto file = args.text(0);
                 if (!file)
                     return missingArgument();
                 if (!open())
                     return noDocument();
                 const bool png = isPng(*file);
                 // The file really has to hold a PNG, so a client that names a missing or
                 // unfinished picture gets an application error here, and no picture is recorded.
                 if (!png)
                     return appError(5152, L"Недопустимое имя файла.");
                 state.pictures.push_back({self.key(), png});
                 // The new picture is the last one, so its index is the size less one: the first
                 // picture gets key 0. It must be added before the index is taken.
                 giveObject(r, child(inlineShapeKind(), {long(state.pictures.size() - 1)}));
                 return ok();
             },
             {}},
            {L"Count",
             {},
             [](Object& self, const Args&, VARIANT* r) {
                 // Counts the pictures of this bookmark only, not those of the whole document;
                 // each comparison adds 1 or 0.
                 long count = 0;
                 for (const Picture& p : state.pictures)
                     count += p.mark == self.key();
                 setLong(r, count);
                 return ok();
             },
             {}},
        }};
    return kind;
}

const Kind& markRangeKind() {
    static const Kind kind{L"Range",
                           {
                               {L"InlineShapes",
                                {},
                                [](Object& self, const Args&, VARIANT* r) {
                                    // The range has no state of its own and only passes the name
                                    // on, so that AddPicture can record it.
                                    giveObject(r, child(inlineShapesKind(), {}, self.key()));
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

const Kind& bookmarkKind() {
    static const Kind kind{L"Bookmark",
                           {
                               {L"Range",
                                {},
                                [](Object& self, const Args&, VARIANT* r) {
                                    giveObject(r, child(markRangeKind(), {}, self.key()));
                                    return ok();
                                },
                                {}},
                               {L"Name",
                                {},
                                [](Object& self, const Args&, VARIANT* r) {
                                    // This is the name as the settings spell it, even if the
                                    // client asked for it in another case.
                                    setText(r, self.key());
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

// Finds a bookmark without regard to case, but gives back the configured spelling: "qrupper"
// yields "QrUpper". Pictures are compared by exact name later, so all of them must carry this one
// form.
std::optional<std::wstring> knownMark(const std::wstring& name) {
    for (const std::wstring& mark : world().config.bookmarks)
        if (lower(mark) == lower(name))
            return mark;
    return std::nullopt;
}

const Kind& bookmarksKind() {
    static const Kind kind{L"Bookmarks",
                           {
                               {L"Exists",
                                {L"Name"},
                                [](Object&, const Args& args, VARIANT* r) {
                                    const auto name = args.text(0);
                                    if (!name)
                                        return missingArgument();
                                    // An unknown name is an ordinary False here, whereas Item
                                    // raises an error for it. A client can therefore test first
                                    // and skip a bookmark that the template lacks.
                                    setBool(r, knownMark(*name).has_value());
                                    return ok();
                                },
                                {}},
                               {L"Item",
                                {L"Index"},
                                [](Object&, const Args& args, VARIANT* r) {
                                    const auto name = args.text(0);
                                    if (!name)
                                        return missingArgument();
                                    const auto mark = knownMark(*name);
                                    if (!mark)
                                        return noMember();
                                    // The key is the configured name that was found, not the text
                                    // the client passed.
                                    giveObject(r, child(bookmarkKind(), {}, *mark));
                                    return ok();
                                },
                                {}},
                               {L"Count",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    // Counts the configured bookmarks, whether or not a picture
                                    // has been put at them.
                                    setLong(r, long(world().config.bookmarks.size()));
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

// Reads and writes one cell of the state, found by the three keys that the table and the cell have
// passed down.
const Kind& cellRangeKind() {
    static const Kind kind{
        L"Range",
        {
            {L"Text",
             {},
             [](Object& self, const Args&, VARIANT* r) {
                 const auto& k = self.keys();
                 // A plain lookup is used because the index operator would insert an empty cell,
                 // and a cell that was merely read would then show up in the report as written.
                 const auto found = state.cells.find({k[0], k[1], k[2]});
                 // An empty cell of Word holds its end-of-cell mark.
                 setText(r,
                         (found == state.cells.end() ? std::wstring() : found->second) + L"\r\a");
                 return ok();
             },
             [](Object& self, const Args&, const VARIANT& v) {
                 if (!open())
                     return noDocument();
                 // No conversion here, unlike the other properties: a number or an empty variant
                 // is refused, so the client has to send cell texts as BSTR.
                 if (v.vt != VT_BSTR)
                     return typeMismatch();
                 const auto& k = self.keys();
                 // A second write replaces the first. The text is stored without the end-of-cell
                 // mark, which is added only on reading, so the report shows just what the client
                 // wrote.
                 state.cells[{k[0], k[1], k[2]}] = std::wstring(
                     v.bstrVal ? v.bstrVal : L"", v.bstrVal ? SysStringLen(v.bstrVal) : 0);
                 return ok();
             }},
        }};
    return kind;
}

const Kind& cellKind() {
    static const Kind kind{L"Cell",
                           {
                               {L"Range",
                                {},
                                [](Object& self, const Args&, VARIANT* r) {
                                    // The keys pass on unchanged, so the range of row 5, column 3
                                    // in the first table carries 1, 5 and 3.
                                    giveObject(r, child(cellRangeKind(), self.keys()));
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

const Kind& tableKind() {
    static const Kind kind{
        L"Table",
        {
            {L"Cell",
             {L"Row", L"Column"},
             [](Object& self, const Args& args, VARIANT* r) {
                 const auto row = args.integer(0);
                 const auto column = args.integer(1);
                 // An index that can't be read as a number is reported in the same way as one that
                 // was left out.
                 if (!row || !column)
                     return missingArgument();
                 // Both limits are inclusive: row 45 and column 40 are accepted, while row 46,
                 // column 41 or a zero raises the error for a missing item.
                 if (*row < 1 || *row > tableRows || *column < 1 || *column > rowCells)
                     return noMember();
                 // The table's own index becomes the first key, so a cell keeps the same key order
                 // as the map in the state.
                 giveObject(r, child(cellKind(), {self.keys()[0], *row, *column}));
                 return ok();
             },
             {}},
        }};
    return kind;
}

const Kind& tablesKind() {
    static const Kind kind{L"Tables",
                           {
                               {L"Item",
                                {L"Index"},
                                [](Object&, const Args& args, VARIANT* r) {
                                    const auto index = args.integer(0);
                                    if (!index)
                                        return missingArgument();
                                    // The document has a single table, so each index other than 1
                                    // is an error, in line with the Count below.
                                    if (*index != 1)
                                        return noMember();
                                    giveObject(r, child(tableKind(), {*index}));
                                    return ok();
                                },
                                {}},
                               {L"Count",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    setLong(r, 1);
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

// Tables and Bookmarks check that the document is still open, so a client that keeps its document
// object after Close gets the application's error instead of a new collection.
const Kind& documentKind() {
    static const Kind kind{L"Document",
                           {
                               {L"Tables",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    if (!open())
                                        return noDocument();
                                    giveObject(r, child(tablesKind()));
                                    return ok();
                                },
                                {}},
                               {L"Bookmarks",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    if (!open())
                                        return noDocument();
                                    giveObject(r, child(bookmarksKind()));
                                    return ok();
                                },
                                {}},
                               {L"Close",
                                {L"SaveChanges", L"OriginalFormat", L"RouteDocument"},
                                [](Object&, const Args& args, VARIANT*) {
                                    if (!open())
                                        return noDocument();
                                    // The argument is recorded as it came, type included, so a
                                    // test can tell False from 0 and from an omitted argument.
                                    state.closeSave =
                                        args.given(0) ? render(*args.at(0)) : L"<missing>";
                                    // Only the state changes. The cells and pictures stay for the
                                    // report, and a second Close fails because no document is
                                    // open.
                                    state.document = DocumentState::Closed;
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

// Open gives the client its document and starts it with empty contents; Count is 1 or 0, since the
// model keeps one document at a time.
const Kind& documentsKind() {
    static const Kind kind{
        L"Documents",
        {
            {L"Open",
             {L"FileName", L"ConfirmConversions", L"ReadOnly", L"AddToRecentFiles",
              L"PasswordDocument", L"PasswordTemplate", L"Revert", L"WritePasswordDocument",
              L"WritePasswordTemplate", L"Format", L"Encoding", L"Visible"},
             [](Object&, const Args& args, VARIANT* r) {
                 const auto file = args.text(0);
                 if (!file)
                     return missingArgument();
                 // Only the existence of the file is checked; its content is never read. The check
                 // precedes all changes, so a failed Open leaves an earlier document as it was.
                 if (GetFileAttributesW(file->c_str()) == INVALID_FILE_ATTRIBUTES)
                     return appError(5174, L"Не удаётся найти этот файл.");
                 state.file = *file;
                 // Index 2 is ReadOnly, the third parameter. A named argument has already been
                 // placed in that slot by Invoke.
                 state.readOnly = args.given(2) ? render(*args.at(2)) : L"<missing>";
                 state.document = DocumentState::Open;
                 // Cells and pictures belong to the document, so a new one starts without them.
                 // The number of prints is left alone and counts over the whole process.
                 state.cells.clear();
                 state.pictures.clear();
                 giveObject(r, child(documentKind()));
                 return ok();
             },
             {}},
            {L"Count",
             {},
             [](Object&, const Args&, VARIANT* r) {
                 setLong(r, open() ? 1 : 0);
                 return ok();
             },
             {}},
        }};
    return kind;
}

// The root of the model: the client reaches every other object from here. Visible comes from the
// shared helper, which keeps a reference to the window part of the state.
const Kind& applicationKind() {
    static const Kind kind{L"Application",
                           {
                               {L"DisplayAlerts",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    setLong(r, state.alerts);
                                    return ok();
                                },
                                [](Object&, const Args&, const VARIANT& v) {
                                    Args value;
                                    value.slots = {&v};
                                    // Any value that converts to a whole number will do, so False
                                    // is stored as 0.
                                    const auto alerts = value.integer(0);
                                    if (!alerts)
                                        return typeMismatch();
                                    state.alerts = *alerts;
                                    return ok();
                                }},
                               visibleMember(state.window),
                               {L"Documents",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    giveObject(r, child(documentsKind()));
                                    return ok();
                                },
                                {}},
                               {L"ActiveDocument",
                                {},
                                [](Object&, const Args&, VARIANT* r) {
                                    if (!open())
                                        return noDocument();
                                    // Each call makes a new object for the same document, so a
                                    // client has to release every one it gets.
                                    giveObject(r, child(documentKind()));
                                    return ok();
                                },
                                {}},
                               {L"PrintOut",
                                {L"Background", L"Append", L"Range", L"OutputFileName", L"From",
                                 L"To", L"Item", L"Copies"},
                                [](Object&, const Args&, VARIANT*) {
                                    if (!open())
                                        return noDocument();
                                    // Nothing is sent to a printer. The call is only counted, and
                                    // its arguments, such as the number of copies, can be seen in
                                    // the call's line of the log.
                                    ++state.prints;
                                    return ok();
                                },
                                {}},
                               {L"Quit",
                                {L"SaveChanges", L"OriginalFormat", L"RouteDocument"},
                                [](Object&, const Args& args, VARIANT*) {
                                    state.quitSave =
                                        args.given(0) ? render(*args.at(0)) : L"<missing>";
                                    // Quit only leaves a request. The client still holds this
                                    // object, so the process ends when the last reference is
                                    // released, or after the timer's grace period. An open
                                    // document is reported as open, since Quit doesn't close it.
                                    world().quitRequested = true;
                                    return ok();
                                },
                                {}},
                           }};
    return kind;
}

const wchar_t* documentText(DocumentState s) {
    switch (s) {
    case DocumentState::None:
        return L"none";
    case DocumentState::Open:
        return L"open";
    case DocumentState::Closed:
        return L"closed";
    }
    // Reached only by a value outside the enumeration; it gives the function a result on every
    // path.
    return L"?";
}

// Called through the World's report function once the message loop has ended, so it shows the
// final state and not single steps.
void report() {
    Log& log = world().log;
    reportVisibility(state.window);
    log.line(L"state\talerts\t" + std::to_wstring(state.alerts));
    log.line(L"state\tdocument\t" + std::wstring(documentText(state.document)));
    log.line(L"state\tfile\t" + state.file);
    log.line(L"state\treadonly\t" + state.readOnly);
    log.line(L"state\tprinted\t" + std::to_wstring(state.prints));
    log.line(L"state\tclose\t" + state.closeSave);
    log.line(L"state\tquit\t" + state.quitSave);
    // Texts are escaped so that a tab or line break in a cell can't be taken for a field or an
    // event. Row 10 follows row 2, because the keys are compared as numbers.
    for (const auto& [where, text] : state.cells)
        log.line(L"cell\t" + std::to_wstring(where[0]) + L"\t" + std::to_wstring(where[1]) + L"\t" +
                 std::to_wstring(where[2]) + L"\t" + escape(text));
    // Pictures come in the order in which they were inserted.
    for (const Picture& p : state.pictures)
        log.line(L"picture\t" + p.mark + L"\t" + (p.png ? L"png" : L"not a picture") + L"\t" +
                 number(p.width) + L"\t" + number(p.height));
}

} // namespace

// The object is returned with one reference, which the class factory drops after giving the client
// its own. The path "Word" is the root that later paths grow from, as in Word.Documents.Count, and
// so the start of what FailAt has to match after the kind of call.
Object* makeWordApplication() {
    world().report = report;
    return new Object(applicationKind(), L"Word");
}

} // namespace standin
