#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>
#include <string>
#include <vector>

namespace kvitor::ooxml {

// Element names of one XML namespace, with the prefix a document binds it to (an empty
// prefix for the default namespace).
class Names {
public:
    Names() = default;
    // The prefix the document's root element binds to `uri`, or the default namespace.
    Names(const pugi::xml_node& root, const char* uri);

    // The qualified name of `local` in this namespace.
    std::string operator()(const char* local) const { return m_prefix + local; }
    bool is(const pugi::xml_node& node, const char* local) const;

private:
    std::string m_prefix;
};

// Parses a part, keeping its declaration and the whitespace of text elements; fails with a
// reason (package.h) that names the part.
Status parseXml(pugi::xml_document& document, const QByteArray& bytes, const QString& partName);
// Serialises a document as UTF-8 without indentation; `sizeHint`, the size the text is
// expected to have, saves reallocations.
QByteArray serializeXml(const pugi::xml_document& document, qsizetype sizeHint = 0);
// Serialises one element and what it holds, the same way.
QByteArray serializeNode(const pugi::xml_node& node);

// The elements named `name` under `root` in document order, without looking inside a match
// or inside an element named in `skip`.
std::vector<pugi::xml_node> findOutermost(const pugi::xml_node& root, const std::string& name,
                                          const std::vector<std::string>& skip = {});
// The node after `node` in document order without leaving `root`; null after the last.
pugi::xml_node nextInside(pugi::xml_node node, const pugi::xml_node& root);

// The first element named `name` under `root` in document order, or a null node.
pugi::xml_node findFirst(const pugi::xml_node& root, const std::string& name);

} // namespace kvitor::ooxml
