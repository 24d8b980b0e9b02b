#pragma once

#include "common/result.h"
#include "office/picture.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// The office applications as the print operations drive them, one operation per call
// that the operations make. Every operation can fail with a message for the user.
// An engine object stands for one running application, created for one print.
namespace kvitor {

// What became of a picture meant for a mark (a bookmark, a defined name): placed, or
// left out because the document has no such mark.
enum class PictureOutcome { Inserted, NoSuchMark };

// How far a picture over a worksheet stands inside its cell's top left corner.
inline constexpr double sheetPictureInsetMm = 1.0;

// "Word.Application".
class WordProcessor {
public:
    virtual ~WordProcessor();

    // Documents.Open(path, , True): the template open read-only as the active document.
    virtual Status openDocument(const QString& path) = 0;
    // Visible: the application's window shown or hidden.
    virtual Status setVisible(bool visible) = 0;
    // ActiveDocument.Tables(table).Cell(row, column).Range = text. Rows, columns and
    // tables count from 1, columns as the word processor counts the cells of that row.
    // CR LF or CR in the text starts a new paragraph. A cell the table does not have
    // fails with noSuchCellMessage().
    virtual Status setCellText(int table, int row, int column, const QString& text) = 0;
    // ActiveDocument.Bookmarks(bookmark).Range.InlineShapes.AddPicture: the picture, at
    // its size, inline at the start of the bookmark's range. A document without the
    // bookmark gives NoSuchMark and stays as it was.
    virtual Result<PictureOutcome> insertPicture(const QString& bookmark,
                                                 const Picture& picture) = 0;
    // PrintOut: the active document to the default printer; returns once the job has
    // been handed to the printing system.
    virtual Status printOut() = 0;
    // ActiveDocument.Close SaveChanges:=0: closed, the template untouched.
    virtual Status closeDocument() = 0;
    // Quit: the application ends.
    virtual Status quit() = 0;
    // Lets go of the application. One left visible with its document open stays
    // running for the user (the preview); the program keeps no link to it.
    virtual Status release() = 0;
};

// "Excel.Application".
class Spreadsheet {
public:
    virtual ~Spreadsheet();

    // Workbooks.Open(path): the template open as the active workbook.
    virtual Status openWorkbook(const QString& path) = 0;
    // Visible.
    virtual Status setVisible(bool visible) = 0;
    // Worksheets(name).Activate.
    virtual Status activateWorksheet(const QString& name) = 0;
    // Range(address) read: the current content of the active sheet's cell, as text.
    // Addresses such as "l2"; letters in either case.
    virtual Result<QString> range(const QString& address) = 0;
    // Range(address) = text. A leading apostrophe makes the rest a text entry, which
    // the cell shows and prints without the apostrophe.
    virtual Status setRange(const QString& address, const QString& text) = 0;
    // ActiveSheet.Shapes.AddPicture at Range(name).Left and .Top: the picture, at its
    // size, with its top left corner sheetPictureInsetMm right of and below the top left
    // corner of the cell the workbook's defined name `name` designates on the active
    // sheet, so that it leaves the cell's borders visible. A name the workbook does not
    // define, or one that designates a cell of another sheet, gives NoSuchMark and the
    // sheet stays as it was.
    virtual Result<PictureOutcome> insertPicture(const QString& name, const Picture& picture) = 0;
    // ActiveSheet.PrintOut: the active sheet, once, to the default printer.
    virtual Status printOut() = 0;
    // ActiveWorkbook.Close SaveChanges:=False.
    virtual Status closeWorkbook() = 0;
    // Quit.
    virtual Status quit() = 0;
    // As WordProcessor::release().
    virtual Status release() = 0;
};

// One cell of a row of the word template's first table, as the template file holds it:
// its text and its look (width, span and frame), which only says whether two cells are
// alike, as the boxes of one code are.
struct TemplateCell {
    QString text;
    QString look;
    friend bool operator==(const TemplateCell&, const TemplateCell&) = default;
};
// Rows of that table by number (from 1), each its cells as the word processor counts them.
using TemplateRows = QMap<int, QList<TemplateCell>>;

// Creates the application objects: one engine per platform, or a fake in tests.
class OfficeEngine {
public:
    virtual ~OfficeEngine();

    // The rows asked for of the first table of the word template at `path`, read from the
    // file without starting any application; a row the table lacks has no cells. Nothing
    // where this engine cannot read the template so (by default; the built-in engine reads
    // OOXML content, not the old binary format) or the file cannot be read: the print then
    // finds out when it opens the template.
    virtual std::optional<TemplateRows> readWordTemplateRows(const QString& path,
                                                             const QList<int>& rows);

    // CreateObject("Word.Application").
    virtual Result<std::unique_ptr<WordProcessor>> createWordProcessor() = 0;
    // CreateObject("Excel.Application").
    virtual Result<std::unique_ptr<Spreadsheet>> createSpreadsheet() = 0;
};

// The failure of a cell address that the document's table does not have.
QString noSuchCellMessage(int table, int row, int column);

} // namespace kvitor
