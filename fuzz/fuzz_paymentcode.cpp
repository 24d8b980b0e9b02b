// The payload of a payment code from any bytes: either a refusal with a message, or a
// payment that holds every mandatory requisite and no more pairs than the limit, whose
// fill is worked out or refused with a message too.
#include "taxform/codefill.h"
#include "taxform/paymentcode.h"

#include <QLocale>

#include <cstdint>
#include <cstdlib>

using namespace kvitor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<paycode::Payment> payment = paycode::parsePayment(bytes);
    if (!payment) {
        if (payment.error().isEmpty())
            std::abort();
        return 0;
    }
    if (payment->fields.size() > paycode::maxFields || !paycode::looksLikePaymentCode(bytes))
        std::abort();
    for (const QStringView key : paycode::mandatoryKeys) {
        if (payment->value(key).isEmpty())
            std::abort();
    }
    // No directory files there: every requisite is offered for adding.
    static const ProgramDir nowhere(QStringLiteral("/nonexistent/kvitor-fuzz"));
    const Result<CodeFill> fill =
        planCodeFill(*payment, nowhere, QLocale(QLocale::Russian, QLocale::Russia));
    if (!fill) {
        if (fill.error().isEmpty())
            std::abort();
        return 0;
    }
    if (describeCodeFill(*fill).isEmpty() || fill->lookups[1].position != -1)
        std::abort();
    return 0;
}
