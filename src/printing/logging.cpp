/*
 * Defines the log category for printing and gives each print button a fixed English name for log
 * lines.
 */
#include "printing/logging.h"

namespace kvitor {

Q_LOGGING_CATEGORY(lcPrinting, "kvitor.printing", QtWarningMsg)

const char* logName(PrintButton button) {
    switch (button) {
    case PrintButton::WordForm:
        return "word form";
    case PrintButton::FrontSide:
        return "front side";
    case PrintButton::BackSide:
        return "back side";
    }
    // Reached only by a value that has no case above.
    return "?";
}

} // namespace kvitor
