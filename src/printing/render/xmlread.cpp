#include "printing/render/xmlread.h"

#include <cstring>

namespace kvitor::render {

std::string_view localName(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon != nullptr ? std::string_view(colon + 1) : std::string_view(name);
}

bool isNamed(const pugi::xml_node& node, std::string_view local) {
    return node.type() == pugi::node_element && localName(node) == local;
}

pugi::xml_node childNamed(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (isNamed(child, local))
            return child;
    }
    return {};
}

pugi::xml_attribute attributeNamed(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        const char* colon = std::strchr(name, ':');
        const std::string_view bare = colon != nullptr ? std::string_view(colon + 1) : name;
        if (bare == local && std::strncmp(name, "xmlns", 5) != 0)
            return attribute;
    }
    return {};
}

QString attributeText(const pugi::xml_node& node, std::string_view local) {
    return QString::fromUtf8(attributeNamed(node, local).value());
}

double attributeNumber(const pugi::xml_node& node, std::string_view local, double fallback) {
    const pugi::xml_attribute attribute = attributeNamed(node, local);
    if (!attribute)
        return fallback;
    bool ok = false;
    const double value = QString::fromUtf8(attribute.value()).toDouble(&ok);
    return ok ? value : fallback;
}

bool isOn(const pugi::xml_node& property) {
    if (!property)
        return false;
    const pugi::xml_attribute value = attributeNamed(property, "val");
    if (!value)
        return true;
    const std::string_view text = value.value();
    return text != "0" && text != "false" && text != "off";
}

QColor hexColor(const QString& text) {
    if (text.size() == 6)
        return QColor::fromString(u'#' + text);
    if (text.size() == 8)
        return QColor::fromString(u'#' + text.mid(2));
    return {};
}

} // namespace kvitor::render
