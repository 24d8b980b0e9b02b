#pragma once

#include <QLoggingCategory>

namespace kvitor {

// "kvitor.office": what the office engines did at their edges: LibreOffice's command
// lines, exit codes and last output lines, failed COM calls, refused templates. File
// names and codes, never the payer's data. Warnings are on; the rest is switched on with
// QT_LOGGING_RULES="kvitor.office=true".
Q_DECLARE_LOGGING_CATEGORY(lcOffice)

} // namespace kvitor
