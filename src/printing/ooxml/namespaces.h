/*
 * Holds the identifiers that mark XML vocabularies, relationships and part types in an OOXML
 * package. The namespace and relationship URIs are names compared character by character, not
 * addresses to load, so even an added trailing slash breaks a match.
 */
#pragma once

// The XML namespaces, relationship types and content types the built-in engine reads and
// writes, in one place.
namespace kvitor::ooxml {

// Package parts.
inline constexpr const char* kPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
// Belongs to [Content_Types].xml, whereas the package relationships namespace above belongs to the
// .rels parts.
inline constexpr const char* kContentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";

// Documents.
inline constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kWordNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kSpreadsheetNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Drawings.
inline constexpr const char* kDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* kPictureNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/picture";
// Places a drawing in the text of a Word document; the spreadsheet counterpart below anchors it to
// cells. The picture inside uses kPictureNamespace in Word only.
inline constexpr const char* kWordDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr const char* kSheetDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";

// Relationship types.
inline constexpr const char* kImageRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
// Goes into the Type attribute of a .rels entry, while the entry's element itself is in
// kPackageRelationshipsNamespace.
inline constexpr const char* kDrawingRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
inline constexpr const char* kStylesRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";

// Content types.
inline constexpr const char* kPngContentType = "image/png";
inline constexpr const char* kDrawingContentType =
    "application/vnd.openxmlformats-officedocument.drawing+xml";
// Fits workbooks only: Word declares another content type for its styles part, although both
// formats share kStylesRelationshipType.
inline constexpr const char* kStylesContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

} // namespace kvitor::ooxml
