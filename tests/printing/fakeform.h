#pragma once

#include "printing_fake/recordingoffice.h"
#include "taxform/paymentform.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace kvitor::test {

// The inputs of a tax form window, made into the request that a press hands over. The
// lists show the items of the standard directory files of the print tests; a test that
// opens the window on other files sets them. Each reading of the preview switch after
// the press is noted with the number of office calls made so far ("previewNow@12"), so
// a test sees when the print read it.
class FakeForm {
public:
    int recipient = 0;
    int bank = 0;
    int paymentType = 0;
    QStringList recipientItems{QStringLiteral("1) УФК")};
    QStringList bankItems{QStringLiteral("1) Сбербанк")};
    QStringList paymentTypeItems{QStringLiteral("1) Налог на имущество")};
    std::array<QString, 9> texts;
    // The switch at the press, then its answers at each later reading; the last repeats.
    QList<bool> preview{false};
    const fake::RecordingOffice* office = nullptr;

    void setText(PaymentText box, const QString& value) {
        texts[std::size_t(int(box) - 1)] = value;
    }

    PrintRequest request(PrintButton button) const {
        PrintRequest r;
        r.button = button;
        r.recipient = chosen(recipientItems, recipient);
        r.bank = chosen(bankItems, bank);
        r.paymentType = chosen(paymentTypeItems, paymentType);
        r.texts = texts;
        r.preview = preview.first();
        r.previewNow = [state = m_state, answers = preview, office = office] {
            ++state->readings;
            state->reads.append(QStringLiteral("previewNow@") +
                                QString::number(office ? office->callCount() : 0));
            return answers.value(state->readings, answers.last());
        };
        return r;
    }

    // The readings of the switch after the press, in order.
    const QStringList& reads() const { return m_state->reads; }

private:
    // The item at the position, its key being what the item shows before ") ".
    static ChosenItem chosen(const QStringList& items, int position) {
        const QString shown = items.value(position);
        return {position, shown, shown.section(QStringLiteral(") "), 0, 0)};
    }

    struct State {
        int readings = 0;
        QStringList reads;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace kvitor::test
