#include "printing/printchecks.h"

#include "records/directoryrecords.h"
#include "taxform/requisites.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

struct Chosen {
    const RequisiteTable& table;
    QStringView fileName;
    const ChosenItem& item;
    QString notChosen; // the sentence for a list with nothing chosen
    QString what;      // the record, as the sentence about a missing row names it
    QString directory; // the directory window that edits the file
};

// The first fault of one chosen row, or an empty text.
QString rowProblem(const RequisiteTables& tables, const Chosen& chosen) {
    if (const auto problem = tables.problemOf(chosen.fileName))
        return problem->message;
    const int position = chosen.item.position;
    if (position < 0)
        return chosen.notChosen;
    // The last row of a table is the empty one after the records: no record is there.
    const int records = chosen.table.rowCount() - 1;
    if (position >= records)
        return u"%1 (строка %2 списка) отсутствует в файле «%3»: файл изменился после открытия "
               u"окна. Закройте окно и откройте его снова."_s.arg(chosen.what)
                   .arg(position + 1)
                   .arg(chosen.fileName);
    const int fields = chosen.table.fieldCount(position);
    if (fields < chosen.table.columnCount())
        return u"В строке %1 файла «%2» полей меньше, чем нужно: %3 вместо %4."_s.arg(position + 1)
            .arg(chosen.fileName)
            .arg(fields)
            .arg(chosen.table.columnCount());
    // Lines deleted or inserted since the window filled its list move the records: the
    // row at the chosen position may now hold another record than the one shown, which
    // its key tells. The same record renamed or with new codes prints as it now stands.
    if (chosen.table.cell(position, 0) != chosen.item.key)
        return u"%1 «%2» (строка %3 списка) больше не совпадает с записью в файле «%4»: там "
               u"теперь «%5». Справочник «%6» изменился после открытия окна; закройте окно и "
               u"откройте его снова, чтобы увидеть текущий список."_s.arg(chosen.what)
                   .arg(chosen.item.shown)
                   .arg(position + 1)
                   .arg(chosen.fileName)
                   .arg(listItem(chosen.table, position))
                   .arg(chosen.directory);
    return {};
}

} // namespace

QStringList requisiteProblems(const RequisiteTables& tables, const PrintRequest& request) {
    const Chosen chosen[] = {
        {tables.recipients, RecipientRecord::fileName, request.recipient,
         u"Не выбран получатель платежа."_s, u"Выбранный получатель платежа"_s,
         u"Получатели платежа"_s},
        {tables.banks, BankRecord::fileName, request.bank, u"Не выбран банк."_s,
         u"Выбранный банк"_s, u"Банки"_s},
        {tables.paymentTypes, PaymentTypeRecord::fileName, request.paymentType,
         u"Не выбран вид платежа."_s, u"Выбранный вид платежа"_s, u"Виды платежей"_s},
    };
    QStringList problems;
    for (const Chosen& one : chosen) {
        const QString problem = rowProblem(tables, one);
        if (!problem.isEmpty())
            problems.append(problem);
    }
    return problems;
}

QString templateProblem(const ProgramDir& dir, QStringView templateName) {
    if (dir.fileExists(templateName))
        return {};
    return u"Шаблон «%1» не найден в папке программы."_s.arg(templateName);
}

QString refusalMessage(const QStringList& problems) {
    return u"Документ не напечатан.\n\n"_s + problems.join(u'\n');
}

} // namespace kvitor
