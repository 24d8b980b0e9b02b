#pragma once

#include "taxform/paymentform.h"

#include <QLoggingCategory>

namespace kvitor {

// "kvitor.printing": which button printed, whether it was refused before anything started
// and which step of a print failed; never a text of the form. Warnings are on; the rest
// is switched on with QT_LOGGING_RULES="kvitor.printing=true".
Q_DECLARE_LOGGING_CATEGORY(lcPrinting)

// The button as the log names it: "word form", "front side", "back side".
const char* logName(PrintButton button);

} // namespace kvitor
