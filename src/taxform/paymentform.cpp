#include "taxform/paymentform.h"

namespace kvitor {

PaymentFormSource::~PaymentFormSource() = default;
PrintHandler::~PrintHandler() = default;

} // namespace kvitor
