#pragma once

#include "qtprint/printablepages.h"

#include <QString>

#include <memory>

class QPrintPreviewDialog;

namespace kvitor {

// Opens the program's preview of `pages`, titled "Просмотр — <title>", in front of the
// active window (the window a dialog belongs to, when a dialog is active): Qt's print preview
// (object name "PrintPreview") with its zoom and page buttons and its print button, which asks for
// the printer (another one, or a PDF file) before it prints. Nothing is printed by opening it. Not
// modal; it deletes itself, and the pages with it, when closed. Interface thread only.
QPrintPreviewDialog* openPrintPreview(std::shared_ptr<const PrintablePages> pages,
                                      const QString& title);

} // namespace kvitor
