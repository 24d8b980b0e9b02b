#pragma once

#include "common/reason.h"

#include <QString>
#include <QStringList>

namespace kvitor {

// The smallest word document and workbook that make LibreOffice load what a print of the
// program's templates needs: the word processor and the spreadsheet, with their DOCX and
// XLSX import filters. The warm office opens them once, hidden, before the first print.
//
// Writes them into `folder` (made when missing) and gives their paths, the word document
// first. Fails with a reason, for the log (it keeps libzip's own words), when a file cannot
// be written; nothing half-written is left.
Reasoned<QStringList> writeWarmUpDocuments(const QString& folder);

} // namespace kvitor
