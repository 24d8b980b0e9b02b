#include "com/comword.h"

#include "com/dispatch.h"

namespace kvitor::com {

namespace {

// Word's error for a member of a collection that does not exist: Tables(n) beyond
// the last table, Cell(r, c) beyond the row or a merged-away cell.
constexpr int noSuchMember = 5941;
constexpr long doNotSaveChanges = 0; // wdDoNotSaveChanges
constexpr long alertsNone = 0;       // wdAlertsNone

} // namespace

std::wstring wordParagraphs(std::wstring_view text) {
    std::wstring result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            result += L'\r';
            ++i;
        } else if (c == L'\n') {
            result += L'\r';
        } else {
            result += c;
        }
    }
    return result;
}

ComError WordApplication::failed(const ComError& error, std::wstring_view action) const {
    return ApplicationObject::failed(error, L"Microsoft Word", action);
}

ComResult<WordApplication> WordApplication::start() {
    ComResult<Dispatch> created = createLocalServer(L"Word.Application");
    if (!created) {
        ComError error = created.error();
        if (error.kind == ComErrorKind::NotInstalled)
            error.message = L"Microsoft Word не найден: на этом компьютере не зарегистрирован "
                            L"объект «Word.Application» (код " +
                            hexCode(error.code) + L").";
        else
            error.message = L"Не удалось запустить Microsoft Word. " + error.message;
        return error;
    }
    return fromObject(created.value().get());
}

ComResult<WordApplication> WordApplication::fromObject(IDispatch* application) {
    WordApplication word(application);
    ComStatus alerts = putProperty(application, L"DisplayAlerts", Variant::integer(alertsNone));
    if (!alerts) {
        // Nobody else will ever see this instance: end it rather than leave it hidden.
        (void)word.quit();
        return word.failed(alerts.error(), L"отключить свои предупреждения");
    }
    return word;
}

ComStatus WordApplication::openDocument(std::wstring_view path) {
    ComResult<Dispatch> documents = getObject(app(), L"Documents");
    if (!documents)
        return failed(documents.error(), L"открыть шаблон");
    ComResult<Variant> opened = callMethod(documents.value().get(), L"Open", {},
                                           {{L"FileName", Variant::text(path)},
                                            {L"ConfirmConversions", Variant::boolean(false)},
                                            {L"ReadOnly", Variant::boolean(true)},
                                            {L"AddToRecentFiles", Variant::boolean(false)}});
    if (!opened)
        return failed(opened.error(), L"открыть шаблон «" + std::wstring(path) + L"»");
    return {};
}

ComStatus WordApplication::setVisible(bool visible) {
    ComStatus done = putProperty(app(), L"Visible", Variant::boolean(visible));
    if (!done)
        return failed(done.error(), visible ? L"показать своё окно" : L"скрыть своё окно");
    return {};
}

ComStatus WordApplication::setCellText(int table, int row, int column, std::wstring_view text) {
    const std::wstring where = L"записать текст в ячейку (таблица " + std::to_wstring(table) +
                               L", строка " + std::to_wstring(row) + L", столбец " +
                               std::to_wstring(column) + L")";
    auto fail = [&](const ComError& error) {
        ComError result = failed(error, where);
        if (error.applicationNumber == noSuchMember)
            result.kind = ComErrorKind::NoSuchCell;
        return result;
    };
    ComResult<Dispatch> document = getObject(app(), L"ActiveDocument");
    if (!document)
        return fail(document.error());
    ComResult<Dispatch> tables = getObject(document.value().get(), L"Tables");
    if (!tables)
        return fail(tables.error());
    ComResult<Dispatch> tableObject =
        callObject(tables.value().get(), L"Item", {Variant::integer(table)});
    if (!tableObject)
        return fail(tableObject.error());
    ComResult<Dispatch> cell = callObject(tableObject.value().get(), L"Cell",
                                          {Variant::integer(row), Variant::integer(column)});
    if (!cell)
        return fail(cell.error());
    ComResult<Dispatch> range = getObject(cell.value().get(), L"Range");
    if (!range)
        return fail(range.error());
    ComStatus written =
        putProperty(range.value().get(), L"Text", Variant::text(wordParagraphs(text)));
    if (!written)
        return fail(written.error());
    return {};
}

ComResult<bool> WordApplication::insertPicture(std::wstring_view bookmark,
                                               std::wstring_view imagePath, double widthPoints,
                                               double heightPoints) {
    const std::wstring where = L"вставить рисунок в закладку «" + std::wstring(bookmark) + L"»";
    ComResult<Dispatch> document = getObject(app(), L"ActiveDocument");
    if (!document)
        return failed(document.error(), where);
    ComResult<Dispatch> bookmarks = getObject(document.value().get(), L"Bookmarks");
    if (!bookmarks)
        return failed(bookmarks.error(), where);
    ComResult<Variant> exists =
        callMethod(bookmarks.value().get(), L"Exists", {Variant::text(bookmark)});
    if (!exists)
        return failed(exists.error(), where);
    ComResult<double> found = exists.value().toNumber();
    if (!found)
        return failed(found.error(), where);
    if (found.value() == 0)
        return false;
    ComResult<Dispatch> mark =
        callObject(bookmarks.value().get(), L"Item", {Variant::text(bookmark)});
    if (!mark)
        return failed(mark.error(), where);
    ComResult<Dispatch> range = getObject(mark.value().get(), L"Range");
    if (!range)
        return failed(range.error(), where);
    ComResult<Dispatch> shapes = getObject(range.value().get(), L"InlineShapes");
    if (!shapes)
        return failed(shapes.error(), where);
    ComResult<Dispatch> shape = callObject(shapes.value().get(), L"AddPicture", {},
                                           {{L"FileName", Variant::text(imagePath)},
                                            {L"LinkToFile", Variant::boolean(false)},
                                            {L"SaveWithDocument", Variant::boolean(true)}});
    if (!shape)
        return failed(shape.error(), where);
    for (const auto& [name, value] :
         {std::pair{L"Width", widthPoints}, std::pair{L"Height", heightPoints}}) {
        ComStatus sized = putProperty(shape.value().get(), name, Variant::real(value));
        if (!sized)
            return failed(sized.error(), where);
    }
    return true;
}

ComStatus WordApplication::printOut() {
    ComResult<Variant> printed =
        callMethod(app(), L"PrintOut", {}, {{L"Background", Variant::boolean(false)}});
    if (!printed)
        return failed(printed.error(), L"напечатать документ");
    return {};
}

ComStatus WordApplication::closeDocument() {
    ComResult<Dispatch> document = getObject(app(), L"ActiveDocument");
    if (!document)
        return failed(document.error(), L"закрыть документ");
    ComResult<Variant> closed = callMethod(document.value().get(), L"Close", {},
                                           {{L"SaveChanges", Variant::integer(doNotSaveChanges)}});
    if (!closed)
        return failed(closed.error(), L"закрыть документ");
    return {};
}

ComStatus WordApplication::quit() {
    ComResult<Variant> quitted =
        callMethod(app(), L"Quit", {}, {{L"SaveChanges", Variant::integer(doNotSaveChanges)}});
    if (!quitted)
        return failed(quitted.error(), L"завершить работу");
    return {};
}

} // namespace kvitor::com
