#pragma once

#include <QColor>
#include <QString>

#include <pugixml.hpp>
#include <string_view>

// Reading OOXML elements by their local names, whatever prefix a document binds.
namespace kvitor::render {

std::string_view localName(const pugi::xml_node& node);
bool isNamed(const pugi::xml_node& node, std::string_view local);
// The first child element of that local name, or a null node.
pugi::xml_node childNamed(const pugi::xml_node& node, std::string_view local);
// The attribute of that local name ("val" finds w:val), or a null attribute.
pugi::xml_attribute attributeNamed(const pugi::xml_node& node, std::string_view local);
QString attributeText(const pugi::xml_node& node, std::string_view local);
// The attribute as a number; `fallback` when it is missing or not a number.
double attributeNumber(const pugi::xml_node& node, std::string_view local, double fallback);
// An on/off property: present and not "0", "false" or "off".
bool isOn(const pugi::xml_node& property);
// "FF00AA" or "AARRGGBB"; an invalid colour for "auto" and for anything else.
QColor hexColor(const QString& text);

} // namespace kvitor::render
