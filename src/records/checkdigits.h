#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The public check rules of the requisites a payment form carries. They only advise:
// nothing here refuses a value, and the program stores and prints what the user typed.
namespace kvitor {

enum class CheckRule {
    Inn,             // a taxpayer number of either kind: 10 or 12 digits
    OrganisationInn, // an organisation's: 10 digits, the last a check digit
    PersonInn,       // a person's: 12 digits, the last two check digits
    Bik,             // a bank identification code: 9 digits
    Account,         // a 20-digit account number, without its bank
    Kbk,             // a budget classification code: 20 digits
    Oktmo,           // a territory code: 8 or 11 digits. The classifier lists a control
                     // number beside each code, but it is not part of the code written on
                     // a form, so only the format can be checked.
};

// What does not add up in the value, as one Russian sentence or two for a tooltip;
// nothing when the value passes the rule. An empty value (or one of blanks only)
// passes every rule: a box not yet filled is not a mistake.
std::optional<QString> checkValue(CheckRule rule, QStringView value);

// An account against the БИК of the bank that holds it, with the Bank of Russia's
// control key (the 9th digit). Nothing when it adds up, when the account is empty,
// or when the БИК is not 9 digits (then the key cannot be worked out, and the БИК's
// own box says so). An account that is not 20 digits gets the format message.
//
// The key is computed over 23 digits, 3 bank digits and the account, with the weights
// 7, 1, 3 repeated; the key digit makes the weighted sum a multiple of 10. The 3 bank
// digits are the БИК's last three, except for accounts held at a unit of the Bank of
// Russia: a correspondent account (30101...), the single treasury account (40102...)
// and any account at a БИК that ends in 000, 001 or 002 (the unit's own БИК); those use
// "0" and the БИК's 5th and 6th digits. A treasury account (03...) has no control key:
// its 9th to 16th digits hold the budget's territory code, so only its format is
// checked.
std::optional<QString> checkAccountAtBank(QStringView account, QStringView bik);

// The control key digit an account would have at the bank, with the rules above;
// -1 when either value is not all digits of the right length or the account is a
// treasury account.
int accountControlKey(QStringView account, QStringView bik);

} // namespace kvitor
