/*
 * Drives Excel through late-bound IDispatch calls. start() or fromObject() gives an application
 * with its alerts off. openWorkbook() comes next, because the cell, picture, print and close calls
 * address whatever workbook or sheet is active; activateWorksheet() chooses the sheet for them. A
 * failing COM call comes back as an error worded with the Russian action that was under way.
 */
#include "com/comexcel.h"

#include "com/dispatch.h"

namespace kvitor::com {

namespace {

// Ignores case without depending on the locale. The lengths are passed because views need not end
// in null; a failed comparison returns 0 and so counts as unequal.
bool sameName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Office's three-state values: true is -1, not 1.
constexpr long msoFalse = 0;
constexpr long msoTrue = -1;

} // namespace

namespace {

// The text of a property; the first failure on the way.
ComResult<std::wstring> textOf(IDispatch* object, std::wstring_view name) {
    // Two things can fail here, reading the property and turning its value into text; the caller
    // gets whichever came first.
    ComResult<Variant> value = getProperty(object, name);
    if (!value)
        return value.error();
    return value.value().toText();
}

ComResult<double> numberOf(IDispatch* object, std::wstring_view name) {
    ComResult<Variant> value = getProperty(object, name);
    if (!value)
        return value.error();
    return value.value().toNumber();
}

// The range of the workbook's defined name (Excel's own comparison of names, a sheet's
// prefix left out); a null Dispatch when no name refers to a range of that name.
ComResult<Dispatch> namedRange(IDispatch* application, std::wstring_view name) {
    // Walks the names one by one instead of asking for one by key, so a missing name is an
    // ordinary result and not a COM error.
    ComResult<Dispatch> names = objectAt(application, {{L"ActiveWorkbook"}, {L"Names"}});
    if (!names)
        return names.error();
    ComResult<double> count = numberOf(names.value().get(), L"Count");
    if (!count)
        return count.error();
    // Office collections count from 1.
    for (long i = 1; i <= static_cast<long>(count.value()); ++i) {
        ComResult<Dispatch> item = callObject(names.value().get(), L"Item", {Variant::integer(i)});
        if (!item)
            return item.error();
        ComResult<std::wstring> text = textOf(item.value().get(), L"Name");
        if (!text)
            return text.error();
        std::wstring_view bare = text.value();
        // A name local to a sheet comes with its prefix: "Лист1!Печать" is compared as "Печать".
        // The last bang is used, since what follows it is the name itself.
        if (const std::size_t bang = bare.rfind(L'!'); bang != std::wstring_view::npos)
            bare = bare.substr(bang + 1);
        // The search also goes on after a match whose RefersToRange fails: the same bare name may
        // exist on several sheets, and the first one that yields a range wins.
        if (!sameName(bare, name))
            continue;
        // A name that refers to no range (a formula, #REF!) is no place for a picture.
        if (ComResult<Dispatch> refers = getObject(item.value().get(), L"RefersToRange"))
            return refers;
    }
    // A success holding null, which insertPicture() turns into false.
    return Dispatch();
}

} // namespace

ComResult<ExcelApplication> ExcelApplication::start() {
    ComResult<Dispatch> created = createServer(L"Excel.Application", L"Microsoft Excel");
    if (!created)
        return created.error();
    // fromObject() takes a reference of its own, so the application survives when created lets go
    // of its one.
    return fromObject(created.value().get());
}

// On failure turnAlertsOff() has already told the application to quit, so a caller passing in its
// own application must not count on it afterwards.
ComResult<ExcelApplication> ExcelApplication::fromObject(IDispatch* application) {
    ExcelApplication excel(application, L"Microsoft Excel");
    if (ComStatus off = excel.turnAlertsOff(Variant::boolean(false)); !off)
        return off.error();
    return excel;
}

// The opened workbook becomes the active one, and that is how the later calls find it; no link to
// it is kept here.
ComStatus ExcelApplication::openWorkbook(std::wstring_view path) {
    ComResult<Dispatch> workbooks = getObject(app(), L"Workbooks");
    if (!workbooks)
        return failed(workbooks.error(), L"открыть шаблон");
    return worded(statusOf(callMethod(workbooks.value().get(), L"Open", {Variant::text(path)})),
                  L"открыть шаблон «" + std::wstring(path) + L"»");
}

ComStatus ExcelApplication::setVisible(bool visible) {
    return worded(putProperty(app(), L"Visible", Variant::boolean(visible)),
                  visible ? L"показать своё окно" : L"скрыть своё окно");
}

ComStatus ExcelApplication::activateWorksheet(std::wstring_view name) {
    // An unknown sheet name already fails at this lookup and is reported with the same wording as
    // a failed activation.
    ComResult<Dispatch> sheet =
        objectAt(app(), {{L"Worksheets"}, {L"Item", {Variant::text(name)}, true}});
    ComStatus activated =
        sheet ? statusOf(callMethod(sheet.value().get(), L"Activate")) : ComStatus(sheet.error());
    return worded(activated, L"сделать активным лист «" + std::wstring(name) + L"»");
}

ComResult<std::wstring> ExcelApplication::range(std::wstring_view address) {
    // Asked of the application, Range means the active sheet, so the same address reads another
    // cell after activateWorksheet().
    ComResult<Dispatch> cell = getObject(app(), L"Range", {Variant::text(address)});
    ComResult<std::wstring> text =
        cell ? textOf(cell.value().get(), L"Value") : ComResult<std::wstring>(cell.error());
    return worded(std::move(text), L"прочитать ячейку «" + std::wstring(address) + L"»");
}

// Excel treats a string put into Value like typed input: "007" becomes the number 7 unless the
// cell has the text format.
ComStatus ExcelApplication::setRange(std::wstring_view address, std::wstring_view text) {
    ComResult<Dispatch> cell = objectAt(app(), {{L"Range", {Variant::text(address)}}});
    ComStatus written = cell ? putProperty(cell.value().get(), L"Value", Variant::text(text))
                             : ComStatus(cell.error());
    return worded(written, L"записать текст в ячейку «" + std::wstring(address) + L"»");
}

// False means there is no place for the picture: no such named range, or one on a sheet other than
// the active one. An error means that a call to Excel failed. In both cases nothing has been
// inserted, as AddPicture comes last.
ComResult<bool> ExcelApplication::insertPicture(std::wstring_view name, std::wstring_view imagePath,
                                                double insetPoints, double widthPoints,
                                                double heightPoints) {
    const std::wstring where = L"вставить рисунок в ячейку «" + std::wstring(name) + L"»";
    ComResult<Dispatch> found = namedRange(app(), name);
    if (!found)
        return failed(found.error(), where);
    // Refers into found, which therefore has to stay alive to the end.
    const Dispatch& range = found.value();
    if (!range)
        return false;

    // The picture goes onto the active sheet, while the range's coordinates are those of its own
    // sheet, so the two must be the same.
    ComResult<Dispatch> sheet = getObject(app(), L"ActiveSheet");
    if (!sheet)
        return failed(sheet.error(), where);
    ComResult<Dispatch> rangeSheet = getObject(range.get(), L"Worksheet");
    if (!rangeSheet)
        return failed(rangeSheet.error(), where);
    // A sheet whose name cannot be read fails; one whose name is no text is another sheet.
    ComResult<Variant> activeName = getProperty(sheet.value().get(), L"Name");
    if (!activeName)
        return failed(activeName.error(), where);
    ComResult<Variant> rangeSheetName = getProperty(rangeSheet.value().get(), L"Name");
    if (!rangeSheetName)
        return failed(rangeSheetName.error(), where);
    // Comparing names is enough to identify the sheet: within a workbook they are unique
    // regardless of case.
    ComResult<std::wstring> activeText = activeName.value().toText();
    ComResult<std::wstring> rangeText = rangeSheetName.value().toText();
    if (!activeText || !rangeText || !sameName(activeText.value(), rangeText.value()))
        return false;

    // Left, then top, in points from the sheet's top left corner. The inset is added to both: a
    // cell at 48 and 120 with an inset of 2 puts the picture at 50 and 122.
    double position[2] = {0, 0};
    const wchar_t* const edges[2] = {L"Left", L"Top"};
    for (int i = 0; i < 2; ++i) {
        ComResult<double> points = numberOf(range.get(), edges[i]);
        if (!points)
            return failed(points.error(), where);
        position[i] = points.value() + insetPoints;
    }
    ComResult<Dispatch> shapes = getObject(sheet.value().get(), L"Shapes");
    if (!shapes)
        return failed(shapes.error(), where);
    // The arguments go by position: file, link to file, save with document, left, top, width,
    // height. Not linked but saved means that the workbook holds its own copy and does not depend
    // on the image file later.
    ComResult<Variant> added =
        callMethod(shapes.value().get(), L"AddPicture",
                   {Variant::text(imagePath), Variant::integer(msoFalse), Variant::integer(msoTrue),
                    Variant::real(position[0]), Variant::real(position[1]),
                    Variant::real(widthPoints), Variant::real(heightPoints)});
    if (!added)
        return failed(added.error(), where);
    return true;
}

ComStatus ExcelApplication::printOut() {
    // Only the active sheet is printed, not the whole workbook.
    ComResult<Dispatch> sheet = getObject(app(), L"ActiveSheet");
    ComStatus printed =
        sheet ? statusOf(callMethod(sheet.value().get(), L"PrintOut")) : ComStatus(sheet.error());
    return worded(printed, L"напечатать лист");
}

ComStatus ExcelApplication::closeWorkbook() {
    // SaveChanges is passed by name, with no positional arguments. False discards what was filled
    // in, so the file that was opened stays as it was, and Excel has no reason to ask.
    ComResult<Dispatch> workbook = getObject(app(), L"ActiveWorkbook");
    ComStatus closed = workbook ? statusOf(callMethod(workbook.value().get(), L"Close", {},
                                                      {{L"SaveChanges", Variant::boolean(false)}}))
                                : ComStatus(workbook.error());
    return worded(closed, L"закрыть книгу");
}

// Asks Excel to end but keeps the reference; that goes with release() or the destructor.
ComStatus ExcelApplication::quit() {
    return worded(statusOf(callMethod(app(), L"Quit")), L"завершить работу");
}

} // namespace kvitor::com
