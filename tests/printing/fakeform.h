#pragma once

#include "printing/fake/recordingoffice.h"
#include "taxform/paymentform.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace kvitor::test {

// The inputs of a tax form window as a print reads them. It notes each reading of a
// position or of the preview switch together with the number of office calls made
// so far ("previewChecked@2"), so a test sees when the print read it.
class FakeForm final : public PaymentFormSource {
public:
    int recipient = 0;
    int bank = 0;
    int paymentType = 0;
    std::array<QString, 9> texts;
    // The answers of the preview switch, one per reading; the last one repeats.
    QList<bool> preview{false};
    const fake::RecordingOffice* office = nullptr;
    mutable QStringList reads;

    int recipientIndex() const override { return noted(u"recipientIndex", recipient); }
    int bankIndex() const override { return noted(u"bankIndex", bank); }
    int paymentTypeIndex() const override { return noted(u"paymentTypeIndex", paymentType); }
    QString text(PaymentText box) const override { return texts[std::size_t(int(box) - 1)]; }
    bool previewChecked() const override {
        const bool answer = preview.value(m_previewReads, preview.last());
        ++m_previewReads;
        noted(u"previewChecked", 0);
        return answer;
    }

    void setText(PaymentText box, const QString& value) {
        texts[std::size_t(int(box) - 1)] = value;
    }

private:
    int noted(QStringView what, int value) const {
        reads.append(what.toString() + u'@' + QString::number(office ? office->callCount() : 0));
        return value;
    }

    mutable int m_previewReads = 0;
};

} // namespace kvitor::test
