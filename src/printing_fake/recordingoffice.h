#pragma once

#include "office/office.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <tuple>

// An office engine for tests: it records every call the print operations make, keeps
// the cell contents of the documents it opens, and fails any one call on request.
//
//   kvitor::fake::RecordingOffice office;
//   office.failAt(u"activateWorksheet"_s);          // or failAt(3): the fourth call
//   office.setTemplateSheetCell(u"lic"_s, u"c3"_s, u"Х"_s);
//   ... run a print against `office` ...
//   office.log();   // {"createSpreadsheet()", "openWorkbook(/tmp/x/pd4.pd4)", ...}
//                   // a picture as "insertPicture(QrUpper, 34.5x34.5 mm)"
//   office.applications().last().quit;
//
// A call that fails changes nothing. Reading a sheet cell gives its content without a
// leading apostrophe, as a spreadsheet shows a text entry. The application objects it
// creates refer to it and must not outlive it.
namespace kvitor::fake {

class RecordingOffice final : public OfficeEngine {
public:
    enum class Kind { WordProcessor, Spreadsheet };

    // What became of one application that a create call gave.
    struct Application {
        Kind kind = Kind::WordProcessor;
        bool visible = false;
        bool everShown = false;           // Visible was set to true at some point
        bool fileOpen = false;            // a template is open and not closed
        bool printed = false;             // PrintOut succeeded at least once
        bool quit = false;                // Quit succeeded
        bool released = false;            // release succeeded
        bool destroyedUnreleased = false; // the object was deleted without a successful release
        QString activeSheet;
        // Word: (table, row, column) -> text. Spreadsheet: "sheet!address" (lower case) -> text
        // as stored, apostrophe included.
        std::map<std::tuple<int, int, int>, QString> wordCells;
        QMap<QString, QString> sheetEntries;
        // The pictures placed, in order, each with its bookmark (word) or the cell its
        // defined name designates, "sheet!address" in lower case (spreadsheet).
        QList<MarkedPicture> pictures;
        // Calls made on the object after its successful release.
        int callsAfterRelease = 0;

        // Still running: created and not quit.
        bool running() const { return !quit; }
        // What a sheet cell shows: its entry without a leading apostrophe.
        QString sheetCell(const QString& sheet, const QString& address) const;
        QString sheetEntry(const QString& sheet, const QString& address) const;
        QString wordCell(int table, int row, int column) const;
    };

    RecordingOffice();
    ~RecordingOffice() override;

    Result<std::unique_ptr<WordProcessor>> createWordProcessor() override;
    Result<std::unique_ptr<Spreadsheet>> createSpreadsheet() override;

    // The message a failing call gives unless a test names one.
    static QString defaultFailure();

    // Makes the call with this number fail, counting every call from 0 in log order.
    void failAt(int callIndex, const QString& message = defaultFailure());
    // Makes the `occurrence`-th call (from 1) of this name fail ("createSpreadsheet",
    // "setRange", "quit" ...).
    void failAt(const QString& callName, int occurrence = 1,
                const QString& message = defaultFailure());

    // Every call made, in order, as "name(argument, argument)"; a failed call is
    // logged too, with " -> failed" after it.
    const QStringList& log() const { return m_log; }
    int callCount() const { return int(m_log.size()); }

    // The applications created, in order.
    const QList<Application>& applications() const { return m_apps; }
    // How many applications are still running (created and never quit successfully).
    int runningApplications() const;

    // The worksheets every workbook holds (by default "lic" and "obor"); activating
    // another name fails.
    void setWorksheets(const QStringList& names) { m_worksheets = names; }
    // A cell's content in the template, copied into every workbook when it is opened.
    void setTemplateSheetCell(const QString& sheet, const QString& address, const QString& text);
    // The number of cells of each row of the word template's first table, row 1 first;
    // without it every cell exists. A write outside fails with noSuchCellMessage().
    void setWordTableShape(const QList<int>& cellsPerRow) { m_wordShape = cellsPerRow; }
    // What readWordTemplateRows() gives: by default nothing, as an engine that cannot
    // read the template before it starts. Reading it is no office call and is not logged.
    void setWordTemplateRows(const TemplateRows& rows) { m_templateRows = rows; }
    std::optional<TemplateRows> readWordTemplateRows(const QString& path,
                                                     const QList<int>& rows) override;
    // The bookmarks of the word template; by default it has none, and inserting a
    // picture gives NoSuchMark.
    void setWordBookmarks(const QStringList& names) { m_bookmarks = names; }
    // A defined name of the workbook and the cell it designates ("lic", "a8"); by
    // default there are none.
    void setDefinedName(const QString& name, const QString& sheet, const QString& address);

private:
    class FakeWord;
    class FakeSheet;

    // Logs the call of application `app` (-1 for a create) and says whether it fails.
    std::optional<QString> record(int app, const QString& name, const QStringList& arguments);

    QStringList m_log;
    QMap<QString, int> m_nameCounts;
    QMap<int, QString> m_failAtIndex;
    std::map<std::pair<QString, int>, QString> m_failAtName;
    QList<Application> m_apps;
    QStringList m_worksheets;
    QMap<QString, QString> m_templateSheet;
    std::optional<QList<int>> m_wordShape;
    QStringList m_bookmarks;
    std::optional<TemplateRows> m_templateRows;
    QMap<QString, QString> m_definedNames; // name -> "sheet!address"
};

} // namespace kvitor::fake
