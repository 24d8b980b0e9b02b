#include "com/comwordprocessor.h"

#include "com/comofficeengine.h"
#include "common/cancellation.h"

#include <utility>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

ComWordProcessor::ComWordProcessor(com::WordApplication word)
    : m_word(std::move(word)) {}

Status ComWordProcessor::openDocument(const QString& path) {
    return toStatus(m_word.openDocument(windowsPath(path)));
}

Status ComWordProcessor::setVisible(bool visible) {
    return toStatus(m_word.setVisible(visible));
}

Status ComWordProcessor::setCellText(int table, int row, int column, const QString& text) {
    const com::ComStatus written = m_word.setCellText(table, row, column, text.toStdWString());
    if (!written && written.error().kind == com::ComErrorKind::NoSuchCell)
        return Error{noSuchCellMessage(table, row, column)};
    return toStatus(written);
}

Result<PictureOutcome> ComWordProcessor::insertPicture(const QString& bookmark,
                                                       const Picture& picture) {
    return withPictureFile(picture, [&](const std::wstring& path) {
        return m_word.insertPicture(bookmark.toStdWString(), path, pointsOf(picture.widthMm),
                                    pointsOf(picture.heightMm));
    });
}

Status ComWordProcessor::printOut() {
    // A print given up meanwhile is not sent: the failure closes the file without saving
    // and quits the application.
    if (Cancellation::currentCancelled())
        return Error{u"Печать отменена."_s};
    return toStatus(m_word.printOut());
}

Status ComWordProcessor::closeDocument() {
    return toStatus(m_word.closeDocument());
}

Status ComWordProcessor::quit() {
    return toStatus(m_word.quit());
}

Status ComWordProcessor::release() {
    m_word.release();
    return {};
}

} // namespace kvitor
