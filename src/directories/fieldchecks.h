#pragma once

#include "directories/directoryid.h"
#include "records/checkdigits.h"

#include <QList>

namespace kvitor {

// A check rule that advises on one field of a directory's records.
struct FieldCheck {
    int field = 0; // position of the field in the record
    CheckRule rule = CheckRule::Account;
    int bikField = -1; // for an account: the field that holds its bank's БИК, or -1
};

// The fields of the directory that have a public check rule, with the rule of each.
QList<FieldCheck> fieldChecks(DirectoryId id);

} // namespace kvitor
