/*
 * Gathers the requisites and payer texts of one print into payment details, has the payload built
 * from them, and passes its bytes on to be drawn as a QR picture. Either of the last two steps may
 * yield nothing, and the caller then gets no picture.
 */
#include "printing/qrplacement.h"

#include "qr/qrsymbol.h"
#include "records/directoryrecords.h"

namespace kvitor {

qr::PaymentDetails paymentDetails(const PrintValues& values) {
    qr::PaymentDetails details;
    // QStringList::value gives an empty string for a column past the end, so a requisite row left
    // empty becomes empty details here, not an index error.
    details.recipientName = values.recipient.value(RecipientRecord::RecipientName);
    details.territoryCode = values.recipient.value(RecipientRecord::Okato);
    details.recipientInn = values.recipient.value(RecipientRecord::Inn);
    details.recipientAccount = values.recipient.value(RecipientRecord::Account);
    details.bankName = values.bank.value(BankRecord::BankName);
    details.bik = values.bank.value(BankRecord::Bik);
    details.correspondentAccount = values.bank.value(BankRecord::CorrAccount);
    details.paymentName = values.paymentType.value(PaymentTypeRecord::PaymentName);
    details.kbk = values.paymentType.value(PaymentTypeRecord::Kbk);
    details.payerName = values.text(PaymentText::PayerName);
    details.payerAddress = values.text(PaymentText::PayerAddress);
    details.payerInn = values.text(PaymentText::PayerInn);
    details.paymentTerm = values.text(PaymentText::PaymentTerm);
    details.total = values.text(PaymentText::Total);
    return details;
}

std::optional<Picture> paymentQrPicture(const PrintValues& values, const QLocale& locale) {
    const std::optional<qr::PaymentPayload> payload =
        qr::buildPaymentPayload(paymentDetails(values), locale);
    if (!payload)
        return std::nullopt;
    return qr::qrPicture(payload->bytes);
}

} // namespace kvitor
