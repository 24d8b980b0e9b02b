/*
 * Gives the engine's XML code its identifiers as compile-time C strings, which pugixml takes
 * without conversion. They are compared character by character and never fetched, so a changed
 * letter makes elements or parts go unrecognised.
 */
#pragma once

// The XML namespaces, relationship types and content types the built-in engine reads and
// writes, in one place.
namespace kvitor::ooxml {

// Package parts.
inline constexpr const char* packageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* contentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";

// Documents.
inline constexpr const char* relationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The transitional form of the URI, as are the others here; documents saved in the strict form use
// different ones.
inline constexpr const char* wordNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* spreadsheetNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Drawings.
inline constexpr const char* drawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/main";
// Word puts its `pic` element in this namespace, while a sheet's drawing has `pic` in the
// spreadsheet drawing namespace below; hence the prefix parameter of appendPictureElement().
inline constexpr const char* pictureNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr const char* wordDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr const char* sheetDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";

// Relationship types.
inline constexpr const char* imageRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
// Leads from a worksheet to its drawing part; the image type above leads on from there to the
// picture.
inline constexpr const char* drawingRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
inline constexpr const char* stylesRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";

// Content types.
inline constexpr const char* pngContentType = "image/png";
inline constexpr const char* drawingContentType =
    "application/vnd.openxmlformats-officedocument.drawing+xml";
inline constexpr const char* stylesContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

} // namespace kvitor::ooxml
