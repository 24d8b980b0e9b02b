#include "records/cp1251.h"

#include <array>
#include <cstdint>

namespace kvitor::cp1251 {
namespace {

// Characters of the bytes 0x80 to 0xFF; 0x00 to 0x7F are ASCII.
constexpr std::array<char16_t, 128> upperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The character of every byte, so that decoding takes no branch: Cyrillic and ASCII
// alternate within a line, and a branch per byte would be mispredicted all the time.
struct ForwardTable {
    std::array<char16_t, 256> characters{};
    constexpr ForwardTable() {
        for (std::size_t i = 0; i < 0x80; ++i)
            characters[i] = static_cast<char16_t>(i);
        for (std::size_t i = 0; i < upperHalf.size(); ++i)
            characters[0x80 + i] = upperHalf[i];
    }
};

constexpr ForwardTable forward;

// The highest character of the table is U+2122; every character above it is unencodable.
constexpr char16_t highestMapped = 0x2122;

// The byte of every character up to highestMapped, 0 where the code page has none.
struct ReverseTable {
    std::array<std::uint8_t, highestMapped + 1> bytes{};
    constexpr ReverseTable() {
        for (std::size_t i = 0; i < 0x80; ++i)
            bytes[i] = static_cast<std::uint8_t>(i);
        for (std::size_t i = 0; i < upperHalf.size(); ++i)
            bytes[upperHalf[i]] = static_cast<std::uint8_t>(0x80 + i);
    }
};

constexpr ReverseTable reverse;

// The same without CR and LF, for text that must stay on one line.
struct OneLineTable : ReverseTable {
    constexpr OneLineTable() {
        bytes[u'\r'] = 0;
        bytes[u'\n'] = 0;
    }
};

constexpr OneLineTable oneLine;

// The byte of a character, or 0 when the code page has none (U+0000 is byte 0 too;
// callers tell it apart).
std::uint8_t byteOf(char16_t c) {
    return c <= highestMapped ? reverse.bytes[c] : 0;
}

} // namespace

QString decode(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char b : bytes)
        *out++ = forward.characters[static_cast<std::uint8_t>(b)];
    return text;
}

bool canEncode(QChar c) {
    return c.unicode() == 0 || byteOf(c.unicode()) != 0;
}

qsizetype firstUnencodable(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!canEncode(text[i]))
            return i;
    }
    return -1;
}

QByteArray encode(QStringView text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : text) {
        const std::uint8_t b = byteOf(c.unicode());
        *out++ = static_cast<char>(b != 0 || c.unicode() == 0 ? b : '?');
    }
    return bytes;
}

qsizetype appendEncoded(QStringView text, QByteArray& out, bool refuseLineBreaks) {
    const std::uint8_t* table = refuseLineBreaks ? oneLine.bytes.data() : reverse.bytes.data();
    const qsizetype start = out.size();
    out.resize(start + text.size());
    auto* dest = reinterpret_cast<std::uint8_t*>(out.data() + start);
    const char16_t* source = text.utf16();
    const qsizetype size = text.size();
    // One pass without a branch per character; a zero byte (rare: U+0000 itself, or a
    // character the table lacks) sends us back to find out which it was.
    bool sawZero = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = source[i];
        const std::uint8_t b = c <= highestMapped ? table[c] : 0;
        dest[i] = b;
        sawZero |= b == 0;
    }
    if (!sawZero)
        return -1;
    for (qsizetype i = 0; i < size; ++i) {
        if (dest[i] == 0 && source[i] != 0) {
            out.truncate(start);
            return i;
        }
    }
    return -1;
}

} // namespace kvitor::cp1251
