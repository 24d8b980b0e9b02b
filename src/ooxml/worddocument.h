#pragma once

#include "common/result.h"
#include "office/office.h"
#include "ooxml/package.h"

#include <QString>

#include <memory>

namespace kvitor::ooxml {

// The main text of a WordprocessingML package, read into a tree, with its tables addressed
// as the word processor addresses them.
class WordDocument {
public:
    // Takes the package of a .docx; fails with a reason (package.h) when its main part is
    // missing, not XML or without a body. The cell functions fail with sentences;
    // insertPicture() with a reason, save() with a sentence.
    static Result<std::unique_ptr<WordDocument>> load(Package package);
    ~WordDocument();
    WordDocument(const WordDocument&) = delete;
    WordDocument& operator=(const WordDocument&) = delete;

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
    // for reading back a filled copy.
    Result<QString> cellText(int table, int row, int column) const;

    // The cells of row `row` of table `table`, counted as setCellText() counts them, each
    // with its text (as cellText()) and its look: width, span and borders as declared.
    // Empty for a row the document lacks.
    QList<TemplateCell> rowCells(int table, int row) const;

    // Writes the document, with every change, as a .docx at `path`.
    Status save(const QString& path);

private:
    // The parsed main text with its tables, rows and cells found; it holds pugixml's
    // types, which stay out of this header.
    struct Tree;

    WordDocument(Package package, std::unique_ptr<Tree> tree);
    // The media part, relationship and content type of a new picture; its relationship id.
    Result<std::string> addPicturePart(const Picture& picture);

    Package m_package;
    std::unique_ptr<Tree> m_tree;
};

} // namespace kvitor::ooxml
