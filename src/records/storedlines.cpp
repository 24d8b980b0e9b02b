#include "records/storedlines.h"

#include "records/cp1251.h"

#include <cstring>

namespace kvitor {

namespace {

// Finds the line ends in bytes from `from` on: every LF that a CR precedes ends a line
// starting at lineStart. Gives where the next line starts.
qsizetype indexLineEnds(const char* data, qsizetype size, qsizetype from, qsizetype lineStart,
                        QList<qsizetype>& starts) {
    qsizetype search = from;
    while (search < size) {
        const void* hit = std::memchr(data + search, '\n', static_cast<size_t>(size - search));
        if (hit == nullptr)
            break;
        const qsizetype at = static_cast<const char*>(hit) - data;
        search = at + 1;
        // A lone LF belongs to the line; only CR LF ends it.
        if (at > lineStart && data[at - 1] == '\r') {
            starts.append(lineStart);
            lineStart = search;
        }
    }
    return lineStart;
}

} // namespace

StoredLines StoredLines::fromBytes(QByteArray bytes, bool utf8) {
    const qsizetype size = bytes.size();
    StoredLines lines;
    lines.m_bytes = std::move(bytes);
    lines.m_utf8 = utf8;
    const qsizetype rest = indexLineEnds(lines.m_bytes.constData(), size, 0, 0, lines.m_starts);
    if (rest < size) {
        if (lines.m_bytes.at(size - 1) == '\0') {
            lines.m_bytes.truncate(rest);
        } else {
            lines.m_starts.append(rest);
            lines.m_lastEnded = false;
        }
    }
    return lines;
}

QByteArrayView StoredLines::line(qsizetype i) const {
    const qsizetype start = m_starts[i];
    return QByteArrayView(m_bytes.constData() + start, endOf(i) - start);
}

qsizetype StoredLines::endOf(qsizetype i) const {
    if (i + 1 < m_starts.size())
        return m_starts[i + 1] - 2;
    return m_lastEnded ? m_bytes.size() - 2 : m_bytes.size();
}

qsizetype StoredLines::nextStart(qsizetype i) const {
    return i + 1 < m_starts.size() ? m_starts[i + 1] : m_bytes.size();
}

QString StoredLines::text(qsizetype i) const {
    const QByteArrayView bytes = line(i);
    if (!m_utf8)
        return cp1251::decode(bytes);
    QString text = QString::fromUtf8(bytes);
    if (i == 0 && text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QList<QString> StoredLines::texts() const {
    QList<QString> result;
    result.reserve(count());
    for (qsizetype i = 0; i < count(); ++i)
        result.append(text(i));
    return result;
}

void StoredLines::append(QByteArrayView line) {
    if (!m_lastEnded)
        m_bytes.append("\r\n");
    m_starts.append(m_bytes.size());
    m_bytes.append(line);
    m_bytes.append("\r\n");
    m_lastEnded = true;
}

void StoredLines::removeAt(qsizetype i) {
    const qsizetype start = m_starts[i];
    const qsizetype length = nextStart(i) - start;
    // Without its last line, the line before is the last one and keeps its CR LF.
    if (i + 1 == m_starts.size())
        m_lastEnded = true;
    m_bytes.remove(start, length);
    m_starts.remove(i);
    for (qsizetype j = i; j < m_starts.size(); ++j)
        m_starts[j] -= length;
}

void StoredLines::endLastLine() {
    if (m_lastEnded)
        return;
    m_bytes.append("\r\n");
    m_lastEnded = true;
}

StoredLinesBuilder::StoredLinesBuilder(qsizetype expectedSize) {
    if (expectedSize > 0) {
        // A few thousand lines' worth more, so that adding them does not move the block.
        m_bytes.resize(expectedSize + qMax<qsizetype>(64 * 1024, expectedSize / 256));
        // About one line in a hundred bytes: enough room for most registers at once.
        m_starts.reserve(expectedSize / 100 + 16);
    }
}

std::pair<char*, qsizetype> StoredLinesBuilder::room(qsizetype wanted) {
    if (m_bytes.size() == m_size)
        m_bytes.resize(m_size + qMax(wanted, m_size / 2)); // the file grew since it was sized
    return {m_bytes.data() + m_size, qMin(wanted, m_bytes.size() - m_size)};
}

void StoredLinesBuilder::filled(qsizetype count) {
    m_size += count;
    // A CR at the end of the piece may be followed by its LF in the next one: the LF is
    // what is searched for, and its CR is looked at then.
    m_lineStart = indexLineEnds(m_bytes.constData(), m_size, m_searched, m_lineStart, m_starts);
    m_searched = m_size;
}

StoredLines StoredLinesBuilder::finish(bool utf8) {
    StoredLines lines;
    m_bytes.truncate(m_size); // keeps the room beyond
    if (m_lineStart < m_size) {
        if (m_bytes.at(m_size - 1) == '\0') {
            m_bytes.truncate(m_lineStart);
        } else {
            m_starts.append(m_lineStart);
            lines.m_lastEnded = false;
        }
    }
    // A block grown by half again (a file that grew while read) gives back what it does
    // not use.
    if (m_bytes.capacity() > m_bytes.size() + m_bytes.size() / 8 + 128 * 1024)
        m_bytes.squeeze();
    lines.m_bytes = std::move(m_bytes);
    lines.m_starts = std::move(m_starts);
    lines.m_utf8 = utf8;
    return lines;
}

} // namespace kvitor
