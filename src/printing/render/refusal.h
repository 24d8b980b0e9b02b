#pragma once

#include "common/result.h"

#include <QString>

// The renderer's failures, as whole sentences a window shows as they stand.
namespace kvitor::render {

// "The file cannot be read" with the reason (a sentence fragment) why.
Error unreadable(const QString& path, const QString& reason);
// The document holds `what` (in the accusative, "текстовое поле"), which the renderer
// cannot draw; says what to install instead.
Error cannotDraw(const QString& path, const QString& what);

// A refusal found while laying out, before the file's name is known to the layout.
struct Missing {
    QString what;
};

} // namespace kvitor::render
