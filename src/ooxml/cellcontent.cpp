/*
 * Splits a cell's text into paragraphs at line ends, then each paragraph into text, tab and break
 * pieces, converting the text to UTF-8.
 */
#include "ooxml/cellcontent.h"

namespace kvitor::ooxml {

namespace {

// Also false for tab and character 11, which paragraphOf() then turns into pieces of their own.
bool kept(QChar ch) {
    return ch.unicode() >= 0x20 && ch.unicode() != 0xFFFE && ch.unicode() != 0xFFFF;
}

CellParagraph paragraphOf(QStringView text) {
    CellParagraph paragraph;
    paragraph.hasRun = !text.isEmpty();
    qsizetype start = 0;
    QString pending; // used only when a dropped character splits the text
    // Emits the text gathered up to `end` as one piece, or nothing when it is empty.
    auto flush = [&](qsizetype end) {
        QByteArray utf8;
        if (pending.isEmpty()) {
            utf8 = text.sliced(start, end - start).toUtf8();
        } else {
            pending.append(text.sliced(start, end - start));
            utf8 = pending.toUtf8();
            pending.clear();
        }
        if (!utf8.isEmpty())
            paragraph.items.push_back({CellParagraph::Piece::Text, std::move(utf8)});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (kept(ch))
            continue;
        if (ch == QChar(11) || ch == u'\t') {
            flush(i);
            paragraph.items.push_back(
                {ch == u'\t' ? CellParagraph::Piece::Tab : CellParagraph::Piece::Break, {}});
        } else {
            // Dropping a character doesn't split the piece: "a", U+0001, "b" puts "a" in pending,
            // and the last flush gives "ab".
            pending.append(text.sliced(start, i - start));
        }
        start = i + 1;
    }
    flush(text.size());
    return paragraph;
}

} // namespace

std::vector<CellParagraph> cellParagraphs(const QString& text) {
    std::vector<CellParagraph> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != u'\r' && ch != u'\n')
            continue;
        out.push_back(paragraphOf(QStringView(text).sliced(start, i - start)));
        if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Runs even when nothing is left, so empty text gives one paragraph and "a\n" gives two.
    out.push_back(paragraphOf(QStringView(text).sliced(start)));
    return out;
}

} // namespace kvitor::ooxml
