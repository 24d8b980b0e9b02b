#include "ooxml/worddocument.h"

#include "office/office.h"
#include "ooxml/cellcontent.h"
#include "ooxml/drawing.h"
#include "ooxml/namespaces.h"
#include "ooxml/packageparts.h"
#include "ooxml/xml.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

namespace kvitor::ooxml {

using namespace Qt::Literals::StringLiterals;

namespace {

const std::string mainPart = "word/document.xml";

bool hasLocalName(const char* qualified, std::string_view local) {
    const std::string_view name(qualified);
    const size_t colon = name.find(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == local;
}

// <w:drawing> holding the picture inline: wp:inline, a:graphic, pic:pic.
void appendInlineDrawing(pugi::xml_node run, const std::string& w, const std::string& relId,
                         unsigned id, const QString& name, const Picture& picture) {
    const std::string cx = std::to_string(emuOf(picture.widthMm));
    const std::string cy = std::to_string(emuOf(picture.heightMm));
    const std::string title = name.toStdString();
    pugi::xml_node inlined = run.append_child((w + "drawing").c_str()).append_child("wp:inline");
    inlined.append_attribute("xmlns:wp") = wordDrawingNamespace;
    for (const char* distance : {"distT", "distB", "distL", "distR"})
        inlined.append_attribute(distance) = "0";
    pugi::xml_node extent = inlined.append_child("wp:extent");
    extent.append_attribute("cx") = cx.c_str();
    extent.append_attribute("cy") = cy.c_str();
    pugi::xml_node docPr = inlined.append_child("wp:docPr");
    docPr.append_attribute("id") = id;
    docPr.append_attribute("name") = title.c_str();
    pugi::xml_node locks =
        inlined.append_child("wp:cNvGraphicFramePr").append_child("a:graphicFrameLocks");
    locks.append_attribute("xmlns:a") = drawingNamespace;
    locks.append_attribute("noChangeAspect") = "1";
    pugi::xml_node graphic = inlined.append_child("a:graphic");
    graphic.append_attribute("xmlns:a") = drawingNamespace;
    pugi::xml_node data = graphic.append_child("a:graphicData");
    data.append_attribute("uri") = pictureNamespace;
    appendPictureElement(data, "pic:", id, name, relId, picture).append_attribute("xmlns:pic") =
        pictureNamespace;
}

// The names of the WordprocessingML elements and attributes the document uses, qualified
// with the prefix its root binds to the namespace; made once, not at every write.
struct WordNames {
    explicit WordNames(std::string qualifier)
        : prefix(std::move(qualifier)) {}
    std::string named(const char* local) const { return prefix + local; }

    std::string prefix;
    std::string body = named("body");
    std::string tbl = named("tbl");
    std::string tr = named("tr");
    std::string tc = named("tc");
    std::string tcPr = named("tcPr");
    std::string vMerge = named("vMerge");
    std::string val = named("val");
    std::string p = named("p");
    std::string pPr = named("pPr");
    std::string r = named("r");
    std::string rPr = named("rPr");
    std::string t = named("t");
    std::string br = named("br");
    std::string cr = named("cr");
    std::string tab = named("tab");
    std::string txbxContent = named("txbxContent");
    std::string bookmarkStart = named("bookmarkStart");
    std::string name = named("name");
    std::string sectPr = named("sectPr");
    std::string tblPr = named("tblPr");
    std::string trPr = named("trPr");
};

// What a picture needs from the whole text, found in one walk: the starts of the bookmarks
// in document order and the largest drawing id, so that a new one is unique.
struct Marks {
    std::vector<pugi::xml_node> bookmarks;
    unsigned largestDrawingId = 0;
};

Marks findMarks(const pugi::xml_node& root, const WordNames& w) {
    Marks marks;
    forEachElement(root, [&](const pugi::xml_node& node) {
        const char* name = node.name();
        if (w.bookmarkStart == name) {
            marks.bookmarks.push_back(node);
            return Walk::Skip;
        }
        if (hasLocalName(name, "docPr")) {
            marks.largestDrawingId =
                std::max(marks.largestDrawingId, node.attribute("id").as_uint());
            return Walk::Skip;
        }
        // Properties and text hold neither.
        const bool plain = w.rPr == name || w.pPr == name || w.t == name || w.tcPr == name ||
                           w.tblPr == name || w.trPr == name || w.sectPr == name;
        return plain ? Walk::Skip : Walk::Descend;
    });
    return marks;
}

} // namespace

struct WordDocument::Tree {
    pugi::xml_document xml;
    WordNames names{std::string()};
    std::vector<pugi::xml_node> tables;
    // Every table's rows and their cells, found once a cell of the table is asked for.
    mutable std::map<size_t, std::vector<std::vector<pugi::xml_node>>> cells;
    // Found at the first picture and again at a picture after a write, which may have
    // removed bookmarks.
    std::optional<Marks> marks;
    // The largest drawing id in the document, once a picture has needed it.
    std::optional<unsigned> lastDrawingId;
    bool changed = false;

    const std::vector<std::vector<pugi::xml_node>>& rowsOf(size_t tableIndex) const;
    Result<pugi::xml_node> cell(int table, int row, int column) const;
    void appendText(const pugi::xml_node& node, QString& out) const;
    QString textOf(const pugi::xml_node& tc) const;
};

WordDocument::WordDocument(Package package, std::unique_ptr<Tree> tree)
    : m_package(std::move(package))
    , m_tree(std::move(tree)) {}

WordDocument::~WordDocument() = default;

Result<std::unique_ptr<WordDocument>> WordDocument::load(Package package) {
    const QByteArray* main = package.part(mainPart);
    if (!main)
        return Error{u"в нём нет основного текста (word/document.xml)"_s};
    auto tree = std::make_unique<Tree>();
    if (Status parsed = parseXml(tree->xml, *main, QString::fromStdString(mainPart)); !parsed)
        return Error{parsed.error()};
    const pugi::xml_node root = tree->xml.document_element();
    tree->names = WordNames(Names(root, wordNamespace)(""));
    const WordNames& w = tree->names;
    const pugi::xml_node body = root.child(w.body.c_str());
    if (!body)
        return Error{u"в основном тексте (word/document.xml) нет тела документа (w:body)"_s};
    tree->tables = findOutermost(body, w.tbl, {w.txbxContent, "mc:Fallback"});
    return std::unique_ptr<WordDocument>(new WordDocument(std::move(package), std::move(tree)));
}

const std::vector<std::vector<pugi::xml_node>>&
WordDocument::Tree::rowsOf(size_t tableIndex) const {
    auto found = cells.find(tableIndex);
    if (found != cells.end())
        return found->second;
    std::vector<std::vector<pugi::xml_node>> rows;
    for (const pugi::xml_node& row : findOutermost(tables[tableIndex], names.tr, {names.tbl}))
        rows.push_back(findOutermost(row, names.tc, {names.tbl}));
    return cells.emplace(tableIndex, std::move(rows)).first->second;
}

Result<pugi::xml_node> WordDocument::Tree::cell(int table, int row, int column) const {
    auto missing = [&] { return Error{noSuchCellMessage(table, row, column)}; };
    if (table < 1 || static_cast<size_t>(table) > tables.size() || row < 1 || column < 1)
        return missing();
    const auto& rows = rowsOf(static_cast<size_t>(table - 1));
    if (static_cast<size_t>(row) > rows.size())
        return missing();
    const auto& cellsOfRow = rows[static_cast<size_t>(row - 1)];
    if (static_cast<size_t>(column) > cellsOfRow.size())
        return missing();
    const pugi::xml_node tc = cellsOfRow[static_cast<size_t>(column - 1)];
    const pugi::xml_node vMerge = tc.child(names.tcPr.c_str()).child(names.vMerge.c_str());
    if (vMerge && std::string_view(vMerge.attribute(names.val.c_str()).value()) != "restart")
        return missing();
    return tc;
}

Status WordDocument::setCellText(int table, int row, int column, const QString& text) {
    Result<pugi::xml_node> found = m_tree->cell(table, row, column);
    if (!found)
        return Error{found.error()};
    pugi::xml_node tc = found.value();
    const WordNames& w = m_tree->names;

    // The new content is built after the old one, with its formatting, and the old content
    // goes afterwards. The first new paragraph and run take the old properties themselves,
    // moved out of the old content; the others copy them.
    pugi::xml_node pPr;
    pugi::xml_node rPr;
    bool rPrOfMark = false;
    if (const pugi::xml_node firstParagraph = findFirst(tc, w.p, w.tcPr)) {
        pPr = firstParagraph.child(w.pPr.c_str());
        if (const pugi::xml_node firstRun = findFirst(firstParagraph, w.r, w.pPr)) {
            rPr = firstRun.child(w.rPr.c_str());
        } else if (pPr) {
            // Text typed into an empty paragraph takes its mark's formatting.
            rPr = pPr.child(w.rPr.c_str());
            rPrOfMark = true;
        }
    }
    bool pPrMoved = false;
    bool rPrMoved = false;
    pugi::xml_node firstNew;
    for (const CellParagraph& content : cellParagraphs(text)) {
        pugi::xml_node paragraph = tc.append_child(w.p.c_str());
        if (!firstNew)
            firstNew = paragraph;
        if (pPr) {
            if (pPrMoved)
                paragraph.append_copy(pPr);
            else
                pPr = paragraph.append_move(pPr);
            pPrMoved = true;
        }
        if (!content.hasRun)
            continue;
        pugi::xml_node run = paragraph.append_child(w.r.c_str());
        if (rPr) {
            if (rPrMoved || rPrOfMark)
                run.append_copy(rPr);
            else
                rPr = run.append_move(rPr);
            rPrMoved = true;
        }
        for (const CellParagraph::Item& item : content.items) {
            switch (item.piece) {
            case CellParagraph::Piece::Text: {
                pugi::xml_node textNode = run.append_child(w.t.c_str());
                textNode.append_attribute("xml:space") = "preserve";
                textNode.append_child(pugi::node_pcdata).set_value(item.text.constData());
                break;
            }
            case CellParagraph::Piece::Break:
                run.append_child(w.br.c_str());
                break;
            case CellParagraph::Piece::Tab:
                run.append_child(w.tab.c_str());
                break;
            }
        }
    }
    // The old content: everything before the new but the cell's properties.
    for (pugi::xml_node child = tc.first_child(); child != firstNew;) {
        const pugi::xml_node next = child.next_sibling();
        if (w.tcPr != child.name())
            tc.remove_child(child);
        child = next;
    }
    m_tree->changed = true;
    m_tree->marks.reset();
    return {};
}

Result<std::string> WordDocument::addPicturePart(const Picture& picture) {
    const std::string media = unusedPartName(m_package, "word/media/kvitor-picture", ".png");
    Result<std::string> relId = addRelationship(m_package, mainPart, imageRelationshipType, media);
    if (!relId)
        return Error{relId.error()};
    if (Status typed = ensureDefaultContentType(m_package, "png", pngContentType); !typed)
        return Error{typed.error()};
    m_package.setPart(media, picture.png);
    return relId;
}

Result<PictureOutcome> WordDocument::insertPicture(const QString& bookmark,
                                                   const Picture& picture) {
    const WordNames& w = m_tree->names;
    if (!m_tree->marks)
        m_tree->marks = findMarks(m_tree->xml.document_element(), w);
    pugi::xml_node start;
    for (const pugi::xml_node& mark : m_tree->marks->bookmarks) {
        if (QString::fromUtf8(mark.attribute(w.name.c_str()).value())
                .compare(bookmark, Qt::CaseInsensitive) == 0) {
            start = mark;
            break;
        }
    }
    if (!start)
        return PictureOutcome::NoSuchMark;

    // The run goes right after the bookmark's start in its paragraph, or first in the
    // paragraph that follows a bookmark set between paragraphs.
    pugi::xml_node paragraph;
    pugi::xml_node after;
    if (w.p == start.parent().name()) {
        paragraph = start.parent();
        after = start;
    } else {
        for (pugi::xml_node next = start.next_sibling(); next && !paragraph;
             next = next.next_sibling())
            paragraph = w.p == next.name() ? next : findFirst(next, w.p, w.tcPr);
        if (!paragraph)
            return PictureOutcome::NoSuchMark;
        after = paragraph.child(w.pPr.c_str());
    }

    Result<std::string> relId = addPicturePart(picture);
    if (!relId)
        return Error{relId.error()};
    pugi::xml_node run = after ? paragraph.insert_child_after(w.r.c_str(), after)
                               : paragraph.prepend_child(w.r.c_str());
    if (!m_tree->lastDrawingId)
        m_tree->lastDrawingId = m_tree->marks->largestDrawingId;
    appendInlineDrawing(run, w.prefix, relId.value(), ++*m_tree->lastDrawingId, bookmark, picture);
    m_tree->changed = true;
    return PictureOutcome::Inserted;
}

// Appends the visible text under `node`: runs' text, line breaks as character 11, tabs.
void WordDocument::Tree::appendText(const pugi::xml_node& node, QString& out) const {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const char* name = child.name();
        if (names.t == name) {
            // Text and CDATA sections alike, however many.
            for (pugi::xml_node piece = child.first_child(); piece; piece = piece.next_sibling()) {
                if (piece.type() == pugi::node_pcdata || piece.type() == pugi::node_cdata)
                    out.append(QString::fromUtf8(piece.value()));
            }
        } else if (names.br == name || names.cr == name)
            out.append(QChar(11));
        else if (names.tab == name && names.r == node.name())
            out.append(u'\t');
        else if (names.pPr != name && names.rPr != name)
            appendText(child, out);
    }
}

QString WordDocument::Tree::textOf(const pugi::xml_node& tc) const {
    QString out;
    bool firstParagraph = true;
    for (const pugi::xml_node& paragraph : findOutermost(tc, names.p, {names.tbl})) {
        if (!firstParagraph)
            out.append(u'\r');
        firstParagraph = false;
        appendText(paragraph, out);
    }
    return out;
}

Result<QString> WordDocument::cellText(int table, int row, int column) const {
    Result<pugi::xml_node> found = m_tree->cell(table, row, column);
    if (!found)
        return Error{found.error()};
    return m_tree->textOf(found.value());
}

QList<TemplateCell> WordDocument::rowCells(int table, int row) const {
    if (table < 1 || static_cast<size_t>(table) > m_tree->tables.size() || row < 1)
        return {};
    const auto& rows = m_tree->rowsOf(static_cast<size_t>(table - 1));
    if (static_cast<size_t>(row) > rows.size())
        return {};
    const WordNames& w = m_tree->names;
    QList<TemplateCell> cells;
    const auto& tcs = rows[static_cast<size_t>(row - 1)];
    for (size_t column = 0; column < tcs.size(); ++column) {
        const pugi::xml_node tc = tcs[column];
        TemplateCell cell;
        // A continuation of a vertical merge shows no text of its own.
        if (m_tree->cell(table, row, static_cast<int>(column) + 1))
            cell.text = m_tree->textOf(tc);
        const pugi::xml_node tcPr = tc.child(w.tcPr.c_str());
        std::ostringstream look;
        for (const char* name : {"tcW", "gridSpan", "tcBorders"}) {
            if (const pugi::xml_node part = tcPr.child(w.named(name).c_str()))
                part.print(look, "", pugi::format_raw);
        }
        cell.look = QString::fromStdString(look.str());
        cells.append(cell);
    }
    return cells;
}

Status WordDocument::save(const QString& path) {
    if (m_tree->changed) {
        const QByteArray* old = m_package.part(mainPart);
        m_package.setPart(mainPart, serializeXml(m_tree->xml, old ? old->size() : 0));
        m_tree->changed = false;
    }
    return m_package.writeTo(path);
}

} // namespace kvitor::ooxml
