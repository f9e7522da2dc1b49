/*
 * Holds a table as columns of callbacks over row numbers, and puts a sorting proxy between it and
 * the view. Cell values are asked from the callbacks when the view needs them, always with the
 * source row. The proxy keeps two inverse permutations, m_order and m_position, covering all
 * source rows, while m_shown limits how many leading ones the view knows of. Row changes go
 * through the proxy's replaceRows, which updates the model first, then takes a prepared order or
 * sorts, then tells the view.
 */
#include "shared/ui/data_table_model.h"

#include "shared/ui/ui_helpers.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <numeric>
#include <utility>

namespace tarsin {

namespace {

QVariant alignmentOf(const TableColumn &column)
{
    return QVariant::fromValue(Qt::AlignVCenter |
                               (column.numeric ? Qt::AlignRight : Qt::AlignLeft));
}

// Ascending by key, equal keys in source order (the index breaks ties, so a plain sort is
// stable). Numbers, the common case, are sorted as numbers without the variant.
std::vector<int> ascendingOrder(const std::function<SortKey(int)> &key, int rows)
{
    std::vector<int> order(static_cast<std::size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    std::vector<SortKey> keys;
    keys.reserve(order.size());
    bool numbers = true;
    for (int i = 0; i < rows; ++i) {
        keys.push_back(key(i));
        // One text key is enough to send the whole column to the variant sort below.
        numbers = numbers && std::holds_alternative<qint64>(keys.back());
    }
    if (numbers) {
        std::vector<qint64> values(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            values[i] = std::get<qint64>(keys[i]);
        // Lists arrive already ordered by their first sort key (newest date first): then the
        // order follows in one pass, runs of equal keys kept in source order.
        if (std::is_sorted(values.begin(), values.end()))
            return order;
        // Sorted when read backwards means descending. Runs of equal keys are taken from the back,
        // each written forwards: keys 5, 5, 3 give the order 2, 0, 1.
        if (std::is_sorted(values.rbegin(), values.rend())) {
            std::size_t out = 0;
            for (std::size_t end = values.size(); end > 0;) {
                std::size_t start = end - 1;
                while (start > 0 && values[start - 1] == values[end - 1])
                    --start;
                for (std::size_t i = start; i < end; ++i)
                    order[out++] = int(i);
                end = start;
            }
            return order;
        }
        std::sort(order.begin(), order.end(), [&values](int a, int b) {
            const qint64 x = values[std::size_t(a)];
            const qint64 y = values[std::size_t(b)];
            return x < y || (x == y && a < b);
        });
        return order;
    }
    std::sort(order.begin(), order.end(), [&keys](int a, int b) {
        const SortKey &x = keys[std::size_t(a)];
        const SortKey &y = keys[std::size_t(b)];
        // A variant compares by its held type first, so in a mixed column the numbers come before
        // the texts.
        if (x < y)
            return true;
        if (y < x)
            return false;
        return a < b;
    });
    return order;
}

} // namespace

std::vector<int> sortedOrder(const std::function<SortKey(int row)> &key, int rows, bool ascending)
{
    std::vector<int> order = ascendingOrder(key, rows);
    // Ties turn round too: keys 1, 1, 2 give 0, 1, 2 ascending and 2, 1, 0 descending.
    if (!ascending)
        std::reverse(order.begin(), order.end());
    return order;
}

SortKey datedSortKey(qint64 dateMillis, qint64 id)
{
    constexpr qint64 kDayMillis = 86400000;
    constexpr int kIdBits = 40;
    // Division truncates towards zero, so a negative remainder takes one more day off: -1 ms
    // belongs to day -1, not to day 0 with the first day after the epoch.
    const qint64 day = dateMillis / kDayMillis - (dateMillis % kDayMillis < 0 ? 1 : 0);
    // The day sits above the low 40 bits of the id, so days compare first and ids only within a
    // day: day 1 with id 7 becomes 2^40 + 7. Ids keep their order only from 0 up to 2^40 - 1.
    return SortKey((day << kIdBits) | (id & ((qint64(1) << kIdBits) - 1)));
}

DataTableModel::DataTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void DataTableModel::setColumns(QList<TableColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void DataTableModel::setRowCount(int rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// With 3 rows replaced by 5, rows 3 and 4 are inserted and rows 0 to 2 report changed data. The
// proxy does not listen for inserted or removed rows, so a table behind one is changed through the
// proxy's replaceRows.
void DataTableModel::replaceRows(int rows)
{
    const int before = m_rows;
    if (rows > before) {
        beginInsertRows({}, before, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < before) {
        beginRemoveRows({}, rows, before - 1);
        m_rows = rows;
        endRemoveRows();
    }
    if (const int kept = std::min(before, rows); kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
}

int DataTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataTableModel::columnCount(const QModelIndex &parent) const
{
    // The extra column is the one for actions, which has no TableColumn; it also keeps the count
    // above zero when no columns are set.
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QVariant DataTableModel::data(const QModelIndex &index, int role) const
{
    // The actions column's index equals m_columns.size(), so it ends here with no data for any
    // role.
    if (!index.isValid() || index.column() >= m_columns.size() || index.row() >= m_rows)
        return {};
    const TableColumn &column = m_columns[index.column()];
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return column.text ? column.text(row) : QString();
    case Qt::ToolTipRole:
        return column.text ? plainToolTip(column.text(row)) : QString();
    case Qt::TextAlignmentRole:
        return alignmentOf(column);
    case Qt::ForegroundRole:
        if (column.colour) {
            if (const std::optional<QColor> colour = column.colour(row))
                return *colour;
        }
        return {};
    case kToneRole:
        return int(column.tone ? column.tone(row) : CellTone::None);
    case kWeightRole:
        return column.weight;
    case kFiguresRole:
        return column.figures;
    case kThumbnailRole:
        // An invalid value means no photo box at all, whereas an empty path is valid and gets the
        // placeholder.
        return column.thumbnail ? QVariant(column.thumbnail(row)) : QVariant();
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
        return alignmentOf(column);
    return {};
}

DataTableSortProxy::DataTableSortProxy(DataTableModel *source, QObject *parent)
    : QAbstractProxyModel(parent)
    , m_table(source)
{
    QAbstractProxyModel::setSourceModel(source);
    // The proxy's reset encloses the source's: the order is rebuilt once the new count or columns
    // are in place and before the view asks for anything.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        takeOrder();
        // After a reset the view starts again with the first step at most, whatever it showed
        // before.
        m_shown = std::min(int(m_order.size()), kRowsPerStep);
        endResetModel();
    });
    connect(source, &QAbstractItemModel::headerDataChanged, this,
            &QAbstractItemModel::headerDataChanged);
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &) {
                // replaceRows reports these changes itself in view rows; reacting here as well
                // would sort once more and announce a layout change in the middle of the
                // replacement.
                if (m_isReplacing)
                    return;
                // Values may have moved under the sort key: show the new order.
                emit layoutAboutToBeChanged();
                reorder();
                emit layoutChanged();
            });
    reorder();
}

void DataTableSortProxy::replaceRows(int rows)
{
    const int before = rowCount();
    // setRowCount resets the model, and the reset handlers above take the order and set m_shown.
    if (before == 0 || rows == 0) {
        m_table->setRowCount(rows);
        return;
    }
    // With 200 rows shown and 120,000 new ones, the view grows to 50,200 now and the rest follows
    // through showMoreRows. Neither operand is zero here, so at least one row stays shown.
    const int shown = std::min(rows, before + kRowsPerStep);
    const QScopedValueRollback replacing(m_isReplacing, true);
    // The rows kept show the new rows first; then rows come or go at the end, the ones going
    // showing nothing meanwhile (the rows they showed have gone).
    m_table->replaceRows(rows);
    // The order must be in place before the signals below, because views may read cells as soon as
    // they receive them.
    takeOrder();
    emit dataChanged(index(0, 0), index(std::min(before, shown) - 1, columnCount() - 1));
    if (shown > before) {
        beginInsertRows({}, before, shown - 1);
        m_shown = shown;
        endInsertRows();
    } else if (shown < before) {
        beginRemoveRows({}, shown, before - 1);
        m_shown = shown;
        endRemoveRows();
    }
}

// The order already covers every row, so a step only raises m_shown and reads no keys. Of 120,000
// rows with 50,000 shown, the first call reaches 100,000 and returns true, the second shows all
// and returns false.
bool DataTableSortProxy::showMoreRows()
{
    const int all = int(m_order.size());
    if (m_shown < all) {
        const int shown = std::min(all, m_shown + kRowsPerStep);
        beginInsertRows({}, m_shown, shown - 1);
        m_shown = shown;
        endInsertRows();
    }
    return m_shown < all;
}

void DataTableSortProxy::takeOrder()
{
    // Exchanged out so that a prepared order serves one replacement at most, even when it turns
    // out not to fit.
    std::optional<std::vector<int>> next = std::exchange(m_nextOrder, std::nullopt);
    std::vector<int> position = std::exchange(m_nextPosition, {});
    // Only the size is compared. An order of the right length made for another sort would be taken
    // as it is, which is why setSort discards any that is waiting.
    if (!next || int(next->size()) != m_table->rowCount()) {
        reorder();
        return;
    }
    m_order = std::move(*next);
    if (position.size() == m_order.size()) {
        m_position = std::move(position);
        return;
    }
    // Inverts the order when no fitting position came with it: order 2, 0, 1 gives position 1, 2,
    // 0.
    m_position.resize(m_order.size());
    for (std::size_t i = 0; i < m_order.size(); ++i)
        m_position[std::size_t(m_order[i])] = int(i);
}

void DataTableSortProxy::setSort(std::optional<int> column, bool ascending)
{
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Persistent indexes, the view's current row among them, are remembered by source row, since
    // their view rows mean other rows after the sort.
    std::vector<int> sources;
    sources.reserve(std::size_t(before.size()));
    for (const QModelIndex &index : before)
        sources.push_back(sourceRow(index.row()));
    m_sortColumn = column;
    m_ascending = ascending;
    m_nextOrder.reset();
    m_nextPosition.clear();
    reorder();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int source = sources[std::size_t(i)];
        // index() is invalid for a row that the new order puts beyond m_shown, so such a
        // persistent index is dropped.
        after.append(source < 0 ? QModelIndex()
                                : index(m_position[std::size_t(source)], before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

std::optional<int> DataTableSortProxy::effectiveSortColumn() const
{
    const QList<TableColumn> &columns = m_table->columns();
    // setColumns leaves the stored sort column alone, so it may point past a shorter list or at a
    // column without a key; the rows then keep the source order.
    if (!m_sortColumn || *m_sortColumn < 0 || *m_sortColumn >= columns.size())
        return std::nullopt;
    if (!columns[*m_sortColumn].sortKey)
        return std::nullopt;
    return m_sortColumn;
}

// Rebuilds both permutations together, as each must stay the inverse of the other. m_shown is left
// to the callers.
void DataTableSortProxy::reorder()
{
    const int rows = m_table->rowCount();
    if (const std::optional<int> column = effectiveSortColumn()) {
        m_order = sortedOrder(m_table->columns()[*column].sortKey, rows, m_ascending);
    } else {
        m_order.resize(std::size_t(rows));
        std::iota(m_order.begin(), m_order.end(), 0);
    }
    m_position.resize(m_order.size());
    for (std::size_t i = 0; i < m_order.size(); ++i)
        m_position[std::size_t(m_order[i])] = int(i);
}

int DataTableSortProxy::sourceRow(int viewRow) const
{
    // While replaceRows shrinks a table, m_shown still counts the old rows and can exceed the
    // order, so both limits are needed.
    if (viewRow < 0 || viewRow >= m_shown || viewRow >= int(m_order.size()))
        return -1;
    return m_order[std::size_t(viewRow)];
}

QModelIndex DataTableSortProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid())
        return {};
    const int source = sourceRow(proxyIndex.row());
    return source < 0 ? QModelIndex() : m_table->index(source, proxyIndex.column());
}

QModelIndex DataTableSortProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    // Rows just added to the source have no position until the order is taken.
    if (!sourceIndex.isValid() || sourceIndex.row() >= int(m_position.size()))
        return {};
    // A row not shown yet has no index.
    return index(m_position[std::size_t(sourceIndex.row())], sourceIndex.column());
}

QModelIndex DataTableSortProxy::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    // The table is flat, so row and column identify a cell and the index carries no pointer.
    return createIndex(row, column);
}

QModelIndex DataTableSortProxy::parent(const QModelIndex &) const
{
    return {};
}

int DataTableSortProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int DataTableSortProxy::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table->columnCount();
}

// Columns are never reordered, and an empty table still shows its header.
QVariant DataTableSortProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_table->headerData(section, orientation, role);
}

} // namespace tarsin
