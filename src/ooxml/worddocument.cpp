/*
 * Reads and edits the main text of a Word package, holding it in one of two forms: the original
 * bytes with changes spliced in, or a parsed tree. A document loaded for in-place editing starts
 * as bytes when the scanner accepts them, and writes and pictures go there first. Reading a cell
 * back, or a change the bytes cannot take exactly, moves everything to the tree, and there is no
 * way back. The table lists and the row cache belong to the tree alone, so they may be used only
 * after that move. Saving writes whichever form is current.
 */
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
#include <sstream>

namespace kvitor::ooxml {

using namespace Qt::Literals::StringLiterals;

namespace {

const std::string mainPart = "word/document.xml";

// Compares the part of the name after the colon, or the whole name when it has no prefix: both
// "wp:docPr" and "docPr" match "docPr". Drawing elements are thus found whatever prefix the
// document binds.
bool hasLocalName(const pugi::xml_node& node, std::string_view local) {
    const std::string_view name(node.name());
    const size_t colon = name.find(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == local;
}

// The largest id of a drawing object in the document, so that a new one is unique.
unsigned maxDrawingId(const pugi::xml_node& root) {
    unsigned largest = 0;
    // find_node walks the tree faster than nextInside(); nothing matches, so it sees every node.
    (void)root.find_node([&](const pugi::xml_node& node) {
        // An object without an id reads as 0 and so never raises the maximum.
        if (hasLocalName(node, "docPr"))
            largest = std::max(largest, node.attribute("id").as_uint());
        // Returning true would end the walk at this node and miss larger ids further on.
        return false;
    });
    return largest;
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
    // Declared here and again on a:graphic: the two stand in separate branches, so neither
    // declaration is in scope for the other.
    locks.append_attribute("xmlns:a") = drawingNamespace;
    locks.append_attribute("noChangeAspect") = "1";
    pugi::xml_node graphic = inlined.append_child("a:graphic");
    graphic.append_attribute("xmlns:a") = drawingNamespace;
    pugi::xml_node data = graphic.append_child("a:graphicData");
    data.append_attribute("uri") = pictureNamespace;
    appendPictureElement(data, "pic:", id, name, relId, picture).append_attribute("xmlns:pic") =
        pictureNamespace;
}

// Appends the visible text under `node`: runs' text, line breaks as character 11, tabs.
void appendText(const pugi::xml_node& node, const std::string& prefix, QString& out) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view name(child.name());
        if (name == prefix + "t")
            out.append(QString::fromUtf8(child.text().get()));
        else if (name == prefix + "br" || name == prefix + "cr")
            out.append(QChar(11));
        else if (name == prefix + "tab" && node.name() == prefix + "r")
            out.append(u'\t');
        else if (name != prefix + "pPr" && name != prefix + "rPr")
            appendText(child, prefix, out);
    }
}

// The tables of a main text read into a tree, and the prefix of its names.
Status readTables(const pugi::xml_document& xml, std::string& prefix,
                  std::vector<pugi::xml_node>& tables) {
    // Tables in text boxes are left out of the count, and so is mc:Fallback, which repeats the
    // content of its mc:Choice for older readers and would make a table count twice. A table's
    // position in this list is its number less one.
    const pugi::xml_node root = xml.document_element();
    const Names w(root, wordNamespace);
    prefix = w("");
    const pugi::xml_node body = root.child(w("body").c_str());
    if (!body)
        return Error{u"в основном тексте нет тела документа (w:body)"_s};
    tables = findOutermost(body, w("tbl"), {w("txbxContent"), "mc:Fallback"});
    return {};
}

} // namespace

Result<std::unique_ptr<WordDocument>> WordDocument::load(Package package, Editing editing) {
    // Points into `package`, so the package may be moved into the document only after the text has
    // been indexed or parsed.
    const QByteArray* main = package.part(mainPart);
    if (!main)
        return Error{u"в нём нет основного текста (word/document.xml)"_s};
    std::unique_ptr<WordDocument> document(new WordDocument);
    if (editing == Editing::InPlace) {
        document->m_bytes = WordBytes::index(*main);
        if (document->m_bytes) {
            document->m_prefix = document->m_bytes->prefix();
            document->m_package = std::move(package);
            return document;
        }
    }
    // Reached when tree editing was asked for or when the scanner refused the text; only here does
    // unreadable markup become an error.
    if (Status parsed = parseXml(document->m_xml, *main, QString::fromStdString(mainPart)); !parsed)
        return Error{parsed.error()};
    if (Status read = readTables(document->m_xml, document->m_prefix, document->m_tables); !read)
        return Error{read.error()};
    document->m_package = std::move(package);
    return document;
}

// Does nothing once the tree is in use, so callers may call it freely before touching the tree.
// Earlier splices are kept, since the tree is parsed from the text that includes them.
Status WordDocument::readTree() {
    if (!m_bytes)
        return {};
    // Should the spliced text not read, the document stays edited in place as it was.
    if (Status parsed = parseXml(m_xml, m_bytes->text(), QString::fromStdString(mainPart)); !parsed)
        return parsed;
    if (Status read = readTables(m_xml, m_prefix, m_tables); !read)
        return read;
    // The changed state is carried over before the bytes go; otherwise a save would write the
    // package's old text and lose the earlier splices.
    m_changed = m_changed || m_bytes->changed();
    m_bytes.reset();
    m_cells.clear();
    return {};
}

// Finds the rows and cells of a table on first use and keeps them, as a write replaces what is
// inside a cell but never the cell's own node. Rows and cells of nested tables are not counted.
// `tableIndex` counts from 0 and must be in range; cell() and rowCells() check it first.
const std::vector<std::vector<pugi::xml_node>>& WordDocument::rowsOf(size_t tableIndex) const {
    auto found = m_cells.find(tableIndex);
    if (found != m_cells.end())
        return found->second;
    std::vector<std::vector<pugi::xml_node>> rows;
    for (const pugi::xml_node& row :
         findOutermost(m_tables[tableIndex], m_prefix + "tr", {m_prefix + "tbl"}))
        rows.push_back(findOutermost(row, m_prefix + "tc", {m_prefix + "tbl"}));
    return m_cells.emplace(tableIndex, std::move(rows)).first->second;
}

// Numbers count from 1: table 1, row 2, column 3 is `m_tables[0]`, `rows[1]`, `cells[2]`. A column
// is the position of the cell element in its row, not a grid column, so a cell spanning two grid
// columns still counts as one.
Result<pugi::xml_node> WordDocument::cell(int table, int row, int column) const {
    auto missing = [&] { return Error{noSuchCellMessage(table, row, column)}; };
    if (table < 1 || static_cast<size_t>(table) > m_tables.size() || row < 1 || column < 1)
        return missing();
    const auto& rows = rowsOf(static_cast<size_t>(table - 1));
    if (static_cast<size_t>(row) > rows.size())
        return missing();
    const auto& cells = rows[static_cast<size_t>(row - 1)];
    if (static_cast<size_t>(column) > cells.size())
        return missing();
    const pugi::xml_node tc = cells[static_cast<size_t>(column - 1)];
    const pugi::xml_node vMerge =
        tc.child((m_prefix + "tcPr").c_str()).child((m_prefix + "vMerge").c_str());
    if (vMerge) {
        // A vMerge without a value continues the merge above, and a missing attribute reads as an
        // empty string, so everything except "restart" is refused. Such a cell's content is not
        // shown, and text written there would be lost to the reader.
        const char* value = vMerge.attribute((m_prefix + "val").c_str()).value();
        if (std::string_view(value) != "restart")
            return missing();
    }
    return tc;
}

Status WordDocument::setCellText(int table, int row, int column, const QString& text) {
    if (m_bytes) {
        // Done leaves the document's own `m_changed` alone, since the bytes keep their own record
        // of changes. NeedsTree falls out of the switch, and the same text is then written through
        // the tree.
        switch (m_bytes->writeCell(table, row, column, cellParagraphs(text))) {
        case WordBytes::Outcome::Done:
            return {};
        case WordBytes::Outcome::Missing:
            return Error{noSuchCellMessage(table, row, column)};
        case WordBytes::Outcome::NeedsTree:
            if (Status read = readTree(); !read)
                return Error{u"Шаблон повреждён: %1."_s.arg(read.error())};
            break;
        }
    }
    return setCellTextInTree(table, row, column, text);
}

Status WordDocument::setCellTextInTree(int table, int row, int column, const QString& text) {
    Result<pugi::xml_node> found = cell(table, row, column);
    if (!found)
        return Error{found.error()};
    pugi::xml_node tc = found.value();
    const std::string p = m_prefix + "p";
    const std::string pPrName = m_prefix + "pPr";
    const std::string rPrName = m_prefix + "rPr";

    // The new content is built after the old one, copying its formatting, and the old
    // content goes afterwards.
    pugi::xml_node pPr;
    pugi::xml_node rPr;
    if (const pugi::xml_node firstParagraph = findFirst(tc, p)) {
        pPr = firstParagraph.child(pPrName.c_str());
        // A first run without properties leaves `rPr` null: the paragraph mark's formatting is
        // taken only when there is no run at all.
        if (const pugi::xml_node firstRun = findFirst(firstParagraph, m_prefix + "r"))
            rPr = firstRun.child(rPrName.c_str());
        else if (pPr)
            rPr = pPr.child(
                rPrName.c_str()); // text typed into an empty paragraph takes its mark's formatting
    }
    const std::string tcPrName = m_prefix + "tcPr";
    // Collected before anything is appended, so that the removal at the end cannot touch the new
    // paragraphs. The cell's properties are left out and keep their place ahead of the new
    // content.
    std::vector<pugi::xml_node> old;
    for (pugi::xml_node child = tc.first_child(); child; child = child.next_sibling()) {
        if (tcPrName != child.name())
            old.push_back(child);
    }

    const std::string r = m_prefix + "r";
    const std::string t = m_prefix + "t";
    const std::string br = m_prefix + "br";
    const std::string tab = m_prefix + "tab";
    for (const CellParagraph& content : cellParagraphs(text)) {
        pugi::xml_node paragraph = tc.append_child(p.c_str());
        if (pPr)
            paragraph.append_copy(pPr);
        // An empty paragraph still gets its properties, but no run.
        if (!content.hasRun)
            continue;
        pugi::xml_node run = paragraph.append_child(r.c_str());
        if (rPr)
            run.append_copy(rPr);
        for (const CellParagraph::Item& item : content.items) {
            switch (item.piece) {
            case CellParagraph::Piece::Text: {
                pugi::xml_node textNode = run.append_child(t.c_str());
                // Without this attribute, Word drops spaces at the start and end of the text.
                textNode.append_attribute("xml:space") = "preserve";
                textNode.text().set(item.text.constData());
                break;
            }
            case CellParagraph::Piece::Break:
                run.append_child(br.c_str());
                break;
            case CellParagraph::Piece::Tab:
                run.append_child(tab.c_str());
                break;
            }
        }
    }
    for (const pugi::xml_node& child : old)
        tc.remove_child(child);
    m_changed = true;
    return {};
}

// Stores the picture in the package and returns the relationship id the drawing refers to. The
// image part is set last, so a failed relationship or content type leaves no image behind. Callers
// look up the bookmark first, so a missing one adds nothing to the package.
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
    if (m_bytes) {
        const WordBytes::Placement placed = m_bytes->placePicture(bookmark);
        if (placed.outcome == WordBytes::Outcome::Missing)
            return PictureOutcome::NoSuchMark;
        // The last id given out is remembered, so the text is searched for ids only for the first
        // picture. If the largest is 7, the first picture gets 8 and the next 9.
        std::optional<unsigned> largest = m_lastDrawingId;
        if (placed.outcome == WordBytes::Outcome::Done && !largest)
            largest = m_bytes->largestDrawingId();
        if (placed.outcome == WordBytes::Outcome::Done && largest) {
            Result<std::string> relId = addPicturePart(picture);
            if (!relId)
                return Error{relId.error()};
            m_lastDrawingId = *largest + 1;
            // The run is built in a document of its own and only its markup is spliced in; its
            // prefix is the one the main text's root already binds.
            pugi::xml_document scratch;
            pugi::xml_node run = scratch.append_child((m_prefix + "r").c_str());
            appendInlineDrawing(run, m_prefix, relId.value(), *m_lastDrawingId, bookmark, picture);
            m_bytes->insert(placed.offset, serializeNode(run));
            return PictureOutcome::Inserted;
        }
        // Either the place needs the tree or an id in the text is not a plain number.
        if (Status read = readTree(); !read)
            return Error{read.error()};
    }
    return insertPictureInTree(bookmark, picture);
}

Result<PictureOutcome> WordDocument::insertPictureInTree(const QString& bookmark,
                                                         const Picture& picture) {
    const pugi::xml_node body = m_xml.document_element().child((m_prefix + "body").c_str());
    const std::string startName = m_prefix + "bookmarkStart";
    const std::string nameAttribute = m_prefix + "name";
    const pugi::xml_node start = body.find_node([&](const pugi::xml_node& node) {
        // The name test comes first because this runs for each node visited; the text conversion
        // and case-insensitive comparison are then done for bookmark starts alone.
        return std::strcmp(node.name(), startName.c_str()) == 0 &&
               QString::fromUtf8(node.attribute(nameAttribute.c_str()).value())
                       .compare(bookmark, Qt::CaseInsensitive) == 0;
    });
    if (!start)
        return PictureOutcome::NoSuchMark;

    // The run goes right after the bookmark's start in its paragraph, or first in the
    // paragraph that follows a bookmark set between paragraphs.
    const std::string p = m_prefix + "p";
    pugi::xml_node paragraph;
    pugi::xml_node after;
    if (p == start.parent().name()) {
        paragraph = start.parent();
        after = start;
    } else {
        // Takes the next sibling that is a paragraph or contains one: when a table follows the
        // bookmark, the picture goes into the first paragraph inside it.
        for (pugi::xml_node next = start.next_sibling(); next && !paragraph;
             next = next.next_sibling())
            paragraph = p == next.name() ? next : findFirst(next, p);
        if (!paragraph)
            return PictureOutcome::NoSuchMark;
        // Paragraph properties must stay first in their paragraph, so the run goes after them, or
        // at the very front when there are none.
        after = paragraph.child((m_prefix + "pPr").c_str());
    }

    Result<std::string> relId = addPicturePart(picture);
    if (!relId)
        return Error{relId.error()};
    pugi::xml_node run = after ? paragraph.insert_child_after((m_prefix + "r").c_str(), after)
                               : paragraph.prepend_child((m_prefix + "r").c_str());
    // An id already given out while editing the bytes carries on here, and the tree is searched
    // only when there is none.
    if (!m_lastDrawingId)
        m_lastDrawingId = maxDrawingId(m_xml.document_element());
    appendInlineDrawing(run, m_prefix, relId.value(), ++*m_lastDrawingId, bookmark, picture);
    m_changed = true;
    return PictureOutcome::Inserted;
}

// Ends in-place editing for good, even though it only reads. Paragraphs are joined by a carriage
// return, with none after the last: "A" and "B" give "A\rB". Paragraphs of tables nested in the
// cell are left out.
Result<QString> WordDocument::cellText(int table, int row, int column) {
    if (Status read = readTree(); !read)
        return Error{u"Шаблон повреждён: %1."_s.arg(read.error())};
    Result<pugi::xml_node> found = cell(table, row, column);
    if (!found)
        return Error{found.error()};
    QString out;
    bool firstParagraph = true;
    for (const pugi::xml_node& paragraph :
         findOutermost(found.value(), m_prefix + "p", {m_prefix + "tbl"})) {
        if (!firstParagraph)
            out.append(u'\r');
        firstParagraph = false;
        appendText(paragraph, m_prefix, out);
    }
    return out;
}

// A table or row that does not exist, or a text that cannot be read, gives an empty list.
QList<TemplateCell> WordDocument::rowCells(int table, int row) {
    if (!readTree())
        return {};
    if (table < 1 || static_cast<size_t>(table) > m_tables.size() || row < 1)
        return {};
    const auto& rows = rowsOf(static_cast<size_t>(table - 1));
    if (static_cast<size_t>(row) > rows.size())
        return {};
    QList<TemplateCell> cells;
    const auto& tcs = rows[static_cast<size_t>(row - 1)];
    for (size_t column = 0; column < tcs.size(); ++column) {
        TemplateCell cell;
        // A cell that continues a vertical merge has no text to read and keeps an empty one, but
        // still gets its entry, so entry 0 is always column 1.
        if (const Result<QString> text = cellText(table, row, int(column) + 1))
            cell.text = text.value();
        const pugi::xml_node tcPr = tcs[column].child((m_prefix + "tcPr").c_str());
        std::ostringstream look;
        // The raw markup of these properties is joined in this fixed order, whatever their order
        // in the cell, and absent ones add nothing. Cells with the same markup for them thus get
        // equal strings.
        for (const char* name : {"tcW", "gridSpan", "tcBorders"}) {
            if (const pugi::xml_node part = tcPr.child((m_prefix + name).c_str()))
                part.print(look, "", pugi::format_raw);
        }
        cell.look = QString::fromStdString(look.str());
        cells.append(cell);
    }
    return cells;
}

Status WordDocument::save(const QString& path) {
    if (m_bytes) {
        // Nothing was written, so the package's own main text goes out as it was read.
        if (!m_bytes->changed())
            return m_package.writeTo(path);
        // The pieces are views into `m_bytes`, which must not change until the write returns. They
        // stand in for the part during this write only, so a later save passes them again.
        const Package::Pieces main{mainPart, m_bytes->pieces()};
        return m_package.writeTo(path, &main);
    }
    if (m_changed) {
        const QByteArray* old = m_package.part(mainPart);
        m_package.setPart(mainPart, serializeXml(m_xml, old ? old->size() : 0));
        // The package now holds the serialized text, so another save without changes does not
        // serialize the tree again.
        m_changed = false;
    }
    return m_package.writeTo(path);
}

} // namespace kvitor::ooxml
