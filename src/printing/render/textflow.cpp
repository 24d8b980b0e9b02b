/*
 * Breaks a paragraph's pieces into lines by filling one current line at a time. flowLines() hands
 * the pieces in order to a LineBuilder, which measures them, closes the line when the next word or
 * picture would not fit, and collects the closed lines. Each line's height grows with the fonts
 * and pictures put on it. Items keep pointers to the caller's pieces instead of copies.
 */
#include "printing/render/textflow.h"

namespace kvitor::render {

namespace {

class LineBuilder {
public:
    LineBuilder(double width, const FontSpec& mark, TextMeasure& measure, bool wrap)
        : m_width(width)
        , m_mark(mark)
        , m_measure(measure)
        , m_wrap(wrap) {}

    void text(const Piece& piece) {
        // Words with the spaces that follow them, so that trailing spaces may hang over.
        const QString& text = piece.text;
        // "ab  cd" is handed on as "ab  " and "cd". Spaces at the very start form a word of their
        // own with no visible width.
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = start;
            while (end < text.size() && text[end] != u' ')
                ++end;
            while (end < text.size() && text[end] == u' ')
                ++end;
            word(piece, text.mid(start, end - start));
            start = end;
        }
    }

    void picture(const Piece& piece) {
        // A picture wider than the line still goes on an empty one, since a new line would give it
        // no more room.
        if (m_wrap && !m_current.items.empty() && m_x + piece.size.width() > m_width + 0.01)
            finish(false);
        m_current.items.push_back({m_x, &piece, QString(), piece.size.width()});
        m_x += piece.size.width();
        m_current.width = m_x;
        m_current.ascent = std::max(m_current.ascent, piece.size.height());
        grow(piece.font);
    }

    void lineBreak(const Piece& piece) {
        grow(piece.font);
        finish(true);
    }

    // Closes the last line even when it is empty, so a paragraph without content still has one
    // line, and a final break is followed by an empty one.
    std::vector<FlowLine> done() {
        finish(true);
        return std::move(m_lines);
    }

private:
    void word(const Piece& piece, const QString& word) {
        const QString visible = trimmedRight(word);
        double fullWidth = m_measure.width(piece.font, word);
        const double visibleWidth = m_measure.width(piece.font, visible);
        // The 0.01 absorbs rounding in the sums of widths. Just the visible part has to fit.
        if (m_wrap && m_x + visibleWidth > m_width + 0.01 && m_x > 0)
            finish(false);
        if (m_wrap && visibleWidth > m_width + 0.01) {
            // Longer than a whole line: as many characters as fit on each line.
            qsizetype start = 0;
            while (start < word.size()) {
                // At least one character is taken, so the loop moves on even where a single
                // character is wider than the line.
                qsizetype count = 1;
                while (start + count < word.size() &&
                       m_measure.width(piece.font, word.mid(start, count + 1)) <= m_width - m_x)
                    ++count;
                const QString part = word.mid(start, count);
                add(piece, part, m_measure.width(piece.font, part),
                    m_measure.width(piece.font, part));
                start += count;
                if (start < word.size())
                    finish(false);
            }
            return;
        }
        add(piece, word, fullWidth, visibleWidth);
    }

    void add(const Piece& piece, const QString& text, double fullWidth, double visibleWidth) {
        m_current.items.push_back({m_x, &piece, text, fullWidth});
        // The line's width leaves out the trailing spaces, while m_x below includes them for the
        // next item.
        m_current.width = m_x + visibleWidth;
        m_x += fullWidth;
        grow(piece.font);
    }

    void grow(const FontSpec& font) {
        // The line gap goes above the text, as the office application sets a line.
        m_current.ascent =
            std::max(m_current.ascent, m_measure.ascent(font) + m_measure.leading(font));
        m_current.descent = std::max(m_current.descent, m_measure.descent(font));
        m_grown = true;
    }

    void finish(bool always) {
        if (!always && m_current.items.empty())
            return;
        // Nothing has given this line a height, so the paragraph mark's font does.
        if (!m_grown)
            grow(m_mark);
        m_lines.push_back(std::move(m_current));
        m_current = FlowLine();
        m_x = 0;
        m_grown = false;
    }

    static QString trimmedRight(const QString& text) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ')
            --end;
        return text.left(end);
    }

    double m_width;
    FontSpec m_mark;
    TextMeasure& m_measure;
    bool m_wrap;
    std::vector<FlowLine> m_lines;
    FlowLine m_current;
    double m_x = 0;
    bool m_grown = false;
};

} // namespace

std::vector<FlowLine> flowLines(const std::vector<Piece>& pieces, double width,
                                const FontSpec& mark, TextMeasure& measure, bool wrap) {
    LineBuilder builder(width, mark, measure, wrap);
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
        case Piece::Kind::Text:
            builder.text(piece);
            break;
        case Piece::Kind::Break:
            builder.lineBreak(piece);
            break;
        case Piece::Kind::Picture:
            builder.picture(piece);
            break;
        }
    }
    return builder.done();
}

} // namespace kvitor::render
