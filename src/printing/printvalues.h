#pragma once

#include "taxform/paymentform.h"

#include <QString>
#include <QStringList>

#include <array>

namespace kvitor {

struct RequisiteTables;

// Where the value of one cell-map item comes from: a column of the chosen row of a
// requisite table, or one of the form's text boxes.
struct CellSource {
    enum class Kind { Recipient, Bank, PaymentType, Text };
    Kind kind;
    int index; // the table's column, or the PaymentText of the box

    static constexpr CellSource recipient(int column) { return {Kind::Recipient, column}; }
    static constexpr CellSource bank(int column) { return {Kind::Bank, column}; }
    static constexpr CellSource paymentType(int column) { return {Kind::PaymentType, column}; }
    static constexpr CellSource text(PaymentText box) { return {Kind::Text, int(box)}; }
};

// The positions chosen in Combo1, Combo2 and Combo3.
struct ChosenPositions {
    int recipient = -1;
    int bank = -1;
    int paymentType = -1;
};

// The three positions of the request.
ChosenPositions positionsOf(const PrintRequest& request);

// Everything one print writes, taken once before the first write: the cells of the
// chosen requisite rows and the texts of Text1 to Text9, exactly as the request holds them.
struct PrintValues {
    QStringList recipient;        // MasPP row at recipientIndex, columns 0 to 4
    QStringList bank;             // MasBank row at bankIndex, columns 0 to 3
    QStringList paymentType;      // MasVP row at paymentTypeIndex, columns 0 to 2
    std::array<QString, 9> texts; // Text1 to Text9

    // The item's value; an empty text for a column or row the values do not hold.
    QString value(CellSource source) const;
    QString text(PaymentText box) const { return texts[std::size_t(int(box) - 1)]; }
    void setText(PaymentText box, QString value) {
        texts[std::size_t(int(box) - 1)] = std::move(value);
    }
};

// The nine texts of the request as they are; the requisite rows left empty.
PrintValues textValues(const PrintRequest& request);

// Puts the requisite rows at the chosen positions into the values. A position that
// designates no row gives empty cells; the print operations refuse it beforehand.
void takeRequisites(PrintValues& values, const RequisiteTables& tables, ChosenPositions positions);

} // namespace kvitor
