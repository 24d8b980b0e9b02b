#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kvitor {

// One stored tax payment document: a line of the payment register. The three
// positions are line numbers of the directory files (-1: nothing chosen), never keys;
// the texts are stored exactly as the inputs hold them.
struct PaymentRecord {
    static constexpr QStringView fileName = u"platezhi.pd4";
    enum Field {
        RecipientIndex,
        BankIndex,
        PaymentTypeIndex,
        PayerName,
        PayerAddress,
        PayerInn,
        PayerAccount,
        PaymentTerm,
        TaxAmount,
        Penalty,
        Fine,
        Total,
        FieldCount
    };

    int recipientIndex = -1;
    int bankIndex = -1;
    int paymentTypeIndex = -1;
    QString payerName;
    QString payerAddress;
    QString payerInn;
    QString payerAccount;
    QString paymentTerm;
    QString taxAmount;
    QString penalty;
    QString fine;
    QString total;

    // The twelve fields in file order, positions as decimal integers.
    QStringList fields() const;
    // The fields joined into the register line.
    QString toLine() const;

    friend bool operator==(const PaymentRecord&, const PaymentRecord&) = default;
};

} // namespace kvitor
