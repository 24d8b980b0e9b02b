/*
 * Backs a Qt view with a plain list of strings, where row n is string n and the strings can be
 * selected but not edited. A change to the list is announced through the matching model signals,
 * so an attached view and its selection model follow it.
 */
#include "directories/directorylinesmodel.h"

namespace kvitor {

DirectoryLinesModel::DirectoryLinesModel(QObject* parent)
    : QAbstractListModel(parent) {}

int DirectoryLinesModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant DirectoryLinesModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_lines.at(index.row());
    return {};
}

Qt::ItemFlags DirectoryLinesModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void DirectoryLinesModel::setLines(QStringList lines) {
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

void DirectoryLinesModel::setLine(int row, const QString& text) {
    Q_ASSERT(row >= 0 && row < m_lines.size());
    m_lines[row] = text;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

void DirectoryLinesModel::removeLine(int row) {
    Q_ASSERT(row >= 0 && row < m_lines.size());
    // The invalid parent is the root, and both row numbers are inclusive: 3, 3 removes one row.
    beginRemoveRows({}, row, row);
    m_lines.removeAt(row);
    endRemoveRows();
}

} // namespace kvitor
