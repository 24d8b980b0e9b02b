#include "com/comofficeengine.h"

#include "com/comapplication.h"
#include "com/comspreadsheet.h"
#include "com/comwordprocessor.h"
#include "common/fileerror.h"
#include "enginechoice/enginechoice.h"
#include "office/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <utility>

namespace kvitor {

Error toError(const com::ComError& error) {
    const QString message = QString::fromStdWString(error.message);
    // The codes at warning level; the message, which names the call, below it.
    qCWarning(lcOffice).nospace() << "COM call failed: HRESULT 0x"
                                  << QString::number(error.code, 16).rightJustified(8, u'0')
                                  << ", application error " << error.applicationNumber << ", kind "
                                  << int(error.kind);
    qCDebug(lcOffice).noquote() << "COM failure:" << message;
    return Error{message};
}

Status toStatus(const com::ComStatus& status) {
    if (!status)
        return toError(status.error());
    return {};
}

std::wstring windowsPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
}

double pointsOf(double millimetres) {
    return millimetres * 72.0 / 25.4;
}

Result<PictureOutcome>
withPictureFile(const Picture& picture,
                const std::function<com::ComResult<bool>(const std::wstring& path)>& insert) {
    using namespace Qt::Literals::StringLiterals;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        const int code = errno;
        return Error{u"Не удалось создать временную папку для рисунка: %1."_s.arg(
            describeFileFailure(fileFailureAt(QDir::tempPath(), code, nullptr)).text())};
    }
    QFile file(dir.filePath(u"kvitor-picture.png"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(picture.png) != picture.png.size() ||
        !file.flush()) {
        const int code = errno;
        return Error{u"Не удалось записать рисунок во временный файл: %1."_s.arg(
            describeFileFailure(fileFailureAt(file.fileName(), code, &file)).text())};
    }
    file.close();
    const com::ComResult<bool> inserted = insert(windowsPath(file.fileName()));
    if (!inserted)
        return toError(inserted.error());
    return inserted.value() ? PictureOutcome::Inserted : PictureOutcome::NoSuchMark;
}

Result<std::unique_ptr<WordProcessor>> ComOfficeEngine::createWordProcessor() {
    com::ComResult<com::WordApplication> word = com::WordApplication::start();
    if (!word)
        return toError(word.error());
    return std::unique_ptr<WordProcessor>(
        std::make_unique<ComWordProcessor>(std::move(word).value()));
}

Result<std::unique_ptr<Spreadsheet>> ComOfficeEngine::createSpreadsheet() {
    com::ComResult<com::ExcelApplication> excel = com::ExcelApplication::start();
    if (!excel)
        return toError(excel.error());
    return std::unique_ptr<Spreadsheet>(std::make_unique<ComSpreadsheet>(std::move(excel).value()));
}

std::unique_ptr<OfficeEngine> makeWindowsOfficeEngine(OfficeEngine& builtIn) {
    auto probe = [] {
        OfficeAvailability available;
        available.word = com::isRegistered(L"Word.Application");
        available.excel = com::isRegistered(L"Excel.Application");
        available.builtInOutput = true;
        return available;
    };
    return std::make_unique<ChoosingOfficeEngine>(std::move(probe),
                                                  std::make_unique<ComOfficeEngine>(), builtIn);
}

} // namespace kvitor
