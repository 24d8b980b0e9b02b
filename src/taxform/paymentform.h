#pragma once

#include <QString>

#include <array>
#include <functional>

namespace kvitor {

// The text boxes of a tax form window, Text1 to Text9.
enum class PaymentText {
    PayerName = 1, // Text1
    PayerAddress,  // Text2, several lines
    PayerInn,      // Text3
    PayerAccount,  // Text4
    PaymentTerm,   // Text5
    TaxAmount,     // Text6
    Penalty,       // Text7
    Fine,          // Text8
    Total          // Text9
};

// The print buttons of the two tax form windows.
enum class PrintButton {
    WordForm,  // Form5 Command1 "Печать"
    FrontSide, // Form4 Command1 "Печать лицевой "
    BackSide   // Form4 Command2 "Печать оборотной"
};

// The item chosen in a drop-down list: its position (-1: none), the text the list shows
// there ("3) Альфа-Банк") and the key of its directory line ("3", field 0 as stored);
// both texts empty where nothing is chosen.
struct ChosenItem {
    int position = -1;
    QString shown;
    QString key;
    friend bool operator==(const ChosenItem&, const ChosenItem&) = default;
};

// One press of a print button, as a value: what the window showed at the press. The
// handler reads the directory files and the template itself; nothing calls back into
// the window except previewNow.
struct PrintRequest {
    PrintButton button = PrintButton::WordForm;
    ChosenItem recipient;   // Combo1
    ChosenItem bank;        // Combo2
    ChosenItem paymentType; // Combo3
    // Text1 to Text9; every line break CR LF, as a register line stores it.
    std::array<QString, 9> texts;
    // Check1 "Просмотр" at the press.
    bool preview = false;
    // Reads Check1 again: the print asks once more after its last write. Without it the
    // value at the press stands.
    std::function<bool()> previewNow;

    QString text(PaymentText box) const { return texts[std::size_t(int(box) - 1)]; }
    void setText(PaymentText box, QString value) {
        texts[std::size_t(int(box) - 1)] = std::move(value);
    }
    bool previewAgain() const { return previewNow ? previewNow() : preview; }

    // Every value but the callback.
    friend bool operator==(const PrintRequest& a, const PrintRequest& b) {
        return a.button == b.button && a.recipient == b.recipient && a.bank == b.bank &&
               a.paymentType == b.paymentType && a.texts == b.texts && a.preview == b.preview;
    }
};

// What a print button does with the request.
class PrintHandler {
public:
    virtual ~PrintHandler();
    virtual void print(const PrintRequest& request) = 0;
};

} // namespace kvitor
