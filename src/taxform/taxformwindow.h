#pragma once

#include "common/programdir.h"
#include "common/prompter.h"
#include "taxform/paymentform.h"

class QMdiSubWindow;

namespace kvitor {

enum class TaxFormVariant {
    Current, // Form5 "ПД-4сб  (налог) Новая", printed through the word-processor template
    Old, // Form4 "ПД-4сб  (налог)", printed front and back through the spreadsheet template
};

// Creates and loads a tax form window. The caller adds it to the main window's
// workspace and shows it maximised; it deletes itself when closed. The print handler
// must outlive the window. When it is a PrintRunner, the window prints in the background
// and shows the print's progress (PrintProgress); otherwise each press prints at once.
QMdiSubWindow* createTaxFormWindow(TaxFormVariant variant, const ProgramDir& dir,
                                   Prompter& prompter, PrintHandler& printer);

} // namespace kvitor
