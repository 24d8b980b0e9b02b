#pragma once

#include "com/comexcel.h"
#include "office/office.h"

namespace kvitor {

// Spreadsheet over a running Microsoft Excel. A cell is read as Basic reads its
// Value: a text as it is, a number or a date in the user's regional format.
class ComSpreadsheet final : public Spreadsheet {
public:
    explicit ComSpreadsheet(com::ExcelApplication excel);

    Status openWorkbook(const QString& path) override;
    Status setVisible(bool visible) override;
    Status activateWorksheet(const QString& name) override;
    Result<QString> range(const QString& address) override;
    Status setRange(const QString& address, const QString& text) override;
    // The PNG goes through a temporary file, removed once Excel has embedded it.
    Result<PictureOutcome> insertPicture(const QString& name, const Picture& picture) override;
    Status printOut() override;
    Status closeWorkbook() override;
    Status quit() override;
    Status release() override;

private:
    com::ExcelApplication m_excel;
};

} // namespace kvitor
