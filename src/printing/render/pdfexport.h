#pragma once

#include "common/result.h"
#include "printing/render/rendereddocument.h"

#include <QString>

namespace kvitor::render {

// Writes every page of the document into a PDF file at `path`, each PDF page of its
// page's paper, at `resolution` dots per inch for what is not vector. Fails with a
// sentence when the file cannot be written.
Status writePdf(const RenderedDocument& document, const QString& path, int resolution = 1200);

} // namespace kvitor::render
