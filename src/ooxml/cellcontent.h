#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace kvitor::ooxml {

// One paragraph of the text a cell write puts into a cell: the pieces of its single run in
// order, text in UTF-8 between line breaks and tabs.
struct CellParagraph {
    enum class Piece { Text, Break, Tab };
    struct Item {
        Piece piece;
        QByteArray text; // for Piece::Text: never empty
    };
    // A paragraph of no characters at all has no run; one whose characters were all
    // dropped has an empty run.
    bool hasRun = false;
    std::vector<Item> items;
};

// The paragraphs of a cell's new text: CR LF, CR and LF alone each start a paragraph;
// character 11 is a line break, a tab a tab; other control characters and the
// non-characters U+FFFE and U+FFFF are dropped.
std::vector<CellParagraph> cellParagraphs(const QString& text);

} // namespace kvitor::ooxml
