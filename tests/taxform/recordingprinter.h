#pragma once

#include "taxform/paymentform.h"
#include "taxform/requisites.h"

#include <QList>

namespace kvitor::test {

// Records each print button pressed, with what the window handed over.
class RecordingPrinter final : public PrintHandler {
public:
    struct Press {
        PrintButton button;
        const PaymentFormSource* form;
        RequisiteTables* tables;
    };

    void print(PrintButton button, const PaymentFormSource& form,
               RequisiteTables& tables) override {
        m_presses.append({button, &form, &tables});
    }

    const QList<Press>& presses() const { return m_presses; }

private:
    QList<Press> m_presses;
};

} // namespace kvitor::test
