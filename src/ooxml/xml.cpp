/*
 * Turns the bytes of a part into a pugixml tree, writes trees or single elements back as UTF-8,
 * and searches trees by qualified element name. parseXml() refuses what could not be written back
 * correctly and rewrites the declared encoding, so serializeXml() can follow it with no further
 * step. findFirst() is built on forEachElement(), a walk without recursion whose visitor chooses
 * the way, while findOutermost() recurses through collect(). Names supplies the prefixed names
 * that such searches compare.
 */
#include "ooxml/xml.h"

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>

namespace kvitor::ooxml {

using namespace Qt::Literals::StringLiterals;

Names::Names(const pugi::xml_node& root, const char* uri) {
    // Only declarations on the root are looked at, and the first match wins: xmlns:w="uri" gives
    // "w:". With no match the prefix stays empty, which stands for the default namespace.
    for (const pugi::xml_attribute& attribute : root.attributes()) {
        const char* name = attribute.name();
        if (std::strncmp(name, "xmlns:", 6) == 0 && std::strcmp(attribute.value(), uri) == 0) {
            m_prefix = std::string(name + 6) + ':';
            return;
        }
    }
}

bool Names::is(const pugi::xml_node& node, const char* local) const {
    const char* name = node.name();
    // A name shorter than the prefix fails the first comparison, so the pointer of the second
    // stays inside the string. An empty prefix compares the whole name.
    return std::strncmp(name, m_prefix.c_str(), m_prefix.size()) == 0 &&
           std::strcmp(name + m_prefix.size(), local) == 0;
}

namespace {

// The encodings pugixml decodes (by a byte-order mark, the first characters or the
// declaration); it reads any other as UTF-8, which would mix its bytes with the UTF-8 text
// written into the part.
bool decodedEncoding(QByteArrayView declared) {
    const QByteArray name = declared.toByteArray().toLower();
    for (const char* known : {"utf-8", "utf8", "utf-16", "utf-16le", "utf-16be", "utf-32",
                              "utf-32le", "utf-32be", "iso-8859-1", "latin1"}) {
        // The whole name must match: "UTF-16LE" passes once lowered, "windows-1251" does not.
        if (name == known)
            return true;
    }
    return false;
}

} // namespace

Status parseXml(pugi::xml_document& document, const QByteArray& bytes, const QString& partName) {
    // The whitespace option keeps a text of blanks only where it is the sole child of its element;
    // blanks between elements are dropped.
    const unsigned options =
        pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result result = document.load_buffer(
        bytes.constData(), static_cast<size_t>(bytes.size()), options, pugi::encoding_auto);
    if (!result)
        return Error{u"часть «%1» не является правильным XML (%2, позиция %3)"_s
                         .arg(partName, QString::fromUtf8(result.description()))
                         .arg(result.offset)};
    // Every part is written out in UTF-8, so its declaration must say so.
    if (const pugi::xml_node declaration = document.first_child();
        declaration.type() == pugi::node_declaration) {
        if (pugi::xml_attribute encoding = declaration.attribute("encoding")) {
            if (!decodedEncoding(encoding.value()))
                return Error{u"часть «%1» записана в кодировке «%2», которую программа не читает; "
                             u"сохраните шаблон в Word или LibreOffice заново"_s.arg(
                                 partName, QString::fromLatin1(encoding.value()).left(40))};
            // The tree already holds decoded text, so only the label changes. A declaration
            // without an encoding needs none, since XML then assumes UTF-8.
            encoding.set_value("UTF-8");
        }
    }
    const pugi::xml_node root = document.document_element();
    if (!root)
        return Error{u"часть «%1» пуста"_s.arg(partName)};
    // pugixml takes elements after the root too; written out, they would make the part
    // one that office applications refuse.
    for (pugi::xml_node next = root.next_sibling(); next; next = next.next_sibling()) {
        if (next.type() == pugi::node_element)
            return Error{
                u"часть «%1» не является правильным XML (второй корневой элемент)"_s.arg(partName)};
    }
    return {};
}

namespace {

class ByteArrayWriter : public pugi::xml_writer {
public:
    explicit ByteArrayWriter(QByteArray& out)
        : m_out(out) {}
    void write(const void* data, size_t size) override {
        m_out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }

private:
    // A reference, so the array must outlive the writer.
    QByteArray& m_out;
};

void collect(const pugi::xml_node& node, const std::string& name,
             const std::vector<std::string>& skip, std::vector<pugi::xml_node>& out) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // The name is tested before the skip list, so an element named in both is still collected.
        // A match is not entered, which keeps nested elements of the same name out.
        if (name == child.name()) {
            out.push_back(child);
            continue;
        }
        if (std::find(skip.begin(), skip.end(), child.name()) != skip.end())
            continue;
        collect(child, name, skip, out);
    }
}

} // namespace

QByteArray serializeXml(const pugi::xml_document& document, qsizetype sizeHint) {
    QByteArray out;
    // Leaves room for a text that grew by a quarter: a hint of 4000 reserves 9096 bytes, no hint
    // 4096.
    out.reserve(sizeHint + sizeHint / 4 + 4096);
    ByteArrayWriter writer(out);
    // Saving a document also writes an XML declaration when the tree has none; print() on a node,
    // used below, adds none.
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

QByteArray serializeNode(const pugi::xml_node& node) {
    QByteArray out;
    ByteArrayWriter writer(out);
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

std::vector<pugi::xml_node> findOutermost(const pugi::xml_node& root, const std::string& name,
                                          const std::vector<std::string>& skip) {
    std::vector<pugi::xml_node> out;
    collect(root, name, skip, out);
    return out;
}

void forEachElement(const pugi::xml_node& root,
                    const std::function<Walk(const pugi::xml_node&)>& visit) {
    for (pugi::xml_node node = root.first_child(); node;) {
        if (node.type() == pugi::node_element) {
            // The links of the node are read after the visit, so a visitor may change what is
            // inside the node but must not remove the node itself.
            const Walk next = visit(node);
            if (next == Walk::Stop)
                return;
            if (next == Walk::Descend) {
                if (const pugi::xml_node child = node.first_child()) {
                    node = child;
                    continue;
                }
            }
        }
        pugi::xml_node sibling = node.next_sibling();
        // Climbs until an ancestor has a next sibling. Reaching the root yields a null node, so
        // the walk never goes on to the root's own siblings.
        while (!sibling && node != root) {
            node = node.parent();
            sibling = node == root ? pugi::xml_node() : node.next_sibling();
        }
        node = sibling;
    }
}

pugi::xml_node findFirst(const pugi::xml_node& root, const std::string& name,
                         const std::string& skip) {
    pugi::xml_node found;
    forEachElement(root, [&](const pugi::xml_node& node) {
        const char* nodeName = node.name();
        if (name == nodeName) {
            found = node;
            return Walk::Stop;
        }
        return !skip.empty() && skip == nodeName ? Walk::Skip : Walk::Descend;
    });
    return found;
}

pugi::xml_node nextInside(pugi::xml_node node, const pugi::xml_node& root) {
    if (node.first_child())
        return node.first_child();
    // With a holding only b, and c after a, the node after b is found by climbing to a and taking
    // c. Text nodes and comments are returned too, not just elements.
    while (node && node != root && !node.next_sibling())
        node = node.parent();
    return node == root ? pugi::xml_node() : node.next_sibling();
}

} // namespace kvitor::ooxml
