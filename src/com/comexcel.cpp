#include "com/comexcel.h"

#include "com/dispatch.h"

namespace kvitor::com {

namespace {

bool sameName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

constexpr long msoFalse = 0;
constexpr long msoTrue = -1;

} // namespace

ComError ExcelApplication::failed(const ComError& error, std::wstring_view action) const {
    return ApplicationObject::failed(error, L"Microsoft Excel", action);
}

ComResult<ExcelApplication> ExcelApplication::start() {
    ComResult<Dispatch> created = createLocalServer(L"Excel.Application");
    if (!created) {
        ComError error = created.error();
        if (error.kind == ComErrorKind::NotInstalled)
            error.message = L"Microsoft Excel не найден: на этом компьютере не зарегистрирован "
                            L"объект «Excel.Application» (код " +
                            hexCode(error.code) + L").";
        else
            error.message = L"Не удалось запустить Microsoft Excel. " + error.message;
        return error;
    }
    return fromObject(created.value().get());
}

ComResult<ExcelApplication> ExcelApplication::fromObject(IDispatch* application) {
    ExcelApplication excel(application);
    ComStatus alerts = putProperty(application, L"DisplayAlerts", Variant::boolean(false));
    if (!alerts) {
        // Nobody else will ever see this instance: end it rather than leave it hidden.
        (void)excel.quit();
        return excel.failed(alerts.error(), L"отключить свои предупреждения");
    }
    return excel;
}

ComStatus ExcelApplication::openWorkbook(std::wstring_view path) {
    ComResult<Dispatch> workbooks = getObject(app(), L"Workbooks");
    if (!workbooks)
        return failed(workbooks.error(), L"открыть шаблон");
    ComResult<Variant> opened = callMethod(workbooks.value().get(), L"Open", {Variant::text(path)});
    if (!opened)
        return failed(opened.error(), L"открыть шаблон «" + std::wstring(path) + L"»");
    return {};
}

ComStatus ExcelApplication::setVisible(bool visible) {
    ComStatus done = putProperty(app(), L"Visible", Variant::boolean(visible));
    if (!done)
        return failed(done.error(), visible ? L"показать своё окно" : L"скрыть своё окно");
    return {};
}

ComStatus ExcelApplication::activateWorksheet(std::wstring_view name) {
    const std::wstring action = L"сделать активным лист «" + std::wstring(name) + L"»";
    ComResult<Dispatch> sheets = getObject(app(), L"Worksheets");
    if (!sheets)
        return failed(sheets.error(), action);
    ComResult<Dispatch> sheet = callObject(sheets.value().get(), L"Item", {Variant::text(name)});
    if (!sheet)
        return failed(sheet.error(), action);
    ComResult<Variant> activated = callMethod(sheet.value().get(), L"Activate");
    if (!activated)
        return failed(activated.error(), action);
    return {};
}

ComResult<std::wstring> ExcelApplication::range(std::wstring_view address) {
    const std::wstring action = L"прочитать ячейку «" + std::wstring(address) + L"»";
    ComResult<Dispatch> cell = getObject(app(), L"Range", {Variant::text(address)});
    if (!cell)
        return failed(cell.error(), action);
    ComResult<Variant> value = getProperty(cell.value().get(), L"Value");
    if (!value)
        return failed(value.error(), action);
    ComResult<std::wstring> text = value.value().toText();
    if (!text)
        return failed(text.error(), action);
    return text;
}

ComStatus ExcelApplication::setRange(std::wstring_view address, std::wstring_view text) {
    const std::wstring action = L"записать текст в ячейку «" + std::wstring(address) + L"»";
    ComResult<Dispatch> cell = getObject(app(), L"Range", {Variant::text(address)});
    if (!cell)
        return failed(cell.error(), action);
    ComStatus written = putProperty(cell.value().get(), L"Value", Variant::text(text));
    if (!written)
        return failed(written.error(), action);
    return {};
}

ComResult<bool> ExcelApplication::insertPicture(std::wstring_view name, std::wstring_view imagePath,
                                                double insetPoints, double widthPoints,
                                                double heightPoints) {
    const std::wstring where = L"вставить рисунок в ячейку «" + std::wstring(name) + L"»";
    ComResult<Dispatch> workbook = getObject(app(), L"ActiveWorkbook");
    if (!workbook)
        return failed(workbook.error(), where);
    ComResult<Dispatch> names = getObject(workbook.value().get(), L"Names");
    if (!names)
        return failed(names.error(), where);
    ComResult<Variant> countValue = getProperty(names.value().get(), L"Count");
    if (!countValue)
        return failed(countValue.error(), where);
    ComResult<double> count = countValue.value().toNumber();
    if (!count)
        return failed(count.error(), where);

    Dispatch range;
    for (long i = 1; i <= static_cast<long>(count.value()) && !range; ++i) {
        ComResult<Dispatch> item = callObject(names.value().get(), L"Item", {Variant::integer(i)});
        if (!item)
            return failed(item.error(), where);
        ComResult<Variant> itemName = getProperty(item.value().get(), L"Name");
        if (!itemName)
            return failed(itemName.error(), where);
        ComResult<std::wstring> text = itemName.value().toText();
        if (!text)
            return failed(text.error(), where);
        std::wstring_view bare = text.value();
        if (const std::size_t bang = bare.rfind(L'!'); bang != std::wstring_view::npos)
            bare = bare.substr(bang + 1);
        if (!sameName(bare, name))
            continue;
        // A name that refers to no range (a formula, #REF!) is no place for a picture.
        ComResult<Dispatch> refers = getObject(item.value().get(), L"RefersToRange");
        if (refers)
            range = refers.value();
    }
    if (!range)
        return false;

    ComResult<Dispatch> sheet = getObject(app(), L"ActiveSheet");
    if (!sheet)
        return failed(sheet.error(), where);
    ComResult<Dispatch> rangeSheet = getObject(range.get(), L"Worksheet");
    if (!rangeSheet)
        return failed(rangeSheet.error(), where);
    ComResult<Variant> activeName = getProperty(sheet.value().get(), L"Name");
    ComResult<Variant> rangeSheetName = getProperty(rangeSheet.value().get(), L"Name");
    if (!activeName)
        return failed(activeName.error(), where);
    if (!rangeSheetName)
        return failed(rangeSheetName.error(), where);
    ComResult<std::wstring> activeText = activeName.value().toText();
    ComResult<std::wstring> rangeText = rangeSheetName.value().toText();
    if (!activeText || !rangeText || !sameName(activeText.value(), rangeText.value()))
        return false;

    double position[2] = {0, 0};
    const wchar_t* const edges[2] = {L"Left", L"Top"};
    for (int i = 0; i < 2; ++i) {
        ComResult<Variant> edge = getProperty(range.get(), edges[i]);
        if (!edge)
            return failed(edge.error(), where);
        ComResult<double> points = edge.value().toNumber();
        if (!points)
            return failed(points.error(), where);
        position[i] = points.value() + insetPoints;
    }
    ComResult<Dispatch> shapes = getObject(sheet.value().get(), L"Shapes");
    if (!shapes)
        return failed(shapes.error(), where);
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
    ComResult<Dispatch> sheet = getObject(app(), L"ActiveSheet");
    if (!sheet)
        return failed(sheet.error(), L"напечатать лист");
    ComResult<Variant> printed = callMethod(sheet.value().get(), L"PrintOut");
    if (!printed)
        return failed(printed.error(), L"напечатать лист");
    return {};
}

ComStatus ExcelApplication::closeWorkbook() {
    ComResult<Dispatch> workbook = getObject(app(), L"ActiveWorkbook");
    if (!workbook)
        return failed(workbook.error(), L"закрыть книгу");
    ComResult<Variant> closed = callMethod(workbook.value().get(), L"Close", {},
                                           {{L"SaveChanges", Variant::boolean(false)}});
    if (!closed)
        return failed(closed.error(), L"закрыть книгу");
    return {};
}

ComStatus ExcelApplication::quit() {
    ComResult<Variant> quitted = callMethod(app(), L"Quit");
    if (!quitted)
        return failed(quitted.error(), L"завершить работу");
    return {};
}

} // namespace kvitor::com
