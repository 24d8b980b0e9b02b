/*
 * Serves the stored register lines to list views, fetching a line's text only when it is asked
 * for, and brackets each change of the lines with the model's begin and end calls so that attached
 * views stay in step.
 */
#include "taxform/registermodel.h"

namespace kvitor {

int RegisterModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_lines.count());
}

QModelIndex RegisterModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || row >= m_lines.count() || column != 0 || parent.isValid())
        return {};
    return createIndex(row, 0);
}

QVariant RegisterModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_lines.count() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_lines.text(index.row());
}

QString RegisterModel::item(int row) const {
    if (row < 0 || row >= m_lines.count())
        return {};
    return m_lines.text(row);
}

QStringList RegisterModel::stringList() const {
    return m_lines.texts();
}

void RegisterModel::setLines(StoredLines lines) {
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

void RegisterModel::appendLine(QByteArrayView line) {
    // The count before the append is the new row's number, so it is taken first.
    const int row = int(m_lines.count());
    beginInsertRows({}, row, row);
    m_lines.append(line);
    endInsertRows();
}

// The caller must give a row inside the list.
void RegisterModel::removeLine(int row) {
    beginRemoveRows({}, row, row);
    m_lines.removeAt(row);
    m_lines.endLastLine();
    endRemoveRows();
}

} // namespace kvitor
