#pragma once

#include "common/result.h"
#include "printing/printvalues.h"

#include <QString>
#include <QStringList>

#include <vector>

// Filled copies of the program's templates, written by the built-in engine through the
// print operations exactly as a print writes them, QR codes included.
namespace kvitor::test {

// The example document of the templates' maps, and one whose values are as long as the
// form takes (the bank's name that needs a second line, full-length codes, long names
// and amounts).
PrintValues exampleValues();
PrintValues longestValues();

struct FilledCopy {
    QString name;      // "word", "lic" or "obor"
    QString path;      // the filled copy, named .pd4 as the engine names it
    QStringList words; // the words the print wrote, as they appear on the page
};

// Fills the word template and the two worksheets with `values` into `folder`, each file
// name starting with `stem`; the templates are taken from KVITOR_SOURCE_DIR/templates.
Result<std::vector<FilledCopy>> fillTemplates(const PrintValues& values, const QString& folder,
                                              const QString& stem);

} // namespace kvitor::test
