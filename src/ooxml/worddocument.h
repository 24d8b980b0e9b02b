#pragma once

#include "common/result.h"
#include "office/office.h"
#include "ooxml/package.h"
#include "ooxml/wordbytes.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <vector>

namespace kvitor::ooxml {

// The main text of a WordprocessingML package, with its tables addressed as the word
// processor addresses them.
class WordDocument {
public:
    // How the main text is changed. InPlace keeps the text's bytes and splices the written
    // cells and pictures into them, reading the text into a tree only when something must
    // be read back or the markup is beyond the byte editor (wordbytes.h); Tree reads it
    // into a tree at once and writes the whole tree out. Both give the same document.
    enum class Editing { InPlace, Tree };

    // Takes the package of a .docx; fails with a reason (package.h) when its main part is
    // missing or not XML. The cell functions fail with sentences; insertPicture() with a
    // reason, save() with a sentence.
    static Result<std::unique_ptr<WordDocument>> load(Package package,
                                                      Editing editing = Editing::InPlace);

    // Whether the text is still edited as its bytes, with no tree read.
    bool editedInPlace() const { return m_bytes.has_value(); }

    // Replaces the content of cell (row, column) of table `table` of the main text. Tables
    // count in document order outside headers, footers, text boxes and other tables; cells
    // count per row, a horizontally merged cell as one. A cell the table lacks, or a
    // vertically merged continuation cell, fails with noSuchCellMessage().
    // The cell keeps its properties; every paragraph of the new content takes the
    // properties of the old first paragraph, every run those of its first run (or, in an
    // empty cell, of its paragraph mark). CR LF, CR and LF alone each start a paragraph;
    // character 11 is a line break, a tab a tab; other control characters are dropped.
    Status setCellText(int table, int row, int column, const QString& text);

    // Puts the picture, inline at its size, at the start of the bookmark named so (letters
    // in either case): right after the bookmark's start in its paragraph, or at the start
    // of the next paragraph when the bookmark starts between paragraphs. The PNG becomes
    // a media part of its own, with its relationship and content type. A document without
    // the bookmark gives NoSuchMark and stays as it was.
    Result<PictureOutcome> insertPicture(const QString& bookmark, const Picture& picture);

    // The cell's text: paragraphs joined by CR, line breaks as character 11. For tests and
    // for reading back a filled copy; it reads the text into a tree.
    Result<QString> cellText(int table, int row, int column);

    // The cells of row `row` of table `table`, counted as setCellText() counts them, each
    // with its text (as cellText()) and its look: width, span and borders as declared.
    // Empty for a row the document lacks. It reads the text into a tree.
    QList<TemplateCell> rowCells(int table, int row);

    // Writes the document, with every change, as a .docx at `path`.
    Status save(const QString& path);

private:
    WordDocument() = default;
    // Reads the main text into the tree, with every change made to its bytes so far.
    Status readTree();
    Result<pugi::xml_node> cell(int table, int row, int column) const;
    const std::vector<std::vector<pugi::xml_node>>& rowsOf(size_t tableIndex) const;
    Status setCellTextInTree(int table, int row, int column, const QString& text);
    Result<PictureOutcome> insertPictureInTree(const QString& bookmark, const Picture& picture);
    // The media part, relationship and content type of a new picture; its relationship id.
    Result<std::string> addPicturePart(const Picture& picture);

    Package m_package;
    // While the text is edited in place; the tree is empty meanwhile.
    std::optional<WordBytes> m_bytes;
    pugi::xml_document m_xml;
    std::string m_prefix;
    std::vector<pugi::xml_node> m_tables;
    mutable std::map<size_t, std::vector<std::vector<pugi::xml_node>>> m_cells;
    // The largest drawing id in the document, once a picture has needed it.
    std::optional<unsigned> m_lastDrawingId;
    bool m_changed = false;
};

} // namespace kvitor::ooxml
