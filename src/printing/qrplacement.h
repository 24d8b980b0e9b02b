#pragma once

#include "office/office.h"
#include "printing/printvalues.h"
#include "qr/paymentpayload.h"

#include <QLocale>
#include <QString>

#include <array>
#include <optional>

namespace kvitor {

// The marks of our templates where the payment QR code goes: in the word template the
// bookmarks in the cashier column of each half, in the spreadsheet template the
// defined names of worksheet "lic" for each half. The upper half's mark comes first.
inline const std::array<QString, 2>& qrMarks() {
    using namespace Qt::Literals::StringLiterals;
    static const std::array<QString, 2> marks{u"QrUpper"_s, u"QrLower"_s};
    return marks;
}

// The requisites of a document for its QR code: the chosen recipient's, bank's and kind
// of payment's columns and the texts of the payer, the payment term and the total.
qr::PaymentDetails paymentDetails(const PrintValues& values);

// The QR picture of the document, or nothing when it has no valid payload (a mandatory
// requisite empty or too long) or the payload fits no symbol.
std::optional<Picture> paymentQrPicture(const PrintValues& values, const QLocale& locale);

} // namespace kvitor
