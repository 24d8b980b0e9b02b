/*
 * Scans XML text tag by tag without building a tree, handing out views and offsets into the
 * caller's bytes. Each call of next() checks the text before the next tag, passes over comments,
 * CDATA sections and processing instructions, and returns one start, empty or end tag. The first
 * markup it does not accept sets a lasting failure flag. Names and attributes come back raw:
 * attributesOf() and attributeValue() split them, and unescapeXml() decodes a value. Many loops
 * have no length check and rely on the NUL byte that ends the text.
 */
#include "ooxml/xmlscan.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace kvitor::ooxml {

namespace {

// The values are bits, since a byte can belong to several classes: a letter both starts and
// continues a name, and '&' stops both text and values.
enum : std::uint8_t {
    nameStart = 1,
    nameChar = 2,
    space = 4,
    special = 8,    // a byte the text between tags is checked at: '&', '>', NUL
    valueStop = 16, // a byte an attribute value is checked at: quotes, '<', '&', NUL
};

// Built at compile time. Bytes not set here, such as '=', '/' and ';', have class 0 and end a run
// of name characters or spaces.
constexpr std::array<std::uint8_t, 256> classes = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c)
        table[size_t(c)] = nameStart | nameChar;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[size_t(c)] = nameStart | nameChar;
    // Every byte of a multi-byte UTF-8 character counts as a name character, so names in other
    // alphabets pass without being decoded.
    for (int c = 0x80; c <= 0xFF; ++c)
        table[size_t(c)] = nameStart | nameChar;
    table[size_t('_')] = nameStart | nameChar;
    table[size_t(':')] = nameStart | nameChar;
    for (int c = '0'; c <= '9'; ++c)
        table[size_t(c)] = nameChar;
    table[size_t('-')] = nameChar;
    table[size_t('.')] = nameChar;
    for (char c : {' ', '\t', '\n', '\r'})
        table[size_t(static_cast<unsigned char>(c))] = space;
    table[size_t('&')] = special | valueStop;
    table[size_t('>')] = special;
    // NUL is neither a name character nor a space, so it also ends the loops over those. Giving it
    // either bit would let them run past the end of the text.
    table[0] = special | valueStop;
    table[size_t('"')] = valueStop;
    table[size_t('\'')] = valueStop;
    table[size_t('<')] = valueStop;
    return table;
}();

inline std::uint8_t classOf(char c) {
    // Where char is signed, a byte such as 0xD0 is negative and would index before the table
    // without the cast.
    return classes[static_cast<unsigned char>(c)];
}

// Whether a character XML 1.0 allows.
bool allowedCharacter(std::uint32_t code) {
    // Leaves out the other control characters, the surrogates D800 to DFFF, and FFFE and FFFF.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The length of the reference that starts at `s` ('&'), or 0 for one XML does not define.
// The text after it ends with a NUL byte.
size_t referenceLength(const char* s) {
    static constexpr std::string_view named[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
    if (s[1] != '#') {
        for (const std::string_view entity : named) {
            if (std::strncmp(s, entity.data(), entity.size()) == 0)
                return entity.size();
        }
        return 0;
    }
    // Only a small x marks a hexadecimal number; "&#X41;" has no digit where one is expected and
    // gives 0.
    const bool hex = s[2] == 'x';
    size_t i = hex ? 3 : 2;
    std::uint32_t code = 0;
    const size_t first = i;
    for (;; ++i) {
        const char c = s[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        // Eight digits at most, leading zeros included, so the code cannot overflow 32 bits: the
        // largest are FFFFFFFF and 99999999.
        if (i - first >= 8)
            return 0;
        code = code * (hex ? 16 : 10) + std::uint32_t(digit);
    }
    // For "&#x41;" the digits start at 3, the loop stops at the semicolon at 5 with code 0x41, and
    // the length is 6.
    if (i == first || s[i] != ';' || !allowedCharacter(code))
        return 0;
    return i + 1;
}

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        // U+0416 becomes D0 96: 0x416 >> 6 is 0x10, and the low six bits are 0x16.
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        // Folds ASCII letters only, so the result does not depend on the locale.
        x = (x >= 'A' && x <= 'Z') ? char(x - 'A' + 'a') : x;
        y = (y >= 'A' && y <= 'Z') ? char(y - 'A' + 'a') : y;
        if (x != y)
            return false;
    }
    return true;
}

// Whether the text is characters XML allows, in well-formed UTF-8: what the tree leaves
// out of a comment or a processing instruction must not make the text kept wrong.
bool allowedText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
                return false;
            ++i;
            continue;
        }
        // Bytes 80 to BF cannot start a character, and C0 and C1 could only start an overlong one,
        // so all of them get length 0. Above F4 the code would exceed 10FFFF.
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        if (length == 0 || byte > 0xF4 || i + length > text.size())
            return false;
        // Keeps the payload bits of the first byte: the mask is 1F for two bytes, 0F for three and
        // 07 for four.
        std::uint32_t code = byte & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses a character written in more bytes than it needs: E0 80 AF decodes to 2F, below
        // the 800 that three bytes must reach.
        const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < smallest || !allowedCharacter(code))
            return false;
        i += length;
    }
    return true;
}

// Whether the text after an XML declaration's target is attributes as a start tag has
// them, each after whitespace, with no reference in their values.
bool plainAttributes(std::string_view text) {
    size_t i = 0;
    for (;;) {
        const size_t before = i;
        while (i < text.size() && (classOf(text[i]) & space))
            ++i;
        if (i == text.size())
            return true;
        // No progress over whitespace means that two attributes touch, as in a="1"b="2".
        if (i == before || !(classOf(text[i]) & nameStart))
            return false;
        while (i < text.size() && (classOf(text[i]) & nameChar))
            ++i;
        while (i < text.size() && (classOf(text[i]) & space))
            ++i;
        if (i == text.size() || text[i] != '=')
            return false;
        ++i;
        while (i < text.size() && (classOf(text[i]) & space))
            ++i;
        if (i == text.size() || (text[i] != '"' && text[i] != '\''))
            return false;
        const size_t close = text.find(text[i], i + 1);
        // With no '&' in a value, its raw form is its real form, so declaresUtf8() can compare it
        // without decoding.
        if (close == std::string_view::npos ||
            text.substr(i + 1, close - i - 1).find_first_of("<&") != std::string_view::npos)
            return false;
        i = close + 1;
    }
}

// The XML declaration's attributes name no encoding, or UTF-8.
bool declaresUtf8(std::string_view attributes) {
    const std::optional<std::string_view> encoding = attributeValue(attributes, "encoding");
    return !encoding || equalsIgnoringCase(*encoding, "utf-8") ||
           equalsIgnoringCase(*encoding, "utf8");
}

} // namespace

XmlScanner::XmlScanner(const QByteArray& text, size_t from)
    : m_text(text.constData())
    , m_size(static_cast<size_t>(text.size()))
    , m_position(from) {}

bool XmlScanner::fail() {
    // next() returns false both here and at the end of the text; this flag tells the two apart. It
    // is not cleared again, so later calls return false at once.
    m_failed = true;
    return false;
}

// Checks the character data in [m_position, end): every '&' starts a reference XML
// defines, no "]]>", no NUL.
bool XmlScanner::skipText(size_t end) {
    for (size_t i = m_position; i < end; ++i) {
        // Most bytes need just this lookup. '<' has no special bit because `end` is at the next
        // '<' or at the end of the text.
        if (!(classOf(m_text[i]) & special)) [[likely]]
            continue;
        const char c = m_text[i];
        if (c == '\0')
            return fail();
        if (c == '>') {
            // The look back stays within this run of text, so it cannot read before the start or
            // count brackets from earlier markup.
            if (i >= m_position + 2 && m_text[i - 1] == ']' && m_text[i - 2] == ']')
                return fail();
            continue;
        }
        const size_t length = referenceLength(m_text + i);
        if (length == 0 || i + length > end)
            return fail();
        // The loop adds the last step: "&amp;" has length 5, so i moves by 4 here.
        i += length - 1;
    }
    return true;
}

// A comment, a CDATA section or a processing instruction at `at`; sets m_position past it.
bool XmlScanner::skipSpecial(size_t at) {
    const std::string_view rest(m_text + at, m_size - at);
    size_t end = std::string_view::npos;
    if (rest.starts_with("<!--")) {
        // "--" may only end the comment.
        const size_t dashes = rest.find("--", 4);
        if (dashes == std::string_view::npos || dashes + 2 >= rest.size() ||
            rest[dashes + 2] != '>')
            return fail();
        end = dashes + 3;
    } else if (rest.starts_with("<![CDATA[")) {
        // The content starts at 9, after the opening. No reference is looked for in it, since '&'
        // is plain text there.
        const size_t close = rest.find("]]>", 9);
        if (close == std::string_view::npos)
            return fail();
        end = close + 3;
    } else if (rest.starts_with("<?")) {
        size_t i = 2;
        if (!(classOf(rest[i]) & nameStart))
            return fail();
        while (classOf(rest[i]) & nameChar)
            ++i;
        const std::string_view target = rest.substr(2, i - 2);
        const size_t close = rest.find("?>", i);
        // Whitespace must separate the target from its content, but a target directly followed by
        // "?>" is accepted.
        if (close == std::string_view::npos || (close > i && !(classOf(rest[i]) & space)))
            return fail();
        // An XML declaration is accepted only at offset 0, so one that follows a byte-order mark
        // fails. The attributes are checked for form first, because declaresUtf8() relies on a
        // well-formed list.
        if (equalsIgnoringCase(target, "xml") &&
            (at != 0 || target != "xml" || !plainAttributes(rest.substr(i, close - i)) ||
             !declaresUtf8(rest.substr(i, close - i))))
            return fail();
        end = close + 2;
    } else {
        return fail(); // a document type declaration or other markup declarations
    }
    // Covers the whole construct, markup included, and runs before the position moves, so a
    // refused one leaves m_position where it was.
    if (!allowedText(rest.substr(0, end)))
        return fail();
    m_position = at + end;
    return true;
}

bool XmlScanner::startTag(size_t at, XmlTag& tag) {
    const char* s = m_text;
    size_t i = at + 1;
    if (!(classOf(s[i]) & nameStart))
        return fail();
    while (classOf(s[i]) & nameChar)
        ++i;
    // The tag is filled in as the scan goes on, so its fields hold together only when the result
    // is true.
    tag.name = std::string_view(s + at + 1, i - at - 1);
    tag.begin = at;
    const size_t attributesBegin = i;
    // "/>" counts as one ending; a '/' followed by anything else falls through to the loop and
    // fails there.
    if (s[i] == '>' || (s[i] == '/' && s[i + 1] == '>')) { // no attributes, as most tags
        tag.kind = s[i] == '>' ? XmlTag::Kind::Start : XmlTag::Kind::Empty;
        tag.attributes = {};
        tag.end = i + (s[i] == '>' ? 1 : 2);
        m_position = tag.end;
        return true;
    }
    for (;;) {
        const size_t before = i;
        while (classOf(s[i]) & space)
            ++i;
        if (s[i] == '>' || (s[i] == '/' && s[i + 1] == '>')) {
            tag.kind = s[i] == '>' ? XmlTag::Kind::Start : XmlTag::Kind::Empty;
            // The view keeps the whitespace around the attributes. For <c r="A1"/> at offset 0 it
            // covers offsets 2 to 8, starting with the space, and the tag ends at 11.
            tag.attributes = std::string_view(s + attributesBegin, i - attributesBegin);
            tag.end = i + (s[i] == '>' ? 1 : 2);
            m_position = tag.end;
            return true;
        }
        if (i == before || !(classOf(s[i]) & nameStart))
            return fail();
        while (classOf(s[i]) & nameChar)
            ++i;
        while (classOf(s[i]) & space)
            ++i;
        if (s[i] != '=')
            return fail();
        ++i;
        while (classOf(s[i]) & space)
            ++i;
        const char quote = s[i];
        if (quote != '"' && quote != '\'')
            return fail();
        // The first step passes the opening quote. '>' does not stop the scan, as XML allows it in
        // a value.
        for (++i;; ++i) {
            while (!(classOf(s[i]) & valueStop))
                ++i;
            const char c = s[i];
            // Only the same kind of quote closes the value; the other kind stops the inner loop
            // but is then stepped over, as in "it's".
            if (c == quote)
                break;
            if (c == '<' || c == '\0')
                return fail();
            if (c == '&') {
                const size_t length = referenceLength(s + i);
                if (length == 0)
                    return fail();
                // Moves to the semicolon; the step of the outer loop then passes it.
                i += length - 1;
            }
        }
        ++i;
    }
}

bool XmlScanner::next(XmlTag& tag) {
    if (m_failed)
        return false;
    for (;;) {
        // The regular end of the text: false without the failure flag.
        if (m_position >= m_size)
            return false;
        size_t at = m_position;
        if (m_text[at] != '<') {
            const void* found = std::memchr(m_text + at, '<', m_size - at);
            // Without another '<' the rest is text up to m_size, which is still checked before the
            // scan ends.
            at = found ? static_cast<size_t>(static_cast<const char*>(found) - m_text) : m_size;
            if (!skipText(at))
                return false;
            if (!found) {
                m_position = m_size;
                return false;
            }
        }
        // After a '<' that is the last byte this reads the closing NUL, which startTag() then
        // refuses as a name.
        const char c = m_text[at + 1];
        if (c == '!' || c == '?') {
            if (!skipSpecial(at))
                return false;
            // These give no tag, so the search goes on behind them; the caller sees them only as a
            // gap between one tag's end and the next one's begin.
            continue;
        }
        if (c != '/')
            return startTag(at, tag);
        size_t i = at + 2;
        if (!(classOf(m_text[i]) & nameStart))
            return fail();
        while (classOf(m_text[i]) & nameChar)
            ++i;
        // The name is not compared with that of the start tag: the scanner keeps no stack of open
        // elements.
        tag.kind = XmlTag::Kind::End;
        tag.name = std::string_view(m_text + at + 2, i - at - 2);
        tag.attributes = {};
        // Whitespace may follow the name, as in "</c >", but not come before it.
        while (classOf(m_text[i]) & space)
            ++i;
        if (m_text[i] != '>')
            return fail();
        tag.begin = at;
        tag.end = i + 1;
        m_position = tag.end;
        return true;
    }
}

namespace {

// Calls `visit(name, raw value)` for the attributes in order until it returns true; whether
// one did.
template <typename Visit>
bool visitAttributes(std::string_view attributes, Visit visit) {
    // Expects attributes whose form startTag() or plainAttributes() has accepted; here they are
    // only split. From r="A1" t='s' the visitor gets r with A1, then t with s, without quotes.
    size_t i = 0;
    const size_t size = attributes.size();
    while (i < size) {
        while (i < size && (classOf(attributes[i]) & space))
            ++i;
        const size_t nameBegin = i;
        while (i < size && (classOf(attributes[i]) & nameChar))
            ++i;
        const std::string_view name = attributes.substr(nameBegin, i - nameBegin);
        while (i < size && attributes[i] != '"' && attributes[i] != '\'')
            ++i; // the spaces and '=' before the value
        // Whitespace after the last attribute ends here, with an empty name and no value.
        if (i >= size)
            return false;
        const size_t close = attributes.find(attributes[i], i + 1);
        if (close == std::string_view::npos)
            return false;
        if (visit(name, attributes.substr(i + 1, close - i - 1)))
            return true;
        i = close + 1;
    }
    return false;
}

} // namespace

std::vector<std::pair<std::string_view, std::string_view>>
attributesOf(std::string_view attributes) {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    visitAttributes(attributes, [&](std::string_view name, std::string_view value) {
        // The views point into the text of the tag, and the values still hold their references.
        out.emplace_back(name, value);
        return false;
    });
    return out;
}

std::optional<std::string_view> attributeValue(std::string_view attributes, std::string_view name) {
    std::optional<std::string_view> out;
    visitAttributes(attributes, [&](std::string_view found, std::string_view value) {
        // Compares the full name with its prefix, so "id" does not find "r:id". The first match
        // ends the search, and an empty value is still a result, unlike an absent attribute.
        if (found == name)
            out = value;
        return out.has_value();
    });
    return out;
}

std::string unescapeXml(std::string_view raw) {
    std::string out;
    // An accepted reference has at least four characters and gives at most four bytes, so the
    // result is never longer than the raw text.
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        // Each reference is decoded once and its result is not read again: "&amp;lt;" becomes
        // "&lt;", not '<'.
        const std::string_view rest = raw.substr(i);
        if (rest.starts_with("&lt;")) {
            out += '<';
            i += 3;
        } else if (rest.starts_with("&gt;")) {
            out += '>';
            i += 3;
        } else if (rest.starts_with("&amp;")) {
            out += '&';
            i += 4;
        } else if (rest.starts_with("&quot;")) {
            out += '"';
            i += 5;
        } else if (rest.starts_with("&apos;")) {
            out += '\'';
            i += 5;
        } else if (rest.starts_with("&#")) {
            const bool hex = rest.size() > 2 && rest[2] == 'x';
            size_t j = hex ? 3 : 2;
            std::uint32_t code = 0;
            // The digits are taken as they come, without the checks of referenceLength(), so the
            // raw text should be one the scanner has accepted.
            for (; j < rest.size() && rest[j] != ';'; ++j) {
                const char c = rest[j];
                const int digit = (c >= '0' && c <= '9')   ? c - '0'
                                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                           : c - 'A' + 10;
                code = code * (hex ? 16 : 10) + std::uint32_t(digit);
            }
            appendUtf8(out, code);
            // j is the offset of the semicolon, which the loop then passes: for "&#x416;" it is 6.
            i += j;
        } else {
            // An '&' that starts none of these forms is kept as it is.
            out += '&';
        }
    }
    return out;
}

bool onlyMisc(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        // Whitespace, comments and processing instructions may alternate in any order; an empty
        // text gives true.
        if (classOf(text[i]) & space) {
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        size_t end = std::string_view::npos;
        if (rest.starts_with("<!--"))
            end = rest.find("-->", 4);
        else if (rest.starts_with("<?"))
            end = rest.find("?>", 2);
        // Reached with no end for text, an element, a CDATA section or an unclosed comment or
        // instruction.
        if (end == std::string_view::npos)
            return false;
        // Steps over the closing mark: three characters for "-->", two for "?>".
        i += end + (rest[1] == '!' ? 3 : 2);
    }
    return true;
}

} // namespace kvitor::ooxml
