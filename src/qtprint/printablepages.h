#pragma once

#include "common/result.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>

class QPainter;

namespace kvitor {

// A filled copy laid out into pages, as the printer and the preview draw it.
class PrintablePages {
public:
    virtual ~PrintablePages();

    virtual int pageCount() const = 0;
    // Paper, orientation and margins of page `page` (0-based).
    virtual QPageLayout pageLayout(int page) const = 0;
    // Draws page `page` with one unit a point and (0,0) at the paper's top-left corner.
    // May be called from any thread, one call at a time.
    virtual void draw(QPainter& painter, int page) const = 0;
};

// Reads and lays out a filled copy; fails with whole Russian sentences.
using PagesLoader = std::function<Result<std::shared_ptr<const PrintablePages>>(const QString&)>;

} // namespace kvitor
