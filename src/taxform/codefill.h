#pragma once

#include "common/programdir.h"
#include "common/prompter.h"
#include "common/result.h"
#include "taxform/paymentcode.h"
#include "taxform/paymentform.h"
#include "taxform/taxform.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

// Filling a tax form from the payment code of a tax notice: the payer's boxes from the
// code, the drop-down lists by looking the codes up in the directories.
namespace kvitor {

// Appends a record to the directory of a drop-down list as that directory's window
// does it ("Добавить": the next key, its length rule, only storable fields, a write that
// checks the file is still as read).
class DirectoryAppender {
public:
    virtual ~DirectoryAppender();
    // The record's fields in the file's order, field 0 (the key) left empty for the
    // window's rule to give. True when the file now ends with the record; otherwise the
    // user has been told why and nothing was written.
    virtual bool append(DropDown list, const QStringList& record) = 0;
};

// One drop-down list's part of a fill.
struct CodeLookup {
    bool wanted = false; // the code names this requisite
    int position = -1;   // the first directory line whose codes all match, or -1
    QString shown;       // that line as the drop-down list shows it ("3) Банк")
    QStringList record;  // the record the code describes, field 0 empty
    QString described;   // the requisites in words, for the summary and the question
};

// Everything a code fills, worked out before anything changes.
struct CodeFill {
    QList<std::pair<PaymentText, QString>> texts; // in the boxes' order
    bool sumGiven = false;                        // Text6 is among the texts
    std::array<CodeLookup, 3> lookups;            // by DropDown
};

// The directory of a drop-down list by its caption: "Банки".
QString directoryCaption(DropDown list);

// Works out the fill from a payment read: the payer's boxes (the name from LastName,
// FirstName and MiddleName, PayerAddress, PayerINN, PersAcc, PaymTerm, Sum in kopecks
// written by the locale) and the look-ups in the directory files of the program
// directory by codes, never by names: a bank by its БИК and correspondent account, a
// recipient by ИНН, account and ОКТМО together, a kind of payment by its КБК (named by
// Purpose when it is added). Fails, with a Russian message, when a check rule fails (the
// ИНН's check digits, an account's control key against the БИК, the formats of БИК,
// КБК and ОКТМО), the sum is no whole number of kopecks, or a value to fill or store
// holds ";", a line break or a character outside Windows-1251.
Result<CodeFill> planCodeFill(const paycode::Payment& payment, const ProgramDir& dir,
                              const QLocale& locale);

// The summary shown before anything changes: what the code holds, what is found in
// the directories and what is not, and which boxes get which text.
QString describeCodeFill(const CodeFill& fill);

// The whole step, from the payloads of the codes found in a picture or a file to the
// filled form: picks the payment code among them, reads and checks it, shows the
// summary ("Заполнить" / "Отмена"), asks once per requisite missing from its directory
// ("Добавить в справочник «Банки»: …?") and appends it, then fills the boxes and
// chooses the items. `noCodeReason` is said when no payload is given. Every failure is
// one message and changes nothing. True when the form was filled.
bool fillFromPaymentCodes(const QList<QByteArray>& payloads, const QString& noCodeReason,
                          TaxForm& form, Prompter& prompter, DirectoryAppender& appender);

} // namespace kvitor
