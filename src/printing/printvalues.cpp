#include "printing/printvalues.h"

#include "taxform/requisites.h"

namespace kvitor {

namespace {

QStringList rowOf(const RequisiteTable& table, int row) {
    QStringList cells;
    for (int column = 0; column < table.columnCount(); ++column)
        cells.append(table.cell(row, column));
    return cells;
}

} // namespace

ChosenPositions readPositions(const PaymentFormSource& form) {
    // A braced list is evaluated from left to right, which keeps the reading order.
    return ChosenPositions{form.recipientIndex(), form.bankIndex(), form.paymentTypeIndex()};
}

QString PrintValues::value(CellSource source) const {
    switch (source.kind) {
    case CellSource::Kind::Recipient:
        return recipient.value(source.index);
    case CellSource::Kind::Bank:
        return bank.value(source.index);
    case CellSource::Kind::PaymentType:
        return paymentType.value(source.index);
    case CellSource::Kind::Text:
        if (source.index < 1 || source.index > int(texts.size()))
            return {};
        return texts[std::size_t(source.index - 1)];
    }
    return {};
}

QString withCrLf(const QString& text) {
    if (!text.contains(u'\n'))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            result.append(u'\r');
        result.append(text[i]);
    }
    return result;
}

PrintValues textValues(const PaymentFormSource& form) {
    PrintValues values;
    for (int box = int(PaymentText::PayerName); box <= int(PaymentText::Total); ++box)
        values.setText(PaymentText(box), withCrLf(form.text(PaymentText(box))));
    return values;
}

void takeRequisites(PrintValues& values, const RequisiteTables& tables, ChosenPositions positions) {
    values.recipient = rowOf(tables.masPP, positions.recipient);
    values.bank = rowOf(tables.masBank, positions.bank);
    values.paymentType = rowOf(tables.masVP, positions.paymentType);
}

} // namespace kvitor
