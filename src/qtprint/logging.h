#pragma once

#include <QLoggingCategory>

namespace kvitor {

// The program's own printing and preview: printers chosen, jobs handed over, failures.
Q_DECLARE_LOGGING_CATEGORY(lcQtPrint)

} // namespace kvitor
