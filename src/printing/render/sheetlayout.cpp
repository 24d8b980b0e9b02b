/*
 * Turns down each spreadsheet through cannotDraw(), passing only the path and a fixed description.
 */
#include "printing/render/sheetlayout.h"

#include "printing/render/refusal.h"

namespace kvitor::render {

using namespace Qt::Literals::StringLiterals;

Result<Pages> layOutWorkbook(const ooxml::Package&, const QString& path) {
    return cannotDraw(path, u"книгу таблиц"_s);
}

} // namespace kvitor::render
