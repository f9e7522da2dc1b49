#pragma once

#include <QAbstractProxyModel>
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

// A cell drawn as a small rounded pill in one of the theme's status colour pairs.
enum class CellTone { None, Success, Warning, Info, Neutral, Error };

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
    std::function<CellTone(int row)> tone; // empty or None: plain text
    int weight = 400;                      // CSS weight of the text
    bool figures = false;                  // the figure style of amounts and numbers
    // A photo box before the text: the image file, or an empty path for the placeholder.
    std::function<QString(int row)> thumbnail;
    // Where a table cannot show every column whole even with its names narrowed, the columns
    // it may leave out, lowest first; 0: always shown.
    int dropOrder = 0;
};

// The order of `rows` rows by their keys, equal keys in source order; descending is exactly the
// ascending order reversed. It reads nothing but `key`, so it runs on any thread that may call
// that.
std::vector<int> sortedOrder(const std::function<SortKey(int row)> &key, int rows, bool ascending);

// The key of a dated document's Date column: its day, then its id, so that the day's documents
// keep the order they were made in and a list sorted newest first shows the day's last one on
// top (a day key alone ties them, and the descending order reverses the tie).
SortKey datedSortKey(qint64 dateMillis, qint64 id);

// The one table model of the list screens: columns from a list of header, formatter and sort
// key over rows in the screen's order. The last column holds the row actions. Sorting is the
// proxy's (DataTableSortProxy); the model never reorders or copies rows.
class DataTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataTableModel)

public:
    static constexpr int kToneRole = Qt::UserRole + 1;
    static constexpr int kWeightRole = Qt::UserRole + 2;
    static constexpr int kFiguresRole = Qt::UserRole + 3;
    static constexpr int kThumbnailRole = Qt::UserRole + 4;

    explicit DataTableModel(QObject *parent = nullptr);

    void setColumns(QList<TableColumn> columns);
    void setRowCount(int rows);
    // Other rows in place of the old ones without a reset: the count changes at the end
    // (rows inserted or removed there) and the rows kept say their data changed.
    void replaceRows(int rows);

    const QList<TableColumn> &columns() const { return m_columns; }
    int actionsColumn() const { return int(m_columns.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<TableColumn> m_columns;
    int m_rows = 0;
};

// Shows the model's rows in the order of one column's sort key through an index permutation:
// the keys are read once per sort, typed, and the rows stay where they are. Descending is
// exactly the ascending order reversed, equal keys included; unsorted, the screen's order.
class DataTableSortProxy final : public QAbstractProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataTableSortProxy)

public:
    explicit DataTableSortProxy(DataTableModel *source, QObject *parent = nullptr);

    void setSort(std::optional<int> column, bool ascending);
    // The order for the next rows, worked out elsewhere (sortedOrder) for the sort set now,
    // with the view row of each source row when that was worked out too; the rows take it when
    // it has as many rows, and are sorted here otherwise.
    void setNextOrder(std::vector<int> order, std::vector<int> position = {})
    {
        m_nextOrder = std::move(order);
        m_nextPosition = std::move(position);
    }
    // The rows a table shows, `rows` of them in place of the old. A table that showed rows
    // keeps the view where it is: rows are inserted or removed at the end and the rest report
    // changed data, so the view neither resets nor loses its current row. An empty table, or
    // one emptied, resets.
    //
    // The view is given at most kRowsPerStep rows more at a time, the order's leading ones:
    // its header keeps a record per row, and making a million of them at once holds up the UI
    // thread for tens of milliseconds. showMoreRows() adds the next step.
    void replaceRows(int rows);
    // Whether rows remain to be shown after this step.
    bool showMoreRows();
    bool showsEveryRow() const { return m_shown == int(m_order.size()); }
    static constexpr int kRowsPerStep = 50'000;
    std::optional<int> sortColumn() const { return m_sortColumn; }
    bool isAscending() const { return m_ascending; }
    // The sorted column, when it can be sorted at all.
    std::optional<int> effectiveSortColumn() const;

    DataTableModel *table() const { return m_table; }
    // The screen's index of the row shown at `viewRow`, -1 past the end.
    int sourceRow(int viewRow) const;

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void reorder();
    // The next order when it fits the rows, else the rows sorted here.
    void takeOrder();

    DataTableModel *m_table;
    std::optional<std::vector<int>> m_nextOrder;
    std::vector<int> m_nextPosition;
    bool m_isReplacing = false;  // the source's signals of a replacement are this proxy's to tell
    std::vector<int> m_order;    // view row -> source row, for every source row
    int m_shown = 0;             // the leading rows of the order the view has been given
    std::vector<int> m_position; // source row -> view row
    std::optional<int> m_sortColumn;
    bool m_ascending = true;
};

} // namespace tarsin
