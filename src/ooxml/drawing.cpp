/*
 * Builds the DrawingML subtree of one picture inside the caller's pugixml tree. The size goes from
 * millimetres to whole EMU and then to decimal text in the shape's extent. Of the picture only the
 * width and height are read here; the image itself is reached through its relationship id.
 */
#include "ooxml/drawing.h"

#include "ooxml/namespaces.h"

#include <cmath>

namespace kvitor::ooxml {

long long emuOf(double millimetres) {
    // Rounds to the nearest whole EMU, halves away from zero: 25.4 mm gives 914400, 0.5 mm gives
    // 18000.
    return std::llround(millimetres * 36000.0);
}

pugi::xml_node appendPictureElement(pugi::xml_node parent, const std::string& prefix, unsigned id,
                                    const QString& name, const std::string& imageId,
                                    const Picture& picture) {
    const std::string cx = std::to_string(emuOf(picture.widthMm));
    const std::string cy = std::to_string(emuOf(picture.heightMm));
    const std::string title = name.toStdString();
    // Only elements named through this take the caller's prefix; the `a:` ones rely on the
    // declaration made on the root element below.
    auto named = [&](const char* local) { return prefix + local; };

    pugi::xml_node pic = parent.append_child(named("pic").c_str());
    pic.append_attribute("xmlns:a") = drawingNamespace;
    pugi::xml_node nv = pic.append_child(named("nvPicPr").c_str());
    pugi::xml_node cNvPr = nv.append_child(named("cNvPr").c_str());
    cNvPr.append_attribute("id") = id;
    // pugixml copies the text, so the local strings may go when the function returns.
    cNvPr.append_attribute("name") = title.c_str();
    nv.append_child(named("cNvPicPr").c_str())
        .append_child("a:picLocks")
        .append_attribute("noChangeAspect") = "1";

    pugi::xml_node fill = pic.append_child(named("blipFill").c_str());
    pugi::xml_node blip = fill.append_child("a:blip");
    blip.append_attribute("xmlns:r") = relationshipsNamespace;
    blip.append_attribute("r:embed") = imageId.c_str();
    fill.append_child("a:stretch").append_child("a:fillRect");

    pugi::xml_node shape = pic.append_child(named("spPr").c_str());
    pugi::xml_node xfrm = shape.append_child("a:xfrm");
    pugi::xml_node off = xfrm.append_child("a:off");
    off.append_attribute("x") = "0";
    off.append_attribute("y") = "0";
    pugi::xml_node ext = xfrm.append_child("a:ext");
    ext.append_attribute("cx") = cx.c_str();
    ext.append_attribute("cy") = cy.c_str();
    pugi::xml_node geometry = shape.append_child("a:prstGeom");
    geometry.append_attribute("prst") = "rect";
    geometry.append_child("a:avLst");
    return pic;
}

} // namespace kvitor::ooxml
