#pragma once

#include "taxform/paymentform.h"

#include <QList>

namespace kvitor::test {

// Records the request of each print button pressed.
class RecordingPrinter final : public PrintHandler {
public:
    void print(const PrintRequest& request) override { m_requests.append(request); }

    const QList<PrintRequest>& requests() const { return m_requests; }

private:
    QList<PrintRequest> m_requests;
};

} // namespace kvitor::test
