#include "com/comspreadsheet.h"

#include "com/comofficeengine.h"
#include "common/cancellation.h"

#include <utility>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

ComSpreadsheet::ComSpreadsheet(com::ExcelApplication excel)
    : m_excel(std::move(excel)) {}

Status ComSpreadsheet::openWorkbook(const QString& path) {
    return toStatus(m_excel.openWorkbook(windowsPath(path)));
}

Status ComSpreadsheet::setVisible(bool visible) {
    return toStatus(m_excel.setVisible(visible));
}

Status ComSpreadsheet::activateWorksheet(const QString& name) {
    return toStatus(m_excel.activateWorksheet(name.toStdWString()));
}

Result<QString> ComSpreadsheet::range(const QString& address) {
    com::ComResult<std::wstring> text = m_excel.range(address.toStdWString());
    if (!text)
        return toError(text.error());
    return QString::fromStdWString(text.value());
}

Status ComSpreadsheet::setRange(const QString& address, const QString& text) {
    return toStatus(m_excel.setRange(address.toStdWString(), text.toStdWString()));
}

Result<PictureOutcome> ComSpreadsheet::insertPicture(const QString& name, const Picture& picture) {
    return withPictureFile(picture, [&](const std::wstring& path) {
        return m_excel.insertPicture(name.toStdWString(), path, pointsOf(sheetPictureInsetMm),
                                     pointsOf(picture.widthMm), pointsOf(picture.heightMm));
    });
}

Status ComSpreadsheet::printOut() {
    // A print given up meanwhile is not sent: the failure closes the file without saving
    // and quits the application.
    if (Cancellation::currentCancelled())
        return Error{u"Печать отменена."_s};
    return toStatus(m_excel.printOut());
}

Status ComSpreadsheet::closeWorkbook() {
    return toStatus(m_excel.closeWorkbook());
}

Status ComSpreadsheet::quit() {
    return toStatus(m_excel.quit());
}

Status ComSpreadsheet::release() {
    m_excel.release();
    return {};
}

} // namespace kvitor
