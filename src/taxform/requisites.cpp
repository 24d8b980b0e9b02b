/*
 * Turns three directory files into tables of text cells and records why a file gave none.
 * loadRequisiteTables() empties the problem list and then calls build() per file, which clears the
 * table, checks the file and appends its split lines. A rejected file leaves its table with the
 * single empty row and adds one problem, which problemOf() finds by file name.
 */
#include "taxform/requisites.h"

#include "records/directoryrecords.h"
#include "records/recordfile.h"
#include "records/recordline.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

RequisiteTable::RequisiteTable(int columns)
    : m_columns(columns) {
    clear();
}

QString RequisiteTable::cell(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return {};
    return m_rows[row][column];
}

int RequisiteTable::fieldCount(int row) const {
    if (row < 0 || row >= rowCount())
        return 0;
    return m_fieldCounts[row];
}

void RequisiteTable::appendLine(const QStringList& fields) {
    // last() needs a row to exist, which the constructor and clear() see to. With 3 columns, a
    // line of 5 fields fills 3 cells and counts 5; a line of 2 leaves the third cell empty and
    // counts 2.
    QStringList& row = m_rows.last();
    for (int c = 0; c < m_columns && c < fields.size(); ++c)
        row[c] = fields[c];
    m_fieldCounts.last() = int(fields.size());
    m_rows.append(QStringList(m_columns, QString()));
    m_fieldCounts.append(0);
}

void RequisiteTable::clear() {
    m_rows = {QStringList(m_columns, QString())};
    m_fieldCounts = {0};
}

QString listItem(const RequisiteTable& table, int row) {
    return table.cell(row, 0) + u") "_s + table.cell(row, 1);
}

std::optional<RequisiteProblem> RequisiteTables::problemOf(QStringView fileName) const {
    for (const RequisiteProblem& problem : problems) {
        if (problem.fileName == fileName)
            return problem;
    }
    return std::nullopt;
}

namespace {

void build(const ProgramDir& dir, QStringView fileName, RequisiteTable& table,
           QList<RequisiteProblem>& problems) {
    // Cleared before any check, so that each early return below leaves no rows of an earlier
    // build.
    table.clear();
    const Result<FileLines> read = readAll(dir.filePath(fileName));
    if (!read) {
        problems.append({RequisiteProblem::Kind::ReadFailed, fileName.toString(), read.error()});
        return;
    }
    if (!read->exists) {
        problems.append({RequisiteProblem::Kind::MissingFile, fileName.toString(),
                         u"Файл «%1» не найден в папке программы."_s.arg(fileName)});
        return;
    }
    if (!read->form.writable()) {
        problems.append({RequisiteProblem::Kind::ForeignForm, fileName.toString(),
                         foreignFormText(read->form, fileName)});
        return;
    }
    const QStringList& lines = read->lines;
    // Exactly maxKey lines still pass; one more rejects the whole file rather than cutting it.
    if (lines.size() > maxKey) {
        problems.append({RequisiteProblem::Kind::TooManyLines, fileName.toString(),
                         u"Файл «%1» содержит больше %2 строк."_s.arg(fileName).arg(maxKey)});
        return;
    }
    for (const QString& line : lines)
        table.appendLine(splitFields(line));
}

} // namespace

void loadRequisiteTables(const ProgramDir& dir, RequisiteTables& tables) {
    // Emptied once here because build() only appends; clearing there would lose the problems of
    // the files before.
    tables.problems.clear();
    build(dir, BankRecord::fileName, tables.banks, tables.problems);
    build(dir, RecipientRecord::fileName, tables.recipients, tables.problems);
    build(dir, PaymentTypeRecord::fileName, tables.paymentTypes, tables.problems);
}

} // namespace kvitor
