/*
 * Fills a word template and shows or prints it through an OfficeEngine. The application is created
 * first and handed to an OfficeSession, then the document is opened, cells and pictures go in, and
 * the session finishes the job. Every step returns early on an error, so no later step runs on a
 * half-prepared document.
 */
#include "printing/wordprint.h"

#include "printing/officesession.h"

#include <QFileInfo>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

const detail::OfficeWords& wordWords() {
    static const detail::OfficeWords words{u"текстовый процессор"_s, u"текстового процессора"_s,
                                           u"документ"_s, u"Документ закрыт без сохранения."_s,
                                           u"Текстовый процессор завершён."_s};
    return words;
}

} // namespace

Status printWordDocument(OfficeEngine& engine, const QString& templatePath,
                         const QList<WordCellWrite>& writes, bool preview,
                         const std::function<bool()>& previewNow,
                         const QList<MarkedPicture>& pictures) {
    Result<std::unique_ptr<WordProcessor>> created = engine.createWordProcessor();
    if (!created)
        return Error{
            detail::failureText(u"Не удалось запустить текстовый процессор."_s, created.error())};
    // The session takes over the application here, so every later failure leaves through
    // session.fail(), which gets the message and the underlying error. Before this point there is
    // nothing to close, hence the plain Error above.
    detail::OfficeSession<WordProcessor> session(std::move(created).value(), wordWords());
    WordProcessor& word = session.app();

    if (const Status s = word.openDocument(templatePath); !s)
        return session.fail(
            u"Не удалось открыть шаблон «%1»."_s.arg(QFileInfo(templatePath).fileName()),
            s.error());
    // Told only after openDocument() succeeded, so a failure to open reaches fail() without this
    // mark.
    session.fileOpened();

    if (const Status s = word.setVisible(preview); !s)
        return session.fail(u"Не удалось показать или скрыть окно текстового процессора."_s,
                            s.error());

    for (const WordCellWrite& write : writes) {
        if (const Status s = word.setCellText(write.table, write.row, write.column, write.text); !s)
            return session.fail(u"Не удалось заполнить ячейку шаблона: таблица %1, строка %2, "
                                u"столбец %3."_s.arg(write.table)
                                    .arg(write.row)
                                    .arg(write.column),
                                s.error());
    }

    for (const MarkedPicture& marked : pictures) {
        // Only an error result stops the job; the PictureOutcome of a successful call is not
        // looked at, so a missing bookmark does not prevent printing.
        if (const Result<PictureOutcome> placed = word.insertPicture(marked.mark, marked.picture);
            !placed)
            return session.fail(
                u"Не удалось поместить QR-код в закладку «%1» шаблона."_s.arg(marked.mark),
                placed.error());
    }

    // The switch is read after the last write, so its value may differ from `preview`, which set
    // the window's visibility.
    return session.finish(previewNow(), preview);
}

} // namespace kvitor
