#pragma once

#include "common/result.h"
#include "qtprint/printablepages.h"

#include <functional>

class QPrinter;

namespace kvitor {

// `layout` in full-page mode: the paper's corner is the origin and its margins move nothing.
// (QPrinter::setPageLayout() takes the mode from the layout it is given, so a layout in the
// standard mode would undo setFullPage().)
QPageLayout fullPage(QPageLayout layout);

// Draws every page onto `printer`, each with its own paper and orientation, the paper's
// corner as the origin (the printer is switched to full-page mode). `givenUp` is asked
// before the job begins and before each further page: given up before, nothing is sent;
// given up later, the job is aborted where the print system can take it back (Windows)
// and otherwise finished whole (CUPS), never sent with pages left out.
// Fails with the Russian reason when the printer cannot start or finish the job.
enum class PaintOutcome { Done, GivenUp };
Result<PaintOutcome> paintPages(const PrintablePages& pages, QPrinter& printer,
                                const std::function<bool()>& givenUp = {});

} // namespace kvitor
