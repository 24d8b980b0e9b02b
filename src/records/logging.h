#pragma once

#include <QLoggingCategory>

namespace kvitor {

// "kvitor.records": which record file was read or written and what became of it (sizes,
// counts, system error codes), never a record's text. Warnings are on; the rest is
// switched on with QT_LOGGING_RULES="kvitor.records=true".
Q_DECLARE_LOGGING_CATEGORY(lcRecords)

} // namespace kvitor
