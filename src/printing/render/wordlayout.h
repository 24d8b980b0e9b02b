#pragma once

#include "common/result.h"
#include "printing/render/pages.h"

#include <QString>

namespace kvitor::ooxml {
class Package;
}

namespace kvitor::render {

// Lays out the main document of a word processor's package (`path` names it in messages):
// one section, its paragraphs and tables, inline pictures. Fails with a sentence when a
// part is damaged or the document holds something it cannot draw.
Result<Pages> layOutWordDocument(const ooxml::Package& package, const QString& path);

} // namespace kvitor::render
