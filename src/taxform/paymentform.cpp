/*
 * Defines the virtual destructor that lets handlers be deleted through PrintHandler.
 */
#include "taxform/paymentform.h"

namespace kvitor {

PrintHandler::~PrintHandler() = default;

} // namespace kvitor
