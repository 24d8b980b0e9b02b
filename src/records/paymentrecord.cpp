/*
 * Turns a payment record into a list of fields and that list into one line. The list's order is
 * the line's order, so moving an entry changes the layout.
 */
#include "records/paymentrecord.h"

#include "records/recordline.h"

namespace kvitor {

QStringList PaymentRecord::fields() const {
    return {QString::number(recipientIndex),
            QString::number(bankIndex),
            QString::number(paymentTypeIndex),
            payerName,
            payerAddress,
            payerInn,
            payerAccount,
            paymentTerm,
            taxAmount,
            penalty,
            fine,
            total};
}

QString PaymentRecord::toLine() const {
    return joinFields(fields());
}

} // namespace kvitor
