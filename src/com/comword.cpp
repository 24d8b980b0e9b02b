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

ComResult<WordApplication> WordApplication::start() {
    ComResult<Dispatch> created = createServer(L"Word.Application", L"Microsoft Word");
    if (!created)
        return created.error();
    return fromObject(created.value().get());
}

ComResult<WordApplication> WordApplication::fromObject(IDispatch* application) {
    WordApplication word(application, L"Microsoft Word");
    if (ComStatus off = word.turnAlertsOff(Variant::integer(alertsNone)); !off)
        return off.error();
    return word;
}

ComStatus WordApplication::openDocument(std::wstring_view path) {
    ComResult<Dispatch> documents = getObject(app(), L"Documents");
    if (!documents)
        return failed(documents.error(), L"открыть шаблон");
    return worded(statusOf(callMethod(documents.value().get(), L"Open", {},
                                      {{L"FileName", Variant::text(path)},
                                       {L"ConfirmConversions", Variant::boolean(false)},
                                       {L"ReadOnly", Variant::boolean(true)},
                                       {L"AddToRecentFiles", Variant::boolean(false)}})),
                  L"открыть шаблон «" + std::wstring(path) + L"»");
}

ComStatus WordApplication::setVisible(bool visible) {
    return worded(putProperty(app(), L"Visible", Variant::boolean(visible)),
                  visible ? L"показать своё окно" : L"скрыть своё окно");
}

ComStatus WordApplication::setCellText(int table, int row, int column, std::wstring_view text) {
    ComResult<Dispatch> range =
        objectAt(app(), {{L"ActiveDocument"},
                         {L"Tables"},
                         {L"Item", {Variant::integer(table)}, true},
                         {L"Cell", {Variant::integer(row), Variant::integer(column)}, true},
                         {L"Range"}});
    ComStatus written =
        range ? putProperty(range.value().get(), L"Text", Variant::text(wordParagraphs(text)))
              : ComStatus(range.error());
    if (written)
        return {};
    ComError error =
        failed(written.error(), L"записать текст в ячейку (таблица " + std::to_wstring(table) +
                                    L", строка " + std::to_wstring(row) + L", столбец " +
                                    std::to_wstring(column) + L")");
    if (written.error().applicationNumber == noSuchMember)
        error.kind = ComErrorKind::NoSuchCell;
    return error;
}

ComResult<bool> WordApplication::insertPicture(std::wstring_view bookmark,
                                               std::wstring_view imagePath, double widthPoints,
                                               double heightPoints) {
    const std::wstring where = L"вставить рисунок в закладку «" + std::wstring(bookmark) + L"»";
    ComResult<Dispatch> bookmarks = objectAt(app(), {{L"ActiveDocument"}, {L"Bookmarks"}});
    if (!bookmarks)
        return failed(bookmarks.error(), where);
    ComResult<Variant> exists =
        callMethod(bookmarks.value().get(), L"Exists", {Variant::text(bookmark)});
    ComResult<double> found =
        exists ? exists.value().toNumber() : ComResult<double>(exists.error());
    if (!found)
        return failed(found.error(), where);
    if (found.value() == 0)
        return false;
    ComResult<Dispatch> shapes =
        objectAt(bookmarks.value().get(),
                 {{L"Item", {Variant::text(bookmark)}, true}, {L"Range"}, {L"InlineShapes"}});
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
        if (ComStatus sized = putProperty(shape.value().get(), name, Variant::real(value)); !sized)
            return failed(sized.error(), where);
    }
    return true;
}

ComStatus WordApplication::printOut() {
    return worded(
        statusOf(callMethod(app(), L"PrintOut", {}, {{L"Background", Variant::boolean(false)}})),
        L"напечатать документ");
}

ComStatus WordApplication::closeDocument() {
    ComResult<Dispatch> document = getObject(app(), L"ActiveDocument");
    ComStatus closed =
        document ? statusOf(callMethod(document.value().get(), L"Close", {},
                                       {{L"SaveChanges", Variant::integer(doNotSaveChanges)}}))
                 : ComStatus(document.error());
    return worded(closed, L"закрыть документ");
}

ComStatus WordApplication::quit() {
    return worded(statusOf(callMethod(app(), L"Quit", {},
                                      {{L"SaveChanges", Variant::integer(doNotSaveChanges)}})),
                  L"завершить работу");
}

} // namespace kvitor::com
