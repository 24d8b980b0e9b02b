#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

// The lines of a record file kept as the file holds them: its bytes in one block and where
// each line starts, so that a register of a million lines costs little more than its file
// and a line is decoded only when it is shown.
namespace kvitor {

class StoredLines {
public:
    // The lines of the bytes, cut as parseLines() cuts them: at CR LF only, a final line
    // without CR LF counted, except a last piece that ends in a zero byte (what an append
    // cut short leaves: see appendLine()), which is no line and is dropped with its bytes.
    // With utf8, text() decodes as UTF-8 and drops a byte-order mark at the start.
    static StoredLines fromBytes(QByteArray bytes, bool utf8 = false);

    qsizetype count() const { return m_starts.size(); }
    bool isEmpty() const { return m_starts.isEmpty(); }
    // The bytes of line i, without its CR LF.
    QByteArrayView line(qsizetype i) const;
    // Line i as text (Windows-1251, or UTF-8 for a UTF-8 file).
    QString text(qsizetype i) const;
    // Every line as text, in file order.
    QList<QString> texts() const;

    // The bytes the lines came from, without a dropped last piece: every line ended by
    // CR LF, the last one perhaps not (see lastLineEnded()).
    QByteArrayView bytes() const { return m_bytes; }
    bool lastLineEnded() const { return m_lastEnded; }
    // Where line i starts in bytes() and where its CR LF (or the end) is.
    qsizetype startOf(qsizetype i) const { return m_starts[i]; }
    qsizetype endOf(qsizetype i) const;
    // Where line i's bytes and line end end: the start of the next line, or the end.
    qsizetype nextStart(qsizetype i) const;

    // Adds a line (bytes without CR LF, holding neither CR nor LF) at the end, as an
    // append to the file adds it: a last line without its CR LF gets one first.
    void append(QByteArrayView line);
    // Removes line i, in place: no second copy of the bytes is made.
    void removeAt(qsizetype i);
    // Gives a last line without its CR LF one, as a rewrite of the lines writes it.
    void endLastLine();

    friend bool operator==(const StoredLines& a, const StoredLines& b) {
        return a.m_bytes == b.m_bytes && a.m_starts == b.m_starts &&
               a.m_lastEnded == b.m_lastEnded && a.m_utf8 == b.m_utf8;
    }

private:
    QByteArray m_bytes;
    QList<qsizetype> m_starts;
    bool m_lastEnded = true;
    bool m_utf8 = false;
    friend class StoredLinesBuilder;
};

// Builds StoredLines from a file's bytes as they arrive, indexing each piece as it comes,
// so that the read passes over the bytes once.
class StoredLinesBuilder {
public:
    // expectedSize: the bytes to expect, kept room for at once, with some more for lines
    // appended later.
    explicit StoredLinesBuilder(qsizetype expectedSize = 0);
    // Room for up to `wanted` more bytes at the end (at least one): where to put them and
    // how many fit.
    std::pair<char*, qsizetype> room(qsizetype wanted);
    // The next `count` bytes have been put where room() said.
    void filled(qsizetype count);
    StoredLines finish(bool utf8);

private:
    QByteArray m_bytes;
    qsizetype m_size = 0;
    qsizetype m_searched = 0; // bytes looked at for line ends
    qsizetype m_lineStart = 0;
    QList<qsizetype> m_starts;
};

} // namespace kvitor
