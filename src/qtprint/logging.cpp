/*
 * Defines the logging category that the printing code writes to.
 */
#include "qtprint/logging.h"

namespace kvitor {

Q_LOGGING_CATEGORY(lcQtPrint, "kvitor.qtprint")

} // namespace kvitor
