#pragma once

#include "common/programdir.h"
#include "common/prompter.h"
#include "taxform/paymentform.h"

class QMdiSubWindow;

namespace kvitor {

class PrintProgressSource;

enum class TaxFormVariant {
    Current, // Form5 "ПД-4сб  (налог) Новая", printed through the word-processor template
    Old, // Form4 "ПД-4сб  (налог)", printed front and back through the spreadsheet template
};

// Creates and loads a tax form window. The caller adds it to the main window's
// workspace and shows it maximised; it deletes itself when closed. The print handler
// must outlive the window. With a progress source (which must outlive it too), the window
// prints through it in the background and shows the print's progress (PrintProgress);
// without one each press prints at once through the handler.
QMdiSubWindow* createTaxFormWindow(TaxFormVariant variant, const ProgramDir& dir,
                                   Prompter& prompter, PrintHandler& printer,
                                   PrintProgressSource* progress = nullptr);

} // namespace kvitor
