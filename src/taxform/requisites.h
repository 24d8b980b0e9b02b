#pragma once

#include "common/programdir.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace kvitor {

// A grid of text cells built from one directory file: row r holds the fields of line
// r, cut to the table's columns, and one empty row follows the last record.
class RequisiteTable {
public:
    explicit RequisiteTable(int columns);

    int columnCount() const { return m_columns; }
    int rowCount() const { return int(m_rows.size()); }

    // The cell's text; an empty text for any cell of the empty last row, for a field
    // the line did not have, and for a row or column outside the table.
    QString cell(int row, int column) const;

    // How many fields line `row` of the file had (0 for the empty last row).
    int fieldCount(int row) const;

    // Appends a row from a split line, keeping the empty last row last.
    void appendLine(const QStringList& fields);

    // Forgets every row and leaves the one empty row.
    void clear();

private:
    int m_columns;
    QList<QStringList> m_rows; // each exactly m_columns cells
    QList<int> m_fieldCounts;
};

// The drop-down item of row `row`, as the tax form lists it: key, ") " and name.
QString listItem(const RequisiteTable& table, int row);

// What went wrong while the tables were built: the print operations report it.
struct RequisiteProblem {
    enum class Kind {
        MissingFile,  // the directory file does not exist
        ReadFailed,   // it exists but could not be read
        TooManyLines, // more lines than a directory may hold
        ForeignForm   // lone CR or LF line ends, or UTF-8 (see FileForm)
    };
    Kind kind;
    QString fileName;
    QString message; // in Russian, ready to show
};

// The requisite tables of a tax form window, rebuilt by its print operations.
struct RequisiteTables {
    RequisiteTable banks{4};        // bank.pd4: key, bankName, bik, corrAccount
    RequisiteTable recipients{5};   // polplat.pd4: key, recipientName, okato, inn, account
    RequisiteTable paymentTypes{3}; // vidplat.pd4: key, paymentName, kbk

    // Problems of the last build, in build order (banks, recipients, kinds).
    QList<RequisiteProblem> problems;

    // The problem of the named file, if its build had one.
    std::optional<RequisiteProblem> problemOf(QStringView fileName) const;
};

// Builds the three tables from the directory files in the program directory, in the
// order banks, recipients, kinds, replacing what the tables held. A file that is
// missing or unreadable, or in a foreign form (its lines could run together), gives a
// table of one empty row and a problem.
void loadRequisiteTables(const ProgramDir& dir, RequisiteTables& tables);

} // namespace kvitor
