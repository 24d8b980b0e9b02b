/*
 * Turns the path of a DOCX or XLSX into pages held in memory and draws them one at a time. Loading
 * goes in steps, and a failed step returns its error before the next begins: read the bytes, test
 * them for a ZIP, open the package, choose a layout by content type, run it. The finished pages
 * move into the object, so page queries and drawing just index them and need neither the file nor
 * the package again.
 */
#include "render/rendereddocument.h"

#include "common/fileerror.h"
#include "ooxml/package.h"
#include "render/pages.h"
#include "render/refusal.h"
#include "render/sheetlayout.h"
#include "render/wordlayout.h"

#include <QFile>
#include <QPainter>

#include <cerrno>

namespace kvitor::render {

using namespace Qt::Literals::StringLiterals;

namespace {

// What the package holds, from its content types: the word processor's main document or
// the spreadsheet's workbook.
enum class Kind { Word, Workbook, Other };

// The content types are searched as raw bytes, without parsing the XML. The Word names are tried
// first, so a package that lists both kinds is laid out as Word.
Kind kindOf(const ooxml::Package& package) {
    const QByteArray* types = package.part("[Content_Types].xml");
    if (types == nullptr)
        return Kind::Other;
    if (types->contains("wordprocessingml.document.main+xml") ||
        types->contains("wordprocessingml.template.main+xml"))
        return Kind::Word;
    if (types->contains("spreadsheetml.sheet.main+xml") ||
        types->contains("spreadsheetml.template.main+xml"))
        return Kind::Workbook;
    return Kind::Other;
}

} // namespace

Result<RenderedDocument> RenderedDocument::load(const QString& path) {
    // Qt's errorString() is English: the cause is told in our own words.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(path, describeFileFailure(fileFailureAt(path, errno, &file)).text());
    const QByteArray bytes = file.readAll();
    // readAll() hands back whatever it got when a read fails midway, so the error state has to be
    // asked for separately.
    if (file.error() != QFileDevice::NoError)
        return unreadable(path, describeFileFailure(fileFailureAt(path, errno, &file)).text());
    if (!ooxml::looksLikeZip(bytes))
        return unreadable(path, ooxml::looksLikeCompoundFile(bytes)
                                    ? u"это документ старого формата (DOC или XLS), а встроенная "
                                      u"печать читает только DOCX и XLSX"_s
                                    : u"это не документ DOCX или XLSX"_s);
    Reasoned<ooxml::Package> package = ooxml::Package::fromBytes(bytes);
    if (!package)
        return unreadable(path, package.error().text());
    // Starts as an error so that it can be declared before the switch; both layout cases replace
    // it.
    Result<Pages> pages = Error{};
    switch (kindOf(package.value())) {
    case Kind::Word:
        pages = layOutWordDocument(package.value(), path);
        break;
    case Kind::Workbook:
        pages = layOutWorkbook(package.value(), path);
        break;
    case Kind::Other:
        return unreadable(path, u"в нём нет ни текстового документа, ни книги таблиц"_s);
    }
    if (!pages)
        return Error{pages.error()};
    return RenderedDocument(std::make_unique<Pages>(std::move(pages).value()));
}

RenderedDocument::RenderedDocument(std::unique_ptr<Pages> pages)
    : m_pages(std::move(pages)) {}
// The moves and the destructor are defined here, where Pages is a complete type, as unique_ptr
// needs in order to delete it.
RenderedDocument::RenderedDocument(RenderedDocument&&) noexcept = default;
RenderedDocument& RenderedDocument::operator=(RenderedDocument&&) noexcept = default;
RenderedDocument::~RenderedDocument() = default;

int RenderedDocument::pageCount() const {
    // A moved-from document has a null m_pages and counts zero pages, so the range checks below
    // also keep the pointer from being dereferenced.
    return m_pages ? static_cast<int>(m_pages->pages.size()) : 0;
}

QPageLayout RenderedDocument::pageLayout(int page) const {
    if (page < 0 || page >= pageCount())
        return {};
    return m_pages->pages[static_cast<size_t>(page)].layout;
}

void RenderedDocument::drawPage(int page, QPainter& painter) const {
    if (page < 0 || page >= pageCount())
        return;
    render::drawPage(m_pages->pages[static_cast<size_t>(page)], painter);
}

} // namespace kvitor::render
