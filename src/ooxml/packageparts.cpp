/*
 * Keeps a package's .rels parts and [Content_Types].xml in step with the parts they describe. The
 * functions that change XML parse it afresh from the package, edit the tree and store the
 * serialized result with setPart, so no tree outlives a call and the next call sees the change.
 * The adding functions return on an XML failure before storing anything, while dropPart goes on
 * with what it can read. Relationship targets are written relative to the source part's folder and
 * resolved against that folder again, which is how dropPart recognises the relationships leading
 * to a part.
 */
#include "ooxml/packageparts.h"

#include "ooxml/namespaces.h"
#include "ooxml/xml.h"

#include <QString>

#include <vector>

namespace kvitor::ooxml {

using namespace Qt::Literals::StringLiterals;

namespace {

const std::string contentTypesPart = "[Content_Types].xml";

// Splits at every slash and keeps empty pieces: "xl/" gives "xl" and "", and an empty path gives
// one empty segment. relativeTarget counts on that last empty piece.
std::vector<std::string> segmentsOf(const std::string& path) {
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

// A part the package lacks is a success that leaves `document` empty, so callers have to test
// document_element() as well. The pointer returned is the caller's own document.
Result<pugi::xml_document*> loadPart(const Package& package, const std::string& part,
                                     pugi::xml_document& document) {
    const QByteArray* bytes = package.part(part);
    if (!bytes)
        return &document;
    if (Status parsed = parseXml(document, *bytes, QString::fromStdString(part)); !parsed)
        return Error{parsed.error()};
    return &document;
}

// Changes ASCII letters and no others, whatever the locale; the bytes of other UTF-8 characters
// pass through.
std::string lower(std::string text) {
    for (char& c : text)
        c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return text;
}

} // namespace

// A part at the root gives an empty string, so folder and name can be joined without a special
// case.
std::string folderOf(const std::string& part) {
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "word/document.xml" gives "word/_rels/document.xml.rels". An empty name gives "_rels/.rels", the
// relationships of the package itself.
std::string relationshipsOf(const std::string& part) {
    const size_t slash = part.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + file + ".rels";
}

// From "xl/worksheets/sheet1.xml", "../media/a.png" becomes "xl/worksheets/../media/a.png" and
// then "xl/media/a.png". A leading slash makes the target start at the package root instead.
std::string resolveTarget(const std::string& fromPart, const std::string& target) {
    const std::string path =
        target.starts_with('/') ? target.substr(1) : folderOf(fromPart) + target;
    std::vector<std::string> segments;
    for (const std::string& segment : segmentsOf(path)) {
        if (segment == "..") {
            // A ".." that would climb above the root is dropped, not treated as an error.
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
    }
    std::string out;
    for (const std::string& segment : segments)
        out += (out.empty() ? "" : "/") + segment;
    return out;
}

// From "xl/worksheets/sheet1.xml" to "xl/media/a.png" one folder is common, so one "../" leaves
// "worksheets" and the result is "../media/a.png".
std::string relativeTarget(const std::string& fromPart, const std::string& part) {
    std::vector<std::string> from = segmentsOf(folderOf(fromPart));
    from.pop_back(); // the empty segment after the trailing slash
    const std::vector<std::string> to = segmentsOf(part);
    size_t common = 0;
    // `common + 1` keeps the file name out of the comparison, so the result has at least that name
    // in it.
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common])
        ++common;
    std::string out;
    for (size_t i = common; i < from.size(); ++i)
        out += "../";
    for (size_t i = common; i < to.size(); ++i)
        out += to[i] + (i + 1 < to.size() ? "/" : "");
    return out;
}

// Part names are equivalent regardless of ASCII case, so "image1.PNG" blocks "image1.png". The
// name is not reserved: until a part is set under it, the next call gives the same one.
std::string unusedPartName(const Package& package, const std::string& prefix,
                           const std::string& suffix) {
    for (int n = 1;; ++n) {
        std::string name = prefix + std::to_string(n) + suffix;
        bool taken = false;
        for (const auto& entry : package.parts())
            taken = taken || lower(entry.first) == lower(name);
        if (!taken)
            return name;
    }
}

Result<std::string> addRelationship(Package& package, const std::string& fromPart, const char* type,
                                    const std::string& toPart) {
    const std::string relsPart = relationshipsOf(fromPart);
    pugi::xml_document rels;
    if (Result<pugi::xml_document*> loaded = loadPart(package, relsPart, rels); !loaded)
        return Error{loaded.error()};
    pugi::xml_node root = rels.document_element();
    // With no root yet, a new tree is built; the declaration goes in first because XML allows it
    // nowhere but at the start.
    if (!root) {
        pugi::xml_node declaration = rels.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        declaration.append_attribute("standalone") = "yes";
        root = rels.append_child("Relationships");
        root.append_attribute("xmlns") = packageRelationshipsNamespace;
    }
    // The name outlives the loops that iterate over the children called so.
    const std::string relationshipName = Names(root, packageRelationshipsNamespace)("Relationship");
    // Ids must be unique within one relationships part. The lowest free number wins, so with
    // rIdKvitor1 and rIdKvitor3 present the new one is rIdKvitor2.
    std::string id;
    for (int n = 1; id.empty(); ++n) {
        const std::string candidate = "rIdKvitor" + std::to_string(n);
        bool taken = false;
        for (const pugi::xml_node& rel : root.children(relationshipName.c_str()))
            taken = taken || candidate == rel.attribute("Id").value();
        if (!taken)
            id = candidate;
    }
    pugi::xml_node rel = root.append_child(relationshipName.c_str());
    rel.append_attribute("Id") = id.c_str();
    rel.append_attribute("Type") = type;
    rel.append_attribute("Target") = relativeTarget(fromPart, toPart).c_str();
    package.setPart(relsPart, serializeXml(rels));
    return id;
}

std::string relationshipTarget(const Package& package, const std::string& fromPart,
                               const std::string& id) {
    pugi::xml_document rels;
    const std::string relsPart = relationshipsOf(fromPart);
    if (!loadPart(package, relsPart, rels) || !rels.document_element())
        return {};
    // Children are matched by Id alone, whatever their element name, so the namespace prefix does
    // not matter here.
    for (const pugi::xml_node& rel : rels.document_element().children()) {
        // An external target is an address outside the package; resolving it as a part name would
        // give a path that means nothing.
        if (id == rel.attribute("Id").value() &&
            std::string_view(rel.attribute("TargetMode").value()) != "External")
            return resolveTarget(fromPart, rel.attribute("Target").value());
    }
    return {};
}

Status ensureDefaultContentType(Package& package, const std::string& extension,
                                const char* contentType) {
    pugi::xml_document types;
    if (Result<pugi::xml_document*> loaded = loadPart(package, contentTypesPart, types); !loaded)
        return Error{loaded.error()};
    pugi::xml_node root = types.document_element();
    // loadPart also succeeds when the part is absent, so its absence shows up here.
    if (!root)
        return Error{u"в пакете нет перечня типов частей ([Content_Types].xml)"_s};
    // pugixml compares qualified names as written, so elements are looked up and created with the
    // prefix this file uses.
    const std::string p = Names(root, contentTypesNamespace)("");
    const std::string defaultName = p + "Default";
    for (const pugi::xml_node& entry : root.children(defaultName.c_str())) {
        // An existing default counts whatever content type it gives, and "PNG" answers for "png".
        if (lower(entry.attribute("Extension").value()) == lower(extension))
            return {};
    }
    // Defaults come before overrides.
    pugi::xml_node entry = root.prepend_child(defaultName.c_str());
    entry.append_attribute("Extension") = extension.c_str();
    entry.append_attribute("ContentType") = contentType;
    package.setPart(contentTypesPart, serializeXml(types));
    return {};
}

// Appends without looking for an earlier override, so it is for a part that has none yet.
Status addOverrideContentType(Package& package, const std::string& part, const char* contentType) {
    pugi::xml_document types;
    if (Result<pugi::xml_document*> loaded = loadPart(package, contentTypesPart, types); !loaded)
        return Error{loaded.error()};
    pugi::xml_node root = types.document_element();
    if (!root)
        return Error{u"в пакете нет перечня типов частей ([Content_Types].xml)"_s};
    const std::string p = Names(root, contentTypesNamespace)("");
    pugi::xml_node entry = root.append_child((p + "Override").c_str());
    // Overrides name parts from the root with a leading slash, which the package's own part names
    // do not have.
    entry.append_attribute("PartName") = ("/" + part).c_str();
    entry.append_attribute("ContentType") = contentType;
    package.setPart(contentTypesPart, serializeXml(types));
    return {};
}

void dropPart(Package& package, const std::string& fromPart, const std::string& part) {
    package.removePart(part);
    const std::string relsPart = relationshipsOf(fromPart);
    pugi::xml_document rels;
    if (loadPart(package, relsPart, rels) && rels.document_element()) {
        pugi::xml_node root = rels.document_element();
        // Collected first and removed afterwards, because removing a node would break the
        // iteration standing on it.
        std::vector<pugi::xml_node> leading;
        for (const pugi::xml_node& rel : root.children()) {
            if (std::string_view(rel.attribute("TargetMode").value()) != "External" &&
                resolveTarget(fromPart, rel.attribute("Target").value()) == part)
                leading.push_back(rel);
        }
        for (const pugi::xml_node& rel : leading)
            root.remove_child(rel);
        // Storing an unchanged tree would cost the part its copy as stored when the package is
        // written.
        if (!leading.empty())
            package.setPart(relsPart, serializeXml(rels));
    }
    pugi::xml_document types;
    if (loadPart(package, contentTypesPart, types) && types.document_element()) {
        pugi::xml_node root = types.document_element();
        const std::string overrideName = Names(root, contentTypesNamespace)("Override");
        const std::string partName = '/' + part;
        // The loop ends right after the removal, so it does not advance from a removed node.
        for (pugi::xml_node entry : root.children(overrideName.c_str())) {
            if (partName == entry.attribute("PartName").value()) {
                root.remove_child(entry);
                package.setPart(contentTypesPart, serializeXml(types));
                break;
            }
        }
    }
}

} // namespace kvitor::ooxml
