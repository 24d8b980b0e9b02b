#pragma once

#include "common/result.h"
#include "office/documentoutput.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

// Small OOXML packages built from XML text, and a document output that records its calls.
namespace kvitor::test {

using Parts = std::vector<std::pair<std::string, QByteArray>>;

// A ZIP archive of the parts, written with libzip.
QByteArray makeZip(const Parts& parts);
// One part of a ZIP file on disk; empty when it is missing.
QByteArray zipPart(const QString& path, const std::string& name);

// A .docx whose main text has this body content (inside <w:body>), and optional extra
// parts (a header, say).
QByteArray makeDocx(const QString& body, const Parts& extra = {});
// A .xlsx with these sheets (name, sheetData content) and shared strings (<si> items).
// `cellXfs` holds the <xf> elements of the style sheet (one plain one when empty);
// `workbookExtra` goes after <sheets>.
struct SheetFixture {
    QString name;
    QString sheetData;
    QString state = {};
    bool active = false; // the sheet the workbook opens on (else the first)
};
QByteArray makeXlsx(const std::vector<SheetFixture>& sheets, const QString& sharedStrings = {},
                    const QString& cellXfs = {}, const QString& workbookExtra = {},
                    const Parts& extra = {});

// Records what it was asked; converts by copying a prepared OOXML file.
class RecordingOutput final : public DocumentOutput {
public:
    Status print(const QString& path) override;
    Status show(const QString& path) override;
    Result<QString> convert(const QString& path, const QString& outDir,
                            const QString& extension) override;

    QStringList calls;
    // What convert() writes as the converted copy; empty makes it fail.
    QByteArray convertedBytes;
    // The file last printed or shown, and its bytes at that moment.
    QString handedPath;
    QByteArray handedOver;
    QString failPrint;
};

} // namespace kvitor::test
