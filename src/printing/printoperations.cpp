#include "printing/printoperations.h"

#include "printing/logging.h"
#include "printing/printchecks.h"
#include "printing/printvalues.h"
#include "printing/qrplacement.h"
#include "printing/sheetcellmap.h"
#include "printing/sheetprint.h"
#include "printing/templateboxes.h"
#include "printing/wordcellmap.h"
#include "printing/wordprint.h"
#include "taxform/requisites.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString errorCaption = u"Ошибка!"_s;

// The QR picture at each mark of our templates; none without one, and then `missing`
// says why.
QList<MarkedPicture> qrPictures(const PrintValues& values, const QLocale& locale,
                                QString& missing) {
    const Result<Picture> picture = paymentQrPicture(values, locale);
    if (!picture) {
        missing = picture.error();
        return {};
    }
    QList<MarkedPicture> pictures;
    for (const QString& mark : qrMarks())
        pictures.append({mark, *picture});
    return pictures;
}

} // namespace

OfficePrintHandler::OfficePrintHandler(OfficeEngine& engine, Prompter& prompter, ProgramDir dir,
                                       QLocale locale)
    : m_engine(engine)
    , m_prompter(prompter)
    , m_dir(std::move(dir))
    , m_locale(std::move(locale)) {}

// Whatever can be found wrong before an application starts is found first and told in
// one message, and nothing is started then. The back side needs neither the lists nor
// the directory files, so only its template is checked.
void OfficePrintHandler::print(const PrintRequest& request) {
    const PrintButton button = request.button;
    const bool needsRequisites = button != PrintButton::BackSide;
    const QStringView templateName =
        button == PrintButton::WordForm ? wordTemplateName : sheetTemplateName;

    PrintValues values = textValues(request);
    QStringList problems;
    if (needsRequisites) {
        RequisiteTables tables;
        loadRequisiteTables(m_dir, tables);
        problems = requisiteProblems(tables, request);
        takeRequisites(values, tables, positionsOf(request));
    }
    const QString templatePath = m_dir.filePath(templateName);
    if (const QString problem = templateProblem(m_dir, templateName); !problem.isEmpty()) {
        problems.append(problem);
    } else if (button == PrintButton::WordForm) {
        // The spreadsheet template takes every value whole in one cell: only the word
        // template spreads codes over boxes.
        if (const std::optional<TemplateRows> rows =
                m_engine.readWordTemplateRows(templatePath, boxRows()))
            problems.append(boxProblems(*rows, values, templateName));
    }
    if (!problems.isEmpty()) {
        qCInfo(lcPrinting) << logName(button) << "refused before starting:" << problems.size()
                           << "problem(s)";
        m_prompter.error(errorCaption, refusalMessage(problems));
        return;
    }

    const auto previewNow = [&request] { return request.previewAgain(); };
    QString noCode; // why the document carries no payment code
    Status printed;
    switch (button) {
    case PrintButton::WordForm:
        printed =
            printWordDocument(m_engine, templatePath, WordCellMap::writes(values), request.preview,
                              previewNow, qrPictures(values, m_locale, noCode));
        break;
    case PrintButton::FrontSide: {
        // The front side writes no text box, but its QR code pays the whole document.
        const SheetCellMap& map = SheetCellMap::front();
        printed = printWorksheet(m_engine, templatePath, map.worksheet(), map.writes(values),
                                 request.preview, previewNow, qrPictures(values, m_locale, noCode));
        break;
    }
    case PrintButton::BackSide: {
        const SheetCellMap& map = SheetCellMap::back();
        printed = printWorksheet(m_engine, templatePath, map.worksheet(), map.writes(values),
                                 request.preview, previewNow);
        break;
    }
    }
    if (!printed) {
        qCWarning(lcPrinting) << logName(button) << "failed";
        m_prompter.error(errorCaption, printed.error());
    } else if (!noCode.isEmpty()) {
        qCInfo(lcPrinting) << logName(button) << "finished without the payment code";
        m_prompter.information(u"Информация!"_s,
                               u"На бланке нет платёжного QR-кода: %1."_s.arg(noCode));
    } else {
        qCDebug(lcPrinting) << logName(button) << "finished";
    }
}

} // namespace kvitor
