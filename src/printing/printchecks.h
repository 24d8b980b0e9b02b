#pragma once

#include "common/programdir.h"
#include "printing/printvalues.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kvitor {

struct RequisiteTables;

// The template files in the program directory.
inline constexpr QStringView wordTemplateName = u"pd4n.pd4";
inline constexpr QStringView sheetTemplateName = u"pd4.pd4";

// What keeps a print that needs the requisites from being made, found before any
// office application is started, one Russian sentence per fault in the order
// recipient, bank, kind of payment: a directory file that could not be read, a list
// with nothing chosen, a position past the last record, a chosen line with too few
// fields, a chosen row that holds another record than the item the list shows (another
// key: lines were deleted or inserted since the window filled its lists). Empty when
// every chosen row holds all its fields and the record shown, though perhaps renamed.
QStringList requisiteProblems(const RequisiteTables& tables, const PrintRequest& request);

// The fault of a template missing from the program directory; empty when it is there.
QString templateProblem(const ProgramDir& dir, QStringView templateName);

// The one message that tells the user why nothing was printed.
QString refusalMessage(const QStringList& problems);

} // namespace kvitor
