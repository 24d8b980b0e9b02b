#include "directories/fieldchecks.h"

#include "records/directoryrecords.h"

namespace kvitor {

QList<FieldCheck> fieldChecks(DirectoryId id) {
    switch (id) {
    case DirectoryId::Banks:
        return {{BankRecord::Bik, CheckRule::Bik},
                {BankRecord::CorrAccount, CheckRule::Account, BankRecord::Bik}};
    case DirectoryId::Recipients:
        // The recipient's bank is chosen only on the form, so its account is checked for
        // its format here.
        return {{RecipientRecord::Okato, CheckRule::Oktmo},
                {RecipientRecord::Inn, CheckRule::OrganisationInn},
                {RecipientRecord::Account, CheckRule::Account}};
    case DirectoryId::PaymentTypes:
        return {{PaymentTypeRecord::Kbk, CheckRule::Kbk}};
    }
    return {};
}

} // namespace kvitor
