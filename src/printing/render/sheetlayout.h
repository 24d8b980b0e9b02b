#pragma once

#include "common/result.h"
#include "printing/render/pages.h"

#include <QString>

namespace kvitor::ooxml {
class Package;
}

namespace kvitor::render {

// Lays out the visible worksheets of a spreadsheet's package, in tab order, each by its
// page setup (`path` names the file in messages). Fails with a sentence when a part is
// damaged or a sheet holds something it cannot draw.
Result<Pages> layOutWorkbook(const ooxml::Package& package, const QString& path);

} // namespace kvitor::render
