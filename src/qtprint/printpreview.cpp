#include "qtprint/printpreview.h"

#include "qtprint/pagepainter.h"

#include <QApplication>
#include <QDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

namespace {

// The window the preview stands in front of and lives with: the active one, or, when that is
// a dialog such as a message box, the window it belongs to, so that closing the box does not
// take the preview with it.
QWidget* previewOwner() {
    QWidget* owner = QApplication::activeWindow();
    while (owner != nullptr && qobject_cast<QDialog*>(owner) != nullptr &&
           owner->parentWidget() != nullptr)
        owner = owner->parentWidget()->window();
    return qobject_cast<QDialog*>(owner) != nullptr ? nullptr : owner;
}

} // namespace

QPrintPreviewDialog* openPrintPreview(std::shared_ptr<const PrintablePages> pages,
                                      const QString& title) {
    auto* dialog = new QPrintPreviewDialog(previewOwner());
    dialog->setObjectName(u"PrintPreview"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Просмотр — %1"_s.arg(title));
    QPrinter* printer = dialog->printer();
    printer->setDocName(title);
    printer->setCopyCount(1);
    printer->setFullPage(true);
    if (pages->pageCount() > 0) {
        printer->setPageLayout(fullPage(pages->pageLayout(0)));
    }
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
