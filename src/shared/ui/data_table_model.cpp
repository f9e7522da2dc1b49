#include "shared/ui/data_table_model.h"

#include "shared/ui/ui_helpers.h"

#include <algorithm>
#include <numeric>

namespace tarsin {

DataTableModel::DataTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void DataTableModel::setColumns(QList<TableColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    reorder();
    endResetModel();
}

void DataTableModel::setRowCount(int rows)
{
    beginResetModel();
    m_rows = rows;
    reorder();
    endResetModel();
}

void DataTableModel::setSort(std::optional<int> column, bool ascending)
{
    emit layoutAboutToBeChanged();
    m_sortColumn = column;
    m_ascending = ascending;
    reorder();
    emit layoutChanged();
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

std::optional<int> DataTableModel::effectiveSortColumn() const
{
    if (!m_sortColumn || *m_sortColumn < 0 || *m_sortColumn >= m_columns.size())
        return std::nullopt;
    if (!m_columns[*m_sortColumn].sortKey)
        return std::nullopt;
    return m_sortColumn;
}

void DataTableModel::reorder()
{
    m_order.resize(std::size_t(m_rows));
    std::iota(m_order.begin(), m_order.end(), 0);
    const std::optional<int> column = effectiveSortColumn();
    if (!column)
        return;
    const auto &key = m_columns[*column].sortKey;
    std::vector<SortKey> keys;
    keys.reserve(std::size_t(m_rows));
    for (int i = 0; i < m_rows; ++i)
        keys.push_back(key(i));
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&keys](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
    if (!m_ascending)
        std::reverse(m_order.begin(), m_order.end());
}

int DataTableModel::sourceRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= int(m_order.size()))
        return -1;
    return m_order[std::size_t(viewRow)];
}

int DataTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QVariant DataTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const TableColumn &column = m_columns[index.column()];
    const int row = sourceRow(index.row());
    if (row < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return column.text ? column.text(row) : QString();
    case Qt::ToolTipRole:
        return column.text ? plainToolTip(column.text(row)) : QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (column.numeric ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::ForegroundRole:
        if (column.colour) {
            if (const std::optional<QColor> colour = column.colour(row))
                return *colour;
        }
        return {};
    default:
        return {};
    }
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    const TableColumn &column = m_columns[section];
    if (role == Qt::DisplayRole)
        return column.label;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (column.numeric ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

} // namespace tarsin
