/*
 * Decides from a file's bytes whether they are UTF-8 and whether a CR or LF stands alone, and
 * words the result for the user. The scan state carries over from piece to piece, so a CR LF pair
 * or a multi-byte sequence may be split between two of them. The verdict is drawn from that state
 * without changing it, so it can be asked for midway.
 */
#include "records/fileform.h"

#include <QStringList>

#include <cstring>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether any of the eight bytes at p has its high bit set.
bool anyHighBit(const char* p) {
    // Copied rather than read through a cast pointer, since p may have any alignment. The mask is
    // the same for each byte, so byte order does not matter.
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) != 0;
}

} // namespace

void FileFormScanner::feed(QByteArrayView bytes) {
    scan(bytes, true);
}

void FileFormScanner::feedWholeLines(QByteArrayView bytes) {
    scan(bytes, false);
}

void FileFormScanner::scan(QByteArrayView bytes, bool lineBreaks) {
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    // An empty piece must leave the state alone: the steps below read data[0] and data[size - 1].
    if (size == 0)
        return;
    // m_seen still counts only the earlier pieces here: after a first piece of 2 bytes, data[0] of
    // the next lands in m_first[2].
    for (qsizetype i = 0; m_seen + i < 3 && i < size; ++i)
        m_first[m_seen + i] = static_cast<unsigned char>(data[i]);
    m_seen += size;
    if (lineBreaks)
        scanLineBreaks(data, size);
    else
        m_previousCr = data[size - 1] == '\r';
    if (m_validUtf8)
        scanUtf8(data, size);
}

void FileFormScanner::scanLineBreaks(const char* data, qsizetype size) {
    // Every LF must follow a CR and every CR precede an LF; a CR at the end of a piece
    // is matched against the first byte of the next one.
    if (!m_strayLineBreaks) {
        if (m_previousCr && data[0] != '\n')
            m_strayLineBreaks = true;
        // One pass for LF, one for CR; the first stray one ends both. In "a\r\nb\n" the LF at 2
        // follows a CR, but the one at 4 follows 'b' and is stray.
        for (const char wanted : {'\n', '\r'}) {
            qsizetype search = 0;
            while (!m_strayLineBreaks && search < size) {
                const void* hit =
                    std::memchr(data + search, wanted, static_cast<size_t>(size - search));
                if (hit == nullptr)
                    break;
                const qsizetype at = static_cast<const char*>(hit) - data;
                search = at + 1;
                if (wanted == '\n') {
                    const bool afterCr = at > 0 ? data[at - 1] == '\r' : m_previousCr;
                    m_strayLineBreaks = !afterCr;
                } else if (at + 1 < size) {
                    m_strayLineBreaks = data[at + 1] != '\n';
                }
            }
        }
    }
    m_previousCr = data[size - 1] == '\r';
}

void FileFormScanner::scanUtf8(const char* data, qsizetype size) {
    qsizetype i = 0;
    while (i < size) {
        // Skipping is allowed only between sequences: an ASCII byte inside one has to reach the
        // range check and fail.
        if (m_pending == 0) {
            // ASCII, the bulk of most files, eight bytes at a time.
            while (i + 8 <= size && !anyHighBit(data + i))
                i += 8;
            if (i >= size)
                break;
        }
        const auto b = static_cast<unsigned char>(data[i++]);
        if (m_pending > 0) {
            if (b < m_low || b > m_high) {
                m_validUtf8 = false;
                return;
            }
            --m_pending;
            // A narrowed range holds only for the byte right after the lead, so the branches below
            // set just the bound that differs. E0 80 fails, as 80 is below A0; E2 84 96 takes
            // m_pending from 2 to 0.
            m_low = 0x80;
            m_high = 0xBF;
            continue;
        }
        if (b < 0x80)
            continue;
        m_multiByte = true;
        if (b >= 0xC2 && b <= 0xDF) {
            m_pending = 1;
        } else if (b == 0xE0) {
            m_pending = 2;
            m_low = 0xA0; // no overlong form
        } else if (b == 0xED) {
            m_pending = 2;
            m_high = 0x9F; // no surrogate
        } else if (b >= 0xE1 && b <= 0xEF) {
            m_pending = 2;
        } else if (b == 0xF0) {
            m_pending = 3;
            m_low = 0x90; // no overlong form
        } else if (b >= 0xF1 && b <= 0xF3) {
            m_pending = 3;
        } else if (b == 0xF4) {
            m_pending = 3;
            m_high = 0x8F; // nothing past U+10FFFF
        } else {
            m_validUtf8 = false; // a lone continuation byte, C0, C1 or F5-FF
            return;
        }
    }
}

FileForm FileFormScanner::finish() const {
    FileForm form;
    // A CR at the end counts as stray in this result only, so a later piece that starts with LF
    // still completes the pair.
    form.strayLineBreaks = m_strayLineBreaks || m_previousCr;
    // The mark decides even when later bytes are not valid UTF-8. Without it, a sequence left
    // unfinished at the end gives Windows-1251.
    if (m_seen >= 3 && m_first[0] == 0xEF && m_first[1] == 0xBB && m_first[2] == 0xBF)
        form.encoding = FileForm::Encoding::Utf8WithBom;
    else if (m_validUtf8 && m_pending == 0 && m_multiByte)
        form.encoding = FileForm::Encoding::Utf8;
    return form;
}

FileForm fileFormOf(QByteArrayView bytes) {
    FileFormScanner scanner;
    scanner.feed(bytes);
    return scanner.finish();
}

QString foreignFormText(const FileForm& form, QStringView fileName) {
    QStringList sentences;
    if (form.isUtf8()) {
        const QString mark = form.encoding == FileForm::Encoding::Utf8WithBom
                                 ? u" (с меткой порядка байтов)"_s
                                 : QString();
        // Both values go in with one arg() call, so a "%2" within the file name is not taken for a
        // placeholder.
        sentences.append(
            u"Файл «%1» сохранён в кодировке UTF-8%2, а программа хранит записи в кодировке "
            u"Windows-1251: дописанные ею строки были бы в другой кодировке, чем остальные. "
            u"Откройте файл в текстовом редакторе и сохраните его в кодировке Windows-1251 "
            u"(в Блокноте: «Файл» — «Сохранить как», кодировка «ANSI»; в других редакторах "
            u"она называется «Кириллица (Windows)» или «cp1251»)."_s.arg(fileName, mark));
    }
    if (form.strayLineBreaks) {
        sentences.append(u"Строки файла «%1» разделены не так, как в Windows (CR LF): файл, "
                         u"видимо, правили в другой системе. Сохраните его с окончаниями строк "
                         u"Windows (CR LF)."_s.arg(fileName));
    }
    return sentences.join(u' ');
}

} // namespace kvitor
