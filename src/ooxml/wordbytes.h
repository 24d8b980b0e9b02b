#pragma once

#include "ooxml/cellcontent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kvitor::ooxml {

// The main text of a WordprocessingML document kept as the bytes read, with the cells and
// pictures written into it spliced in: one scan of the text finds its tables, rows, cells,
// bookmarks and drawing ids, and a write reads no more than its cell again. Everything
// not written keeps its bytes. Tables, rows and cells count as WordDocument counts them,
// and every change gives the text WordDocument's tree would have, element for element.
// What it cannot do exactly (a cell read back, a write into a cell that holds a picture
// placed before, unusual markup) it answers with NeedsTree, and the caller reads text()
// into a tree and goes on there.
class WordBytes {
public:
    enum class Outcome { Done, Missing, NeedsTree };

    // Indexes a main text; nothing when the scanner does not accept its markup or it has
    // no body, which the tree then reads or refuses with a reason.
    static std::optional<WordBytes> index(QByteArray text);

    // It keeps pointers into its own tables.
    WordBytes(const WordBytes&) = delete;
    WordBytes& operator=(const WordBytes&) = delete;
    WordBytes(WordBytes&&) = default;
    WordBytes& operator=(WordBytes&&) = default;

    // Replaces the content of a cell, as WordDocument::setCellText() does. Missing for a
    // cell the table lacks or a vertically merged continuation cell.
    Outcome writeCell(int table, int row, int column, const std::vector<CellParagraph>& content);

    // Where a picture's run goes for the bookmark named so (letters in either case): past
    // the bookmark's start in its paragraph, else first in the next paragraph after its
    // properties. Missing without such a bookmark.
    struct Placement {
        Outcome outcome;
        size_t offset = 0;
    };
    Placement placePicture(const QString& bookmark) const;
    // Inserts markup at an offset placePicture() gave; before what was inserted there earlier.
    void insert(size_t offset, QByteArray markup);
    // The largest drawing id left in the text, 0 for none; nothing when an id is not a
    // plain decimal number.
    std::optional<unsigned> largestDrawingId() const;

    // The prefix the root binds to the WordprocessingML namespace, with its colon; empty
    // when it is the default namespace.
    const std::string& prefix() const { return m_prefix; }
    bool changed() const { return m_changed; }
    // The text with every change, and the same in pieces that view the text read and the
    // changes; they stay valid until the next change.
    QByteArray text() const;
    std::vector<QByteArrayView> pieces() const;

private:
    struct Range {
        size_t begin = 0;
        size_t end = 0;
    };
    // The formatting a write gives the new paragraphs and runs.
    struct Formatting {
        std::optional<Range> pPr;
        std::optional<Range> rPr;     // of the first run, or the paragraph mark's
        std::optional<Range> markRPr; // the paragraph mark's: pPr's own rPr
        bool firstParagraphHasRun = false;
    };
    struct Cell {
        size_t begin = 0;   // '<' of the start tag
        size_t content = 0; // past the start tag
        size_t endTag = 0;  // '<' of the end tag; `content` for an empty element tag
        size_t end = 0;     // past the element
        bool emptyTag = false;
        // Read from the old content: the cell's properties, kept by a write; whether it
        // continues a vertical merge; whether it holds what only the tree writes exactly
        // (more than one tcPr, a paragraph among properties, a run in the paragraph's).
        std::optional<Range> properties;
        bool continuation = false;
        bool unusual = false;
        Formatting formatting;
        // Set once the cell is written: what replaces its content.
        bool written = false;
        QByteArray replacement;
    };
    struct Bookmark {
        size_t begin = 0;
        size_t end = 0;
        std::string name; // unescaped
        bool inParagraph = false;
    };
    struct DrawingId {
        size_t begin = 0;
        std::string_view value;
    };
    struct Insertion {
        size_t offset;
        QByteArray markup;
    };
    class CellReader;

    WordBytes() = default;
    bool scan();
    Cell* cellAt(int table, int row, int column);
    // The written cell whose span holds `offset`, or null.
    const Cell* writtenCellHolding(size_t offset) const;
    // Whether `offset` is in content a write replaced.
    bool removed(size_t offset) const;
    std::string_view bytes(const Range& range) const;

    QByteArray m_text;
    std::string m_prefix;
    // tables, their rows, the rows' cells
    std::vector<std::vector<std::vector<Cell>>> m_tables;
    std::vector<Bookmark> m_bookmarks;
    std::vector<DrawingId> m_drawingIds;
    std::vector<Insertion> m_insertions;
    std::vector<const Cell*> m_written; // in the order of their offsets
    bool m_changed = false;
};

} // namespace kvitor::ooxml
