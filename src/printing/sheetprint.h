#pragma once

#include "common/result.h"
#include "office/office.h"
#include "printing/sheetcellmap.h"

#include <QList>
#include <QString>

#include <functional>

namespace kvitor {

// Carries out one cell operation on the active sheet. Set stores the text; append
// reads the cell's current content and stores it, one space and the word. A write
// marked as a text entry is stored with the apostrophe in front.
Status applySheetWrite(Spreadsheet& sheet, const SheetCellWrite& write);

// Starts a spreadsheet application, opens the template, shows or hides the window by
// `preview` (the switch at the press), activates the worksheet, carries out the operations
// in order, puts each picture at its defined name (one the workbook lacks is left out)
// and reads the switch again through `previewNow`: ticked, the application is let go showing the
// filled workbook; clear, the sheet is printed, the workbook closed without saving and the
// application quits. After any failure the application is closed without saving and
// ended, and the result says what failed.
Status printWorksheet(OfficeEngine& engine, const QString& templatePath, const QString& worksheet,
                      const QList<SheetCellWrite>& writes, bool preview,
                      const std::function<bool()>& previewNow,
                      const QList<MarkedPicture>& pictures = {});

} // namespace kvitor
