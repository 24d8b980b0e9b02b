/*
 * Edits WordprocessingML text without building a tree. index() scans the text once and records
 * byte ranges of table cells, bookmarks and drawing ids; writeCell() and insert() then store new
 * markup beside the text, and pieces() or text() splices it in. Since the text itself stays
 * unchanged, recorded offsets hold through later edits. placePicture() finds an offset of the kind
 * insert() takes. Where byte ranges cannot settle the result, the answer is NeedsTree; a place
 * that is not found is Missing.
 */
#include "ooxml/wordbytes.h"

#include "ooxml/namespaces.h"
#include "ooxml/xmlscan.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace kvitor::ooxml {

namespace {

// What the children of an element are searched for, as WordDocument finds its cells:
// tables in the body outside text boxes and fallbacks, rows in a table and cells in a
// row, neither inside a nested table.
enum class Zone : std::uint8_t { Outside, Body, Table, Row, Cell, Skipped };

// An open element on the scan's stack. The name is a view, so the scanned text must stay put
// meanwhile; bookmarks are held by index because their vector grows during the scan.
struct Frame {
    std::string_view name;
    Zone zone;
    std::int32_t bookmark = -1; // the bookmark start this element is
    std::int32_t cell = -1;     // the cell this element is, in its row
};

// The prefix is free, as in "wp:docPr". The suffix test is a cheap first sieve; "xdocPr" passes it
// and is refused by the comparison below.
bool isDrawingIdElement(std::string_view name) {
    if (!name.ends_with("docPr"))
        return false;
    // The local name after the first colon, as the tree compares it.
    const size_t colon = name.find(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "docPr";
}

// Ten digits at most keep the sum far below the 64-bit limit, so the range test can wait until the
// end: with a 32-bit unsigned, "4294967295" is accepted and "4294967296" is not. Signs, spaces and
// an empty value are refused.
std::optional<unsigned> plainNumber(std::string_view value) {
    if (value.empty() || value.size() > 10)
        return std::nullopt;
    std::uint64_t number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + std::uint64_t(c - '0');
    }
    if (number > UINT_MAX)
        return std::nullopt;
    return unsigned(number);
}

void append(QByteArray& out, std::string_view text) {
    out.append(text.data(), static_cast<qsizetype>(text.size()));
}

// Copies the stretches between special characters whole; `plain` is where the uncopied stretch
// starts. For "a<b" it appends "a", "&lt;" and finally "b". Quotes stay as they are, so the result
// suits element text, not attribute values.
void appendEscaped(QByteArray& out, const QByteArray& text) {
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr;
        if (!entity)
            continue;
        out.append(text.constData() + plain, i - plain);
        out.append(entity);
        plain = i + 1;
    }
    out.append(text.constData() + plain, text.size() - plain);
}

} // namespace

// Reads what a write needs from a cell's old content, fed the tags inside the cell in
// order. `depth` is 1 for a tag among the cell's children, and for an end tag the depth of
// the children of the element it ends.
class WordBytes::CellReader {
public:
    // Qualified names, prefix included, built once in scan() and shared by the readers of its
    // cells.
    struct Names {
        std::string tcPr;
        std::string vMerge;
        std::string val;
        std::string p;
        std::string pPr;
        std::string r;
        std::string rPr;
    };

    CellReader(const Names& names, Cell& cell)
        : m_names(names)
        , m_cell(cell) {}

    // Follows the first tcPr, the first paragraph and that paragraph's first run, whose ranges
    // later writes copy. An element counts as open while its stored children's depth is not 0.
    void start(const XmlTag& tag, int depth) {
        const bool empty = tag.kind == XmlTag::Kind::Empty;
        // An empty tag has no end tag to complete its range, so it opens nothing and its range is
        // recorded on the spot.
        const int children = empty ? 0 : depth + 1;
        Formatting& found = m_cell.formatting;
        if (depth == 1 && tag.name == m_names.tcPr) {
            if (m_propertiesSeen)
                m_cell.unusual = true; // the tree keeps every tcPr
            m_propertiesSeen = true;
            if (empty)
                m_cell.properties = Range{tag.begin, tag.end};
            m_properties = {tag.begin, children};
            return;
        }
        // The range of the first tcPr is filled in when it ends, so an unset range here means that
        // it is still open.
        if (m_properties.children != 0 && depth == m_properties.children && !m_mergeSeen &&
            !m_cell.properties && tag.name == m_names.vMerge) {
            // The first vMerge of the first tcPr: anything but "restart" continues a merge.
            m_mergeSeen = true;
            const auto value = attributeValue(tag.attributes, m_names.val);
            // "<w:vMerge/>" without a value continues the merge above; with "restart" the cell
            // begins one and can be written.
            m_cell.continuation = !value || unescapeXml(*value) != "restart";
        }
        if (tag.name == m_names.p) {
            if (m_properties.children != 0 || m_paragraphProperties.children != 0)
                m_cell.unusual = true; // a paragraph where properties are
            // The first paragraph in document order counts at whatever depth, for example inside a
            // wrapper element. Later ones leave m_paragraph alone, so their properties and runs
            // are ignored.
            if (!m_paragraphSeen) {
                m_paragraphSeen = true;
                m_paragraph = children;
            }
        } else if (m_paragraph != 0 && depth == m_paragraph && tag.name == m_names.pPr &&
                   !m_paragraphPropertiesSeen) {
            m_paragraphPropertiesSeen = true;
            if (empty)
                found.pPr = Range{tag.begin, tag.end};
            m_paragraphProperties = {tag.begin, children};
        } else if (m_paragraphProperties.children != 0 && depth == m_paragraphProperties.children &&
                   tag.name == m_names.rPr && !m_markSeen) {
            // The rPr inside pPr formats the paragraph mark; finish() falls back on it when the
            // paragraph has no run.
            m_markSeen = true;
            if (empty)
                found.markRPr = Range{tag.begin, tag.end};
            m_mark = {tag.begin, children};
        } else if (m_paragraph != 0 && tag.name == m_names.r) {
            if (m_paragraphProperties.children != 0)
                m_cell.unusual = true; // a run inside the paragraph's properties
            // A run may lie deeper than the paragraph's children, as in a hyperlink. If this first
            // run has no rPr, a later run's is not taken in its place.
            if (!found.firstParagraphHasRun) {
                found.firstParagraphHasRun = true;
                m_run = children;
            }
        } else if (m_run != 0 && depth == m_run && tag.name == m_names.rPr &&
                   !m_runPropertiesSeen) {
            m_runPropertiesSeen = true;
            if (empty)
                found.rPr = Range{tag.begin, tag.end};
            m_runProperties = {tag.begin, children};
        }
    }

    // A direct child of the cell starts at depth 1 and has children's depth 2, and its end tag
    // arrives with depth 2. Everything nested in it ends deeper, so the first match is its own
    // end. A closed state's 0 matches nothing, as `depth` is at least 2 here.
    void end(const XmlTag& tag, int depth) {
        Formatting& found = m_cell.formatting;
        if (depth == m_properties.children) {
            if (!m_cell.properties)
                m_cell.properties = Range{m_properties.begin, tag.end};
            m_properties.children = 0;
        }
        if (depth == m_paragraph)
            m_paragraph = 0;
        if (depth == m_paragraphProperties.children) {
            found.pPr = Range{m_paragraphProperties.begin, tag.end};
            m_paragraphProperties.children = 0;
        }
        if (depth == m_mark.children) {
            found.markRPr = Range{m_mark.begin, tag.end};
            m_mark.children = 0;
        }
        if (depth == m_run)
            m_run = 0;
        if (depth == m_runProperties.children) {
            found.rPr = Range{m_runProperties.begin, tag.end};
            m_runProperties.children = 0;
        }
    }

    // Text written into a paragraph without runs takes the formatting of its mark.
    void finish() {
        if (!m_cell.formatting.firstParagraphHasRun)
            m_cell.formatting.rPr = m_cell.formatting.markRPr;
    }

private:
    // An element being read: where it starts and the depth of its children while it is
    // open, 0 otherwise.
    struct Open {
        size_t begin = 0;
        int children = 0;
    };

    // Both referred objects must outlive the reader: the names are locals of scan(), and the cell
    // sits in its row.
    const Names& m_names;
    Cell& m_cell;
    // These flags stay set after the element closes, so a second element of the same kind does not
    // take the first one's place.
    bool m_propertiesSeen = false;
    bool m_mergeSeen = false;
    bool m_paragraphSeen = false;
    bool m_paragraphPropertiesSeen = false;
    bool m_markSeen = false;
    bool m_runPropertiesSeen = false;
    Open m_properties;
    // Like Open::children, the depth of the children while open; no start offset is kept because
    // the paragraph's range is not needed.
    int m_paragraph = 0;
    Open m_paragraphProperties;
    Open m_mark;
    int m_run = 0;
    Open m_runProperties;
};

// Takes over the text because the later methods read the recorded ranges from it. If scan()
// refuses, the half-filled index is dropped with it.
std::optional<WordBytes> WordBytes::index(QByteArray text) {
    WordBytes bytes;
    bytes.m_text = std::move(text);
    if (!bytes.scan())
        return std::nullopt;
    return bytes;
}

// Walks the tags with a stack of open elements. A child inherits its parent's zone unless the
// switch below changes it, so wrappers between a table and its rows, or a row and its cells, do
// not hide them. Nested document, body, tbl, tr and tc pass through Outside, Body, Table, Row and
// Cell.
bool WordBytes::scan() {
    XmlScanner scanner(m_text);
    XmlTag tag;
    std::vector<Frame> stack;
    stack.reserve(64);
    // The names are known once the root has said which prefix is WordprocessingML's.
    std::string body;
    std::string tbl;
    std::string tr;
    std::string tc;
    std::string textBox;
    std::string bookmarkStart;
    std::string bookmarkName;
    CellReader::Names cellNames;
    const std::string_view fallback = "mc:Fallback";
    bool rootSeen = false;
    bool rootClosed = false;
    bool bodySeen = false;
    size_t bodyDepth = 0; // the stack's size with the body on it while it is open, else 0
    std::optional<CellReader> cellReader;
    size_t cellDepth = 0; // the stack's size with the cell being read on it

    while (scanner.next(tag)) {
        if (tag.kind == XmlTag::Kind::End) {
            if (stack.empty() || stack.back().name != tag.name)
                return false;
            // A reference into the stack, so everything that needs it comes before pop_back().
            const Frame& frame = stack.back();
            if (frame.cell >= 0) {
                // The last row of the last table is the right one: tables nested in a cell are not
                // indexed.
                Cell& cell = m_tables.back().back()[size_t(frame.cell)];
                cell.endTag = tag.begin;
                cell.end = tag.end;
                cellReader->finish();
                cellReader.reset();
            } else if (frame.zone == Zone::Cell) {
                cellReader->end(tag, int(stack.size() - cellDepth) + 1);
            }
            // A bookmark start written with a separate end tag extends to that tag, so a picture
            // lands after the whole element.
            if (frame.bookmark >= 0)
                m_bookmarks[size_t(frame.bookmark)].end = tag.end;
            stack.pop_back();
            // The element just popped was the body: with the root below it bodyDepth is 2, and one
            // element is left now.
            if (stack.size() + 1 == bodyDepth)
                bodyDepth = 0;
            if (stack.empty()) {
                rootClosed = true;
                break;
            }
            continue;
        }

        if (stack.empty()) {
            // Before the root, nothing but what onlyMisc() admits may stand.
            if (rootSeen || !onlyMisc(std::string_view(m_text.constData(), tag.begin)))
                return false;
            rootSeen = true;
            for (const auto& [name, value] : attributesOf(tag.attributes)) {
                // "xmlns:" is six characters, so "xmlns:w" gives the prefix "w:". The root's
                // declarations are the ones consulted; the first bound to the namespace wins.
                if (name.starts_with("xmlns:") && unescapeXml(value) == wordNamespace) {
                    m_prefix = std::string(name.substr(6)) + ':';
                    break;
                }
            }
            const std::string& w = m_prefix;
            body = w + "body";
            tbl = w + "tbl";
            tr = w + "tr";
            tc = w + "tc";
            textBox = w + "txbxContent";
            bookmarkStart = w + "bookmarkStart";
            bookmarkName = w + "name";
            cellNames = {w + "tcPr", w + "vMerge", w + "val", w + "p",
                         w + "pPr",  w + "r",      w + "rPr"};
            if (tag.kind == XmlTag::Kind::Empty)
                return false; // no body
            stack.push_back({tag.name, Zone::Outside});
            continue;
        }

        // This reference holds until the push at the end of the pass, and the bookmark test below
        // still uses it.
        const Frame& parent = stack.back();
        Frame frame{tag.name, parent.zone};
        switch (parent.zone) {
        case Zone::Outside:
            // The body has to be a direct child of the root, and the first one counts. An empty
            // body is accepted but opens no depth.
            if (stack.size() == 1 && !bodySeen && tag.name == body) {
                bodySeen = true;
                frame.zone = Zone::Body;
                if (tag.kind == XmlTag::Kind::Start)
                    bodyDepth = stack.size() + 1;
            }
            break;
        case Zone::Body:
            if (tag.name == tbl) {
                m_tables.emplace_back();
                frame.zone = Zone::Table;
            } else if (tag.name == textBox || tag.name == fallback) {
                // Descendants inherit Skipped, so tables in there get no number and later tables
                // keep the numbers the tree would give them.
                frame.zone = Zone::Skipped;
            }
            break;
        case Zone::Table:
            if (tag.name == tr) {
                m_tables.back().emplace_back();
                frame.zone = Zone::Row;
            } else if (tag.name == tbl) {
                frame.zone = Zone::Skipped;
            }
            break;
        case Zone::Row:
            if (tag.name == tc) {
                std::vector<Cell>& row = m_tables.back().back();
                Cell& cell = row.emplace_back();
                // These values are final for "<w:tc/>", whose content is empty; for a cell with an
                // end tag, that tag overwrites the last two.
                cell.begin = tag.begin;
                cell.content = tag.end;
                cell.endTag = tag.end;
                cell.end = tag.end;
                cell.emptyTag = tag.kind == XmlTag::Kind::Empty;
                frame.cell = std::int32_t(row.size() - 1);
                frame.zone = Zone::Cell;
                if (!cell.emptyTag) {
                    // The reader's reference into the row stays valid because no table, row or
                    // cell is added while this cell is open: tags inside it go to the reader.
                    cellReader.emplace(cellNames, cell);
                    cellDepth = stack.size() + 1;
                }
            } else if (tag.name == tbl) {
                frame.zone = Zone::Skipped;
            }
            break;
        case Zone::Cell:
            cellReader->start(tag, int(stack.size() - cellDepth) + 1);
            break;
        case Zone::Skipped:
            break;
        }

        // The zone plays no part, so bookmarks in cells, text boxes and nested tables count too.
        // The size test lets through tags inside the body and not the body's own tag.
        if (bodyDepth != 0 && stack.size() >= bodyDepth && tag.name == bookmarkStart) {
            Bookmark mark;
            mark.begin = tag.begin;
            mark.end = tag.end;
            if (const auto value = attributeValue(tag.attributes, bookmarkName))
                mark.name = unescapeXml(*value);
            mark.inParagraph = parent.name == cellNames.p;
            frame.bookmark = std::int32_t(m_bookmarks.size());
            m_bookmarks.push_back(std::move(mark));
        }
        // Collected in every zone and outside the body as well, for largestDrawingId().
        if (isDrawingIdElement(tag.name)) {
            if (const auto value = attributeValue(tag.attributes, "id"))
                m_drawingIds.push_back({tag.begin, *value});
        }
        if (tag.kind == XmlTag::Kind::Start)
            stack.push_back(frame);
    }
    // Refuses text the scanner rejects, a root left open and a document without a body.
    if (scanner.failed() || !rootClosed || !bodySeen)
        return false;
    // After the root: no element, and comments and processing instructions the scanner
    // accepts, with nothing but whitespace between them.
    const size_t after = scanner.position();
    if (scanner.next(tag) || scanner.failed())
        return false;
    return onlyMisc(std::string_view(m_text.constData() + after, size_t(m_text.size()) - after));
}

// Numbers count from 1: (1, 2, 3) is m_tables[0][1][2]. Zero and negative numbers are refused
// before the conversion to size_t would make them huge. A column is a tc element of the row, so a
// cell spanning several grid columns counts once.
WordBytes::Cell* WordBytes::cellAt(int table, int row, int column) {
    if (table < 1 || size_t(table) > m_tables.size() || row < 1 || column < 1)
        return nullptr;
    auto& rows = m_tables[size_t(table - 1)];
    if (size_t(row) > rows.size())
        return nullptr;
    auto& cells = rows[size_t(row - 1)];
    if (size_t(column) > cells.size())
        return nullptr;
    return &cells[size_t(column - 1)];
}

std::string_view WordBytes::bytes(const Range& range) const {
    return std::string_view(m_text.constData() + range.begin, range.end - range.begin);
}

// Builds the cell's new content and keeps it as its replacement; writing again replaces the
// earlier result. The new paragraphs all take the pPr of the old first paragraph and the rPr of
// its first run.
WordBytes::Outcome WordBytes::writeCell(int table, int row, int column,
                                        const std::vector<CellParagraph>& content) {
    Cell* cell = cellAt(table, row, column);
    if (!cell)
        return Outcome::Missing;
    // A cell that continues a vertical merge is not a place of its own, so it is answered like an
    // absent one.
    if (cell->continuation)
        return Outcome::Missing;
    if (cell->unusual)
        return Outcome::NeedsTree;
    if (!cell->written) {
        for (const Insertion& insertion : m_insertions) {
            if (insertion.offset >= cell->begin && insertion.offset < cell->end)
                return Outcome::NeedsTree; // the picture would be part of the old content
        }
    } else if (!cell->formatting.firstParagraphHasRun) {
        // The cell's first paragraph is one written before, with no run: text written now
        // takes its mark's formatting.
        cell->formatting.rPr = cell->formatting.markRPr;
    }
    Formatting& formatting = cell->formatting;

    const std::string& w = m_prefix;
    QByteArray out;
    out.reserve(512);
    // "<w:tc/>" becomes "<w:tc>": the last two characters go, attributes stay, and the end tag is
    // added after the content. The replacement then covers the whole tag.
    if (cell->emptyTag) {
        const std::string_view startTag = bytes({cell->begin, cell->end});
        append(out, startTag.substr(0, startTag.size() - 2));
        out.append('>');
    }
    // The cell's width, borders and merging live here; tcPr is copied byte for byte and stays
    // ahead of the paragraphs.
    if (cell->properties)
        append(out, bytes(*cell->properties));
    const std::string_view pPr = formatting.pPr ? bytes(*formatting.pPr) : std::string_view();
    const std::string_view rPr = formatting.rPr ? bytes(*formatting.rPr) : std::string_view();
    auto open = [&](const char* local) {
        out.append('<');
        append(out, w);
        out.append(local).append('>');
    };
    auto close = [&](const char* local) {
        out.append("</");
        append(out, w);
        out.append(local).append('>');
    };
    auto empty = [&](const char* local) {
        out.append('<');
        append(out, w);
        out.append(local).append("/>");
    };
    for (const CellParagraph& paragraph : content) {
        // Without a run or properties "<w:p/>" is enough; with properties the full element is
        // needed to carry them.
        if (!paragraph.hasRun && pPr.empty()) {
            empty("p");
            continue;
        }
        open("p");
        append(out, pPr);
        if (paragraph.hasRun) {
            open("r");
            append(out, rPr);
            for (const CellParagraph::Item& item : paragraph.items) {
                switch (item.piece) {
                case CellParagraph::Piece::Text:
                    out.append('<');
                    append(out, w);
                    // Without xml:space="preserve" leading and trailing spaces of the text could
                    // be lost.
                    out.append("t xml:space=\"preserve\">");
                    appendEscaped(out, item.text);
                    close("t");
                    break;
                case CellParagraph::Piece::Break:
                    empty("br");
                    break;
                case CellParagraph::Piece::Tab:
                    empty("tab");
                    break;
                }
            }
            close("r");
        }
        close("p");
    }
    if (cell->emptyTag)
        close("tc");
    // Remembered for a later write: if the first paragraph now has no run, that write takes the
    // mark's formatting.
    formatting.firstParagraphHasRun = !content.empty() && content.front().hasRun;
    cell->replacement = std::move(out);
    if (!cell->written) {
        cell->written = true;
        // m_written stays sorted by start offset and holds a cell once, which the binary search in
        // writtenCellHolding() needs. The pointers hold because the tables do not change after the
        // scan.
        const auto at =
            std::lower_bound(m_written.begin(), m_written.end(), cell,
                             [](const Cell* a, const Cell* b) { return a->begin < b->begin; });
        m_written.insert(at, cell);
    }
    m_changed = true;
    return Outcome::Done;
}

// Indexed cells do not overlap, so the last one starting at or before the offset is the sole
// candidate. With cells at 100–200 and 300–400, offset 250 yields the first, which ends too early,
// hence null.
const WordBytes::Cell* WordBytes::writtenCellHolding(size_t offset) const {
    auto after = std::upper_bound(m_written.begin(), m_written.end(), offset,
                                  [](size_t at, const Cell* cell) { return at < cell->begin; });
    if (after == m_written.begin())
        return nullptr;
    const Cell* cell = *(after - 1);
    return offset < cell->end ? cell : nullptr;
}

// Whether a write has discarded the old markup at this offset. The cell's own tags and its tcPr
// survive a write, so offsets in them are not removed.
bool WordBytes::removed(size_t offset) const {
    const Cell* cell = writtenCellHolding(offset);
    if (!cell || offset < cell->content || offset >= cell->endTag)
        return false;
    return !cell->properties || offset < cell->properties->begin || offset >= cell->properties->end;
}

// The first surviving bookmark of that name, compared without case, decides; later namesakes are
// not tried. Inside a paragraph the place is right behind the bookmark, otherwise in the next
// paragraph within the same parent.
WordBytes::Placement WordBytes::placePicture(const QString& bookmark) const {
    const std::string pName = m_prefix + "p";
    const std::string pPr = m_prefix + "pPr";
    for (const Bookmark& mark : m_bookmarks) {
        if (removed(mark.begin) || QString::fromUtf8(mark.name.data(), qsizetype(mark.name.size()))
                                           .compare(bookmark, Qt::CaseInsensitive) != 0)
            continue;
        if (mark.inParagraph)
            return {Outcome::Done, mark.end};

        // The first paragraph after the bookmark inside its parent: the next siblings and
        // what they hold, in order.
        XmlScanner scanner(m_text, mark.end);
        XmlTag tag;
        int depth = 0;
        while (scanner.next(tag)) {
            if (writtenCellHolding(tag.begin))
                return {Outcome::NeedsTree}; // the tree would see the cell's new content
            if (tag.kind == XmlTag::Kind::End) {
                // This end tag closes the bookmark's parent, so no paragraph follows inside it.
                if (--depth < 0)
                    return {Outcome::Missing};
                continue;
            }
            if (tag.name != pName) {
                if (tag.kind == XmlTag::Kind::Start)
                    ++depth;
                continue;
            }
            // "<w:p/>" has no inside to insert into without rewriting the tag.
            if (tag.kind == XmlTag::Kind::Empty)
                return {Outcome::NeedsTree};
            // After the paragraph's properties, or first in it.
            const size_t first = tag.end;
            int inside = 0;
            while (scanner.next(tag)) {
                if (tag.kind == XmlTag::Kind::End) {
                    // The paragraph ended without properties, so the picture goes right after its
                    // start tag.
                    if (--inside < 0)
                        return {Outcome::Done, first};
                    continue;
                }
                if (inside == 0 && tag.name == pPr) {
                    if (tag.kind == XmlTag::Kind::Empty)
                        return {Outcome::Done, tag.end};
                    // Skips to the matching end tag: nested starts raise `level`, and the end that
                    // brings it below 0 is that of pPr.
                    for (int level = 0; scanner.next(tag);) {
                        if (tag.kind == XmlTag::Kind::Start)
                            ++level;
                        else if (tag.kind == XmlTag::Kind::End && --level < 0)
                            return {Outcome::Done, tag.end};
                    }
                    return {Outcome::NeedsTree};
                }
                if (tag.kind == XmlTag::Kind::Start)
                    ++inside;
            }
            return {Outcome::NeedsTree};
        }
        return {Outcome::NeedsTree};
    }
    return {Outcome::Missing};
}

// `offset` refers to the text as indexed, regardless of earlier writes and insertions. The order
// of calls is kept, as pieces() sorts by it.
void WordBytes::insert(size_t offset, QByteArray markup) {
    m_insertions.push_back({offset, std::move(markup)});
    m_changed = true;
}

// Gives 0 when there are no drawings. A surviving id that is not a plain number gives nothing,
// since the maximum would then be uncertain. Ids in markup passed to insert() are not included.
std::optional<unsigned> WordBytes::largestDrawingId() const {
    unsigned largest = 0;
    for (const DrawingId& id : m_drawingIds) {
        if (removed(id.begin))
            continue;
        const std::optional<unsigned> number = plainNumber(id.value);
        if (!number)
            return std::nullopt;
        largest = std::max(largest, *number);
    }
    return largest;
}

// The views point into the text, the replacements and the inserted markup, so they hold until the
// next write or insertion.
std::vector<QByteArrayView> WordBytes::pieces() const {
    struct Splice {
        size_t begin;
        size_t end;
        const QByteArray* bytes;
        size_t order; // later insertions at one offset go first
    };
    std::vector<Splice> splices;
    splices.reserve(m_written.size() + m_insertions.size());
    for (const Cell* cell : m_written) {
        // An empty cell tag is replaced whole, as its replacement brings both tags; otherwise the
        // original tags stay and what is between them goes.
        const size_t begin = cell->emptyTag ? cell->begin : cell->content;
        const size_t end = cell->emptyTag ? cell->end : cell->endTag;
        splices.push_back({begin, end, &cell->replacement, 0});
    }
    for (size_t i = 0; i < m_insertions.size(); ++i) {
        const Insertion& insertion = m_insertions[i];
        // Of two insertions at one offset, the first gets order 2 and the second 1, so the second
        // comes out ahead, as if it had been inserted at that spot last.
        splices.push_back(
            {insertion.offset, insertion.offset, &insertion.markup, m_insertions.size() - i});
    }
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.order < b.order;
    });
    std::vector<QByteArrayView> out;
    // A splice brings at most one stretch of text before it, and the tail adds one more.
    out.reserve(2 * splices.size() + 1);
    // How far the original text has been output or replaced.
    size_t at = 0;
    for (const Splice& splice : splices) {
        if (splice.begin > at)
            out.emplace_back(m_text.constData() + at, qsizetype(splice.begin - at));
        out.emplace_back(*splice.bytes);
        at = splice.end;
    }
    out.emplace_back(m_text.constData() + at, m_text.size() - qsizetype(at));
    return out;
}

QByteArray WordBytes::text() const {
    if (!m_changed)
        return m_text;
    const std::vector<QByteArrayView> parts = pieces();
    // The total is added up first so that the joined text is allocated once.
    qsizetype size = 0;
    for (const QByteArrayView piece : parts)
        size += piece.size();
    QByteArray out;
    out.reserve(size);
    for (const QByteArrayView piece : parts)
        out.append(piece);
    return out;
}

} // namespace kvitor::ooxml
