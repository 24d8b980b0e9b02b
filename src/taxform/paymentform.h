#pragma once

#include <QString>

namespace kvitor {

struct RequisiteTables;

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

// The inputs of an open tax form window as the print operations read them, live.
class PaymentFormSource {
public:
    virtual ~PaymentFormSource();

    // Positions chosen in Combo1, Combo2, Combo3; -1 where nothing is chosen.
    virtual int recipientIndex() const = 0;
    virtual int bankIndex() const = 0;
    virtual int paymentTypeIndex() const = 0;
    // The box's text as it stands; line breaks of a multi-line box are CR LF.
    virtual QString text(PaymentText box) const = 0;
    // Check1 "Просмотр".
    virtual bool previewChecked() const = 0;
};

// The print buttons of the two tax form windows.
enum class PrintButton {
    WordForm,  // Form5 Command1 "Печать"
    FrontSide, // Form4 Command1 "Печать лицевой "
    BackSide   // Form4 Command2 "Печать оборотной"
};

// What a print button does. The tax form window owns the tables and hands them in,
// so that the operation rebuilds the window's own tables where it has to.
class PrintHandler {
public:
    virtual ~PrintHandler();
    virtual void print(PrintButton button, const PaymentFormSource& form,
                       RequisiteTables& tables) = 0;
};

} // namespace kvitor
