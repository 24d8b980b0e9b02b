/*
 * Defines the lcRecords category, enabled by default from warnings up.
 */
#include "records/logging.h"

namespace kvitor {

Q_LOGGING_CATEGORY(lcRecords, "kvitor.records", QtWarningMsg)

} // namespace kvitor
