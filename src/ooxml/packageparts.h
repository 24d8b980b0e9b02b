#pragma once

#include "common/result.h"
#include "ooxml/package.h"

#include <string>

// Part names, relationships and content types of a package: what adding a part to a
// document, or dropping one, changes besides the part itself. Failures are reasons
// (package.h).
namespace kvitor::ooxml {

// The folder of a part name, with its trailing slash ("xl/" for "xl/workbook.xml").
std::string folderOf(const std::string& part);
// The relationships part that belongs to `part`.
std::string relationshipsOf(const std::string& part);
// The part a relationship target names, seen from the part that holds the relationship.
std::string resolveTarget(const std::string& fromPart, const std::string& target);
// The target of `part` relative to the folder of `fromPart` ("../media/a.png").
std::string relativeTarget(const std::string& fromPart, const std::string& part);

// "<prefix><n><suffix>" with the smallest n from 1 that the package has no part of.
std::string unusedPartName(const Package& package, const std::string& prefix,
                           const std::string& suffix);

// Adds a relationship of `fromPart` of this type to `toPart`, creating the relationships
// part when there is none; gives the new relationship's id.
Result<std::string> addRelationship(Package& package, const std::string& fromPart, const char* type,
                                    const std::string& toPart);
// The part the relationship `id` of `fromPart` leads to; empty when there is none.
std::string relationshipTarget(const Package& package, const std::string& fromPart,
                               const std::string& id);

// Makes [Content_Types].xml give `contentType` to the parts ending in ".extension",
// unless it has a default for that extension already.
Status ensureDefaultContentType(Package& package, const std::string& extension,
                                const char* contentType);
// Gives one part its own content type in [Content_Types].xml.
Status addOverrideContentType(Package& package, const std::string& part, const char* contentType);

// Removes `part` with the relationships of `fromPart` that lead to it and its own content
// type. Relationships or content types that are missing or not XML are left as they are.
void dropPart(Package& package, const std::string& fromPart, const std::string& part);

} // namespace kvitor::ooxml
