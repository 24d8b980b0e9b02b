/*
 * Opens a non-modal preview window that repaints the laid-out pages whenever the dialog asks for
 * them.
 */
#include "printing/qtprint/printpreview.h"

#include "printing/qtprint/pagepainter.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

QPrintPreviewDialog* openPrintPreview(std::shared_ptr<const PrintablePages> pages,
                                      const QString& title) {
    auto* dialog = new QPrintPreviewDialog(QApplication::activeWindow());
    dialog->setObjectName(u"PrintPreview"_s);
    // The dialog deletes itself when closed, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Просмотр — %1"_s.arg(title));
    QPrinter* printer = dialog->printer();
    printer->setDocName(title);
    printer->setCopyCount(1);
    printer->setFullPage(true);
    // The first page's layout sets the preview's paper; an empty document keeps the printer's
    // default.
    if (pages->pageCount() > 0) {
        printer->setPageLayout(pages->pageLayout(0));
    }
    // The handler takes over the shared pages, keeping them alive as long as the dialog, so this
    // move must follow the uses above.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [pages = std::move(pages)](QPrinter* target) {
                         // Whatever fails here shows in the preview as a missing page.
                         (void)paintPages(*pages, *target);
                     });
    dialog->resize(900, 700);
    dialog->show();
    return dialog;
}

} // namespace kvitor
