#pragma once

#include "office/office.h"

#include <QString>

#include <pugixml.hpp>
#include <string>

// The DrawingML markup of a picture, the same in a word processor's document and in a
// spreadsheet's drawing part.
namespace kvitor::ooxml {

// A picture's size in EMU, 36000 to the millimetre.
long long emuOf(double millimetres);

// Appends the picture element (`prefix` + "pic") to `parent`: its drawing id and name, the
// image of relationship `imageId` stretched over the picture's size, the aspect locked.
// `prefix` is the one the document binds to the picture's namespace; the element declares
// the drawing and relationship namespaces it uses itself.
pugi::xml_node appendPictureElement(pugi::xml_node parent, const std::string& prefix, unsigned id,
                                    const QString& name, const std::string& imageId,
                                    const Picture& picture);

} // namespace kvitor::ooxml
