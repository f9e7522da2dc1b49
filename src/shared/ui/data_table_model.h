#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tarsin {

// A value that a column sorts by, in its natural order: numbers (amounts, dates as UTC
// milliseconds, quantities) or texts.
using SortKey = std::variant<qint64, QString>;

// One column over rows addressed by their index in the screen's list.
struct TableColumn
{
    QString label;
    std::function<QString(int row)> text;
    std::function<SortKey(int row)> sortKey; // empty: not sortable
    std::function<std::optional<QColor>(int row)> colour;
    std::optional<int> width;
    int flex = 1;
    int compactWidth = 140;
    bool numeric = false;
};

// The one table model of the list screens: columns from a list of header, formatter and sort
// key, rows in the screen's order until a column is sorted. Descending is exactly the
// ascending order reversed, equal keys included. The last column holds the row actions.
class DataTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataTableModel)

public:
    explicit DataTableModel(QObject *parent = nullptr);

    void setColumns(QList<TableColumn> columns);
    void setRowCount(int rows);
    void setSort(std::optional<int> column, bool ascending);

    std::optional<int> sortColumn() const { return m_sortColumn; }
    bool isAscending() const { return m_ascending; }
    // The sorted column, when it can be sorted at all.
    std::optional<int> effectiveSortColumn() const;

    const QList<TableColumn> &columns() const { return m_columns; }
    int actionsColumn() const { return int(m_columns.size()); }
    // The screen's index of the row shown at `viewRow`.
    int sourceRow(int viewRow) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void reorder();

    QList<TableColumn> m_columns;
    int m_rows = 0;
    std::vector<int> m_order;
    std::optional<int> m_sortColumn;
    bool m_ascending = true;
};

} // namespace tarsin
