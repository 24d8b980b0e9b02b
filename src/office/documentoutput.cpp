/*
 * Holds the interface's destructor, defined once outside the header.
 */
#include "office/documentoutput.h"

namespace kvitor {

DocumentOutput::~DocumentOutput() = default;

} // namespace kvitor
