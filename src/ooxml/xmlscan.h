#pragma once

#include <QByteArray>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reading XML markup straight from its bytes, for editing a part without parsing it into a
// tree. The scanner accepts a strict subset of XML: a text it accepts is well-formed as far
// as tags, attributes, references, comments and CDATA go, and reads the same in pugixml.
namespace kvitor::ooxml {

struct XmlTag {
    enum class Kind { Start, Empty, End };
    Kind kind = Kind::Start;
    std::string_view name;
    // The attributes as written, from after the name to before '>' or "/>"; empty for an
    // end tag.
    std::string_view attributes;
    size_t begin = 0; // the offset of '<'
    size_t end = 0;   // the offset past '>'
};

// Goes through the tags of a text in order, checking the markup between and inside them:
// names, attribute syntax, character and entity references, comments, processing
// instructions and CDATA sections. It does not match start and end tags; the caller does.
// Text it does not accept (a document type declaration, a named entity XML does not
// define, '<' in an attribute value, "]]>" or a NUL byte in the text, a comment or
// processing instruction that is not UTF-8 or holds a control character, an XML
// declaration after the start, with broken attributes or with an encoding other than
// UTF-8) stops it with failed() set.
class XmlScanner {
public:
    // Starts at `from` in `text`, which outlives the scanner.
    explicit XmlScanner(const QByteArray& text, size_t from = 0);

    // The next tag; false at the end of the text or at markup it does not accept.
    bool next(XmlTag& tag);
    bool failed() const { return m_failed; }
    // The offset past the last tag given, or where the scanner started.
    size_t position() const { return m_position; }

private:
    bool fail();
    bool skipText(size_t end);
    bool skipSpecial(size_t at);
    bool startTag(size_t at, XmlTag& tag);

    const char* m_text;
    size_t m_size;
    size_t m_position;
    bool m_failed = false;
};

// The attributes of a tag the scanner gave, as name and raw value, in order.
std::vector<std::pair<std::string_view, std::string_view>>
attributesOf(std::string_view attributes);

// The raw value of attribute `name` among the attributes of a tag the scanner gave, as
// written between its quotes; nothing when the tag has no such attribute.
std::optional<std::string_view> attributeValue(std::string_view attributes, std::string_view name);

// An attribute value or text with its references replaced by the characters they stand
// for. The value comes from a text the scanner accepted.
std::string unescapeXml(std::string_view raw);

// Whether the range holds nothing but whitespace, comments and processing instructions
// (what may stand outside a document's root element).
bool onlyMisc(std::string_view text);

} // namespace kvitor::ooxml
