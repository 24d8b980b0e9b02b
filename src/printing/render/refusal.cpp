/*
 * Builds the renderer's two failure sentences, naming the document by its file name without the
 * folder.
 */
#include "printing/render/refusal.h"

#include <QFileInfo>

namespace kvitor::render {

using namespace Qt::Literals::StringLiterals;

Error unreadable(const QString& path, const QString& reason) {
    // Both texts go in through one arg call, so a "%2" inside a file name is not replaced by the
    // reason.
    return Error{u"Не удалось прочитать документ «%1» для печати: %2."_s.arg(
        QFileInfo(path).fileName(), reason)};
}

Error cannotDraw(const QString& path, const QString& what) {
    return Error{u"Встроенная печать не умеет рисовать то, что есть в документе «%1»: %2. "
                 u"Чтобы напечатать его, установите LibreOffice или Microsoft Office."_s.arg(
                     QFileInfo(path).fileName(), what)};
}

} // namespace kvitor::render
