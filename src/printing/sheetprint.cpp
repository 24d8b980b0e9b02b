/*
 * Fills one worksheet of a template in a spreadsheet application and then prints it or leaves it
 * open for viewing. printWorksheet() goes strictly forward: start, open, show or hide, activate,
 * write cells, place pictures, finish. An OfficeSession owns the application from its start, and
 * each later failure returns through its fail(), so no step cleans up by itself. Cell operations
 * go one at a time through applySheetWrite().
 */
#include "printing/sheetprint.h"

#include "printing/officesession.h"

#include <QFileInfo>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

const detail::OfficeWords& sheetWords() {
    static const detail::OfficeWords words{u"табличный процессор"_s, u"табличного процессора"_s,
                                           u"книгу"_s, u"Книга закрыта без сохранения."_s,
                                           u"Табличный процессор завершён."_s};
    return words;
}

} // namespace

Status applySheetWrite(Spreadsheet& sheet, const SheetCellWrite& write) {
    const QString mark = write.asTextEntry ? u"'"_s : QString();
    if (write.mode == SheetCellWrite::Mode::Set)
        return sheet.setRange(write.address, mark + write.text);
    // An append needs the stored content first; if it can't be read, nothing is written. Adding
    // "Paul" to a cell that reads "Smith" stores "'Smith Paul" for a text entry, with the
    // apostrophe once, at the very front.
    const Result<QString> current = sheet.range(write.address);
    if (!current)
        return Error{current.error()};
    return sheet.setRange(write.address, mark + current.value() + u' ' + write.text);
}

Status printWorksheet(OfficeEngine& engine, const QString& templatePath, const QString& worksheet,
                      const QList<SheetCellWrite>& writes, bool preview,
                      const std::function<bool()>& previewNow,
                      const QList<MarkedPicture>& pictures) {
    Result<std::unique_ptr<Spreadsheet>> created = engine.createSpreadsheet();
    // There is no session yet, so this failure is returned directly and not through
    // session.fail().
    if (!created)
        return Error{
            detail::failureText(u"Не удалось запустить табличный процессор."_s, created.error())};
    detail::OfficeSession<Spreadsheet> session(std::move(created).value(), sheetWords());
    Spreadsheet& sheet = session.app();
    const QString templateName = QFileInfo(templatePath).fileName();

    if (const Status s = sheet.openWorkbook(templatePath); !s)
        return session.fail(u"Не удалось открыть шаблон «%1»."_s.arg(templateName), s.error());
    // Told to the session only after the open succeeded, so that an earlier failure does not count
    // a workbook as open.
    session.fileOpened();

    if (const Status s = sheet.setVisible(preview); !s)
        return session.fail(u"Не удалось показать или скрыть окно табличного процессора."_s,
                            s.error());

    // The writes carry bare addresses such as "l2", so the right sheet has to be active before the
    // first of them.
    if (const Status s = sheet.activateWorksheet(worksheet); !s)
        return session.fail(
            u"Не удалось открыть лист «%1» шаблона «%2»."_s.arg(worksheet, templateName),
            s.error());

    for (const SheetCellWrite& write : writes) {
        // The first failing cell ends the run, so a partly filled form is never printed.
        if (const Status s = applySheetWrite(sheet, write); !s)
            return session.fail(
                u"Не удалось заполнить ячейку «%1» листа «%2»."_s.arg(write.address, worksheet),
                s.error());
    }

    for (const MarkedPicture& marked : pictures) {
        // Only an error stops the run; the outcome itself is not looked at, which lets a workbook
        // without the mark pass.
        if (const Result<PictureOutcome> placed = sheet.insertPicture(marked.mark, marked.picture);
            !placed)
            return session.fail(u"Не удалось поместить QR-код в ячейку «%1» листа «%2»."_s.arg(
                                    marked.mark, worksheet),
                                placed.error());
    }

    // The switch is read only now, after all the filling, and may differ from `preview`, which
    // tells how the window was set at the start. previewNow must hold a function.
    return session.finish(previewNow(), preview);
}

} // namespace kvitor
