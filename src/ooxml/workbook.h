#pragma once

#include "common/result.h"
#include "office/office.h"
#include "ooxml/package.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <vector>

namespace kvitor::ooxml {

// A cell address: column and row from 1.
struct CellAddress {
    int column = 0;
    int row = 0;
};

// Parses "l2", "L2", "AB10"; fails on anything else, with a sentence.
Result<CellAddress> parseCellAddress(const QString& address);
// "L2" for column 12, row 2.
std::string formatCellAddress(CellAddress address);

// A SpreadsheetML workbook in memory: its worksheets by name, one of them active, and the
// cells of the active one read and set as text.
class Workbook {
public:
    // Takes the package of an .xlsx; fails with a reason (package.h) when the workbook, its
    // relationships or a worksheet part is missing or not XML. The sheet and cell functions
    // fail with sentences; insertPicture() with a reason, save() with a sentence.
    static Result<std::unique_ptr<Workbook>> load(Package package);

    // The names of the worksheets, in tab order.
    QStringList sheetNames() const;
    // Makes the named worksheet (letters in either case) the active one; a hidden sheet or
    // an unknown name fails.
    Status activate(const QString& name);
    QString activeSheetName() const;

    // The content of the active sheet's cell as text: a shared or inline string, a number
    // or an error value as stored, a boolean as TRUE or FALSE; an empty or absent cell
    // gives the empty text.
    Result<QString> cellText(const QString& address) const;
    // Sets the active sheet's cell. A leading apostrophe makes the rest a text entry whose
    // style shows the apostrophe mark (quotePrefix), the cell's formatting otherwise kept;
    // any other text is stored as text too, unchanged, and the empty text clears the value.
    // CR LF and CR become the cell's line break (LF).
    Status setCellText(const QString& address, const QString& text);

    // Puts the picture, at its size, over the active sheet with its top left corner
    // sheetPictureInsetMm inside that of the cell the defined name designates (the first
    // cell of a range): a one-cell anchor in the sheet's drawing part, made when the sheet
    // has none, the PNG a media part of its own. A name (letters in either case) the workbook does
    // not define for the active sheet, or one designating another sheet or no cell, gives
    // NoSuchMark and the workbook stays as it was.
    Result<PictureOutcome> insertPicture(const QString& name, const Picture& picture);

    // Writes the workbook with every change as an .xlsx at `path`. With `onlyActiveSheet`
    // every other sheet is hidden so that printing the workbook prints the active sheet
    // alone. Formula cells lose their stored results so that nothing stale is printed.
    Status save(const QString& path, bool onlyActiveSheet);

private:
    struct Sheet {
        QString name;
        std::string part;
        std::unique_ptr<pugi::xml_document> xml;
        bool hidden = false;
        bool changed = false;
    };

    // What the workbook's relationships name besides its sheets.
    struct WorkbookParts {
        std::map<std::string, std::string> targets; // by relationship id
        std::string sharedStrings;
        std::string calcChain;
    };
    // A sheet's drawing part, read or made.
    struct SheetDrawing {
        std::string part;
        std::unique_ptr<pugi::xml_document> xml;
        bool isNew = false;
    };

    Workbook() = default;
    // The steps of load(), in order.
    Status findWorkbookPart();
    Result<WorkbookParts> readWorkbookRelationships();
    Status readSheets(const std::map<std::string, std::string>& targets);
    Status readSharedStrings(const std::string& part);
    Status loadStyles();
    // Gives every row and cell its number and drops the results of formulas; whether there
    // were any.
    Result<bool> numberRowsAndCells();
    // Has the application calculate every formula on opening; drops the calculation chain.
    void recalculateOnLoad(const std::string& calcChainPart);

    Result<SheetDrawing> openDrawing(const Sheet& sheet) const;
    // Links a new drawing part to the sheet.
    Status attachDrawing(Sheet& sheet, const std::string& drawingPart);
    pugi::xml_node findCell(const Sheet& sheet, CellAddress address) const;
    pugi::xml_node cellForWriting(Sheet& sheet, CellAddress address);
    unsigned quotedStyle(unsigned style);
    std::optional<CellAddress> definedCell(const QString& name) const;

    Package m_package;
    pugi::xml_document m_workbook;
    std::string m_workbookPart;
    std::vector<Sheet> m_sheets;
    size_t m_active = 0;
    std::vector<QString> m_sharedStrings;
    pugi::xml_document m_styles;
    std::string m_stylesPart;
    bool m_stylesChanged = false;
    std::map<unsigned, unsigned> m_quotedStyles;
};

} // namespace kvitor::ooxml
