/*
 * Defines the logging category that the header only declares.
 */
#include "office/logging.h"

namespace kvitor {

Q_LOGGING_CATEGORY(lcOffice, "kvitor.office", QtWarningMsg)

} // namespace kvitor
