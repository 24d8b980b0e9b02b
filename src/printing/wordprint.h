#pragma once

#include "common/result.h"
#include "printing/office.h"
#include "printing/wordcellmap.h"
#include "taxform/paymentform.h"

#include <QList>
#include <QString>

namespace kvitor {

// Starts a word processor, opens the template read-only, shows or hides the window by
// the preview switch, makes the writes in order, puts each picture at its bookmark (one
// the document lacks is left out) and reads the switch again: ticked,
// the application is let go showing the filled document; clear, the document is
// printed, closed without saving and the application quits. After any failure the
// application is closed without saving and ended, and the result says what failed.
Status printWordDocument(OfficeEngine& engine, const QString& templatePath,
                         const QList<WordCellWrite>& writes, const PaymentFormSource& form,
                         const QList<MarkedPicture>& pictures = {});

} // namespace kvitor
