/*
 * Drives one Excel instance by calling members of its COM object by name. start() launches the
 * server and fromObject() prepares it; the other methods fetch the sheet, cell or workbook they
 * need afresh from app(), so the current workbook and sheet are state held by Excel, not here. A
 * workbook must therefore be opened before cells are read, written or printed. A COM failure comes
 * back through failed() with the attempted action in its text.
 */
#include "printing/com/comexcel.h"

#include "printing/com/dispatch.h"

namespace kvitor::com {

// Adds the application name for the methods below, which pass only `action`, an infinitive phrase
// such as «закрыть книгу».
ComError ExcelApplication::failed(const ComError& error, std::wstring_view action) const {
    return ApplicationObject::failed(error, L"Microsoft Excel", action);
}

ComResult<ExcelApplication> ExcelApplication::start() {
    ComResult<Dispatch> created = createLocalServer(L"Excel.Application");
    if (!created) {
        ComError error = created.error();
        // A missing registration gets a complete message of its own with the code in hexadecimal;
        // other failures keep the original reason after the general sentence. Only the text
        // changes, so callers can still test `kind` and `code`.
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
    // Done before any workbook is opened: a modal question in a hidden window has nobody to answer
    // it and would block the automation call.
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
    // Excel makes the opened workbook the active one, which printOut() and closeWorkbook() rely
    // on. The path should be absolute, since Excel resolves a relative one against its own current
    // folder.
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
    // The name goes as text because Item also accepts a number as a position: text "2" finds the
    // sheet named 2, number 2 the second sheet.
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
    // Range asked of the application itself means the active sheet, so activateWorksheet() decides
    // which sheet is read.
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
    // Excel interprets assigned text as if it were typed: "007" becomes the number 7 in a General
    // cell but stays "007" in one formatted as Text.
    ComStatus written = putProperty(cell.value().get(), L"Value", Variant::text(text));
    if (!written)
        return failed(written.error(), action);
    return {};
}

ComStatus ExcelApplication::printOut() {
    // Only the active sheet is printed, not the whole workbook.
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
    // SaveChanges is passed by name, leaving the positional list empty. False discards the filled
    // cells, so the template on disk keeps its content.
    ComResult<Variant> closed = callMethod(workbook.value().get(), L"Close", {},
                                           {{L"SaveChanges", Variant::boolean(false)}});
    if (!closed)
        return failed(closed.error(), L"закрыть книгу");
    return {};
}

ComStatus ExcelApplication::quit() {
    // Excel's process can outlive a successful Quit while COM references to it are held, so the
    // application object must be released afterwards.
    ComResult<Variant> quitted = callMethod(app(), L"Quit");
    if (!quitted)
        return failed(quitted.error(), L"завершить работу");
    return {};
}

} // namespace kvitor::com
