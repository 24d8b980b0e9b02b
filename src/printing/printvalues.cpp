/*
 * Gathers what one print writes and looks it up by cell source. textValues() comes first, since it
 * starts from fresh values with empty requisite rows; takeRequisites() then fills those rows.
 */
#include "printing/printvalues.h"

#include "taxform/requisites.h"

namespace kvitor {

namespace {

// The list is as long as the table has columns, whatever the row. The row is passed on unchecked,
// and may be -1 when nothing was chosen.
QStringList rowOf(const RequisiteTable& table, int row) {
    QStringList cells;
    for (int column = 0; column < table.columnCount(); ++column)
        cells.append(table.cell(row, column));
    return cells;
}

} // namespace

ChosenPositions positionsOf(const PrintRequest& request) {
    return {request.recipient.position, request.bank.position, request.paymentType.position};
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
        // Boxes count from 1 and the array from 0, so index 9 reads texts[8]. The array does no
        // range check of its own, unlike QStringList::value() above.
        if (source.index < 1 || source.index > int(texts.size()))
            return {};
        return texts[std::size_t(source.index - 1)];
    }
    return {};
}

PrintValues textValues(const PrintRequest& request) {
    PrintValues values;
    values.texts = request.texts;
    return values;
}

void takeRequisites(PrintValues& values, const RequisiteTables& tables, ChosenPositions positions) {
    values.recipient = rowOf(tables.recipients, positions.recipient);
    values.bank = rowOf(tables.banks, positions.bank);
    values.paymentType = rowOf(tables.paymentTypes, positions.paymentType);
}

} // namespace kvitor
