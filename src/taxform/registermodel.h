#pragma once

#include "records/storedlines.h"

#include <QAbstractListModel>
#include <QStringList>

namespace kvitor {

// List1's items: one per register line, kept as the register file's bytes and decoded only
// for the rows a view shows, so that a register of a million documents costs little more
// memory than its file.
class RegisterModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // As the base class gives it, without its calls of rowCount() and columnCount(): a
    // view asks for every row's index when it lays the list out.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The item at row as shown; empty outside the list.
    QString item(int row) const;
    // Every item as shown, in order.
    QStringList stringList() const;

    const StoredLines& lines() const { return m_lines; }
    // Shows these lines instead.
    void setLines(StoredLines lines);
    // Adds a line at the end (its bytes, without CR LF), as an append to the file did.
    void appendLine(QByteArrayView line);
    // Removes the item at row, and ends the last line as a rewrite of the file ends it.
    void removeLine(int row);

private:
    StoredLines m_lines;
};

} // namespace kvitor
