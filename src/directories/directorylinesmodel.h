#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace kvitor {

// The lines of a directory file as a read-only list: one row per line, in file order,
// each shown exactly as stored. A plain list of texts underneath, so that a directory of
// tens of thousands of lines fills a view at once.
class DirectoryLinesModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit DirectoryLinesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QStringList& lines() const { return m_lines; }

    // Replaces every line (a model reset).
    void setLines(QStringList lines);
    // Replaces the text of an existing row.
    void setLine(int row, const QString& text);
    // Removes an existing row; the rows after it move up.
    void removeLine(int row);

private:
    QStringList m_lines;
};

} // namespace kvitor
