#pragma once

#include "qtprint/printablepages.h"

namespace kvitor {

// The built-in renderer's layout of a filled DOCX or XLSX copy, as the pages to print.
// Fails with the renderer's message (an unreadable file, something it cannot draw).
Result<std::shared_ptr<const PrintablePages>> loadRenderedPages(const QString& path);

} // namespace kvitor
