#pragma once

#include "shared/list_rows.h"
#include "shared/ui/data_table_model.h"

#include <QIcon>
#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tarsin {

struct RowAction
{
    QIcon icon;
    QString label; // menu entry and tooltip
    std::function<void()> onSelected;
    bool destructive = false;
};

template <class Row> struct TableColumnSpec
{
    QString label;
    std::function<QString(const Row &)> cell;
    std::function<SortKey(const Row &)> sortKey; // empty: not sortable
    std::optional<int> width;
    int flex = 1;
    int compactWidth = 140;
    bool numeric = false;
    std::function<std::optional<QColor>(const Row &)> colour;
    std::function<CellTone(const Row &)> tone; // a status pill instead of plain text
    int weight = 400;
    bool figures = false; // amounts and numbers in the figure style
    // A 28 × 28 photo before the text: the image file, or an empty path for the placeholder.
    std::function<QString(const Row &)> thumbnail;
    // Left out, lowest first, where even narrowed names leave too little room; 0: always shown.
    int dropOrder = 0;
};

template <class Row> struct DataTableConfig
{
    QList<TableColumnSpec<Row>> columns;
    std::function<void(const Row &)> onRowOpen;
    std::function<QList<RowAction>(const Row &)> rowActions;
    // The actions column, which holds the row's ⋮ menu button.
    int actionsWidth = 48;
    // The most actions any row can have; without it every row is asked, which long lists
    // cannot afford.
    std::optional<int> maxActions;
    std::optional<int> initialSortColumn;
    bool initialSortAscending = true;
};

class DataTableGrid;
class DataTableDelegate;

// The sortable table of every list screen. A click on a sortable header sorts by it
// ascending, a second click flips it; Tab and Shift+Tab move from row to row, Enter or Space
// opens the focused row, the menu key opens its actions. Rows show their actions behind a
// "more" (⋮) button, so no destructive action is ever one click under the pointer.
//
// Columns with a width fit their header and their widest value (they widen when a longer
// value shows), so amounts and status pills are never cut; the flexible columns, which name
// the row, hold at least 16 characters and share the spare width.
//
// The table shows the screen's rows where they lie: the loaded rows (shared, never copied),
// the indices of those the screen selected, and a sort proxy ordering those indices.
class DataTableView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataTableView)

public:
    explicit DataTableView(QWidget *parent = nullptr);
    ~DataTableView() override;

    // Once, before the first rows. The sort state starts from the initial values and then
    // lives as long as the control.
    template <class Row> void configure(DataTableConfig<Row> config)
    {
        auto binding = std::make_shared<Binding<Row>>();
        binding->config = std::move(config);
        m_binding = binding;
        m_rowType = &typeid(Row);
        m_open = [binding](int i) {
            if (binding->config.onRowOpen)
                binding->config.onRowOpen(binding->row(i));
        };
        m_actions = [binding](int i) {
            const auto &actions = binding->config.rowActions;
            return actions ? actions(binding->row(i)) : QList<RowAction>();
        };
        QList<TableColumn> columns;
        for (const TableColumnSpec<Row> &spec : binding->config.columns) {
            TableColumn c;
            c.label = spec.label;
            c.width = spec.width;
            c.flex = spec.flex;
            c.compactWidth = spec.compactWidth;
            c.numeric = spec.numeric;
            c.weight = spec.weight;
            c.figures = spec.figures;
            c.dropOrder = spec.dropOrder;
            if (spec.cell)
                c.text = [binding, f = spec.cell](int i) { return f(binding->row(i)); };
            if (spec.sortKey)
                c.sortKey = [binding, f = spec.sortKey](int i) { return f(binding->row(i)); };
            if (spec.colour)
                c.colour = [binding, f = spec.colour](int i) { return f(binding->row(i)); };
            if (spec.tone)
                c.tone = [binding, f = spec.tone](int i) { return f(binding->row(i)); };
            if (spec.thumbnail)
                c.thumbnail = [binding, f = spec.thumbnail](int i) { return f(binding->row(i)); };
            columns.append(std::move(c));
        }
        m_actionsWidth = binding->config.actionsWidth;
        m_maxActions = binding->config.maxActions;
        applyColumns(std::move(columns), binding->config.initialSortColumn,
                     binding->config.initialSortAscending);
    }

    template <class Row> void setRows(std::vector<Row> rows)
    {
        std::vector<int> all(rows.size());
        std::iota(all.begin(), all.end(), 0);
        setRows(ListRows<Row>(std::make_shared<const std::vector<Row>>(std::move(rows))),
                std::move(all));
    }

    // The loaded rows and, in the screen's order, the indices of those to show.
    template <class Row> void setRows(ListRows<Row> rows, std::vector<int> shown)
    {
        if (!m_rowType || *m_rowType != typeid(Row))
            return; // configure() with this row type first
        auto *binding = static_cast<Binding<Row> *>(m_binding.get());
        binding->rows = std::move(rows);
        binding->shown = std::move(shown);
        applyRowCount(int(binding->shown.size()));
    }
    template <class Row> void setRows(const ListSelection<Row> &selection)
    {
        setRows(selection.rows(), selection.shown());
    }

    // How the table would order rows shown now: the sort it has (column and direction) and a
    // function of the rows and the indices shown that works the order out on any thread, as
    // it reads only the sorted column's key of each row.
    template <class Row> struct Ordering
    {
        std::optional<int> column;
        bool ascending = true;
        std::function<std::vector<int>(const std::vector<Row> &, const std::vector<int> &)> order;
    };
    // An order worked out away from the table, with the view row of each source row.
    struct MadeOrder
    {
        std::vector<int> order;
        std::vector<int> position;
    };
    template <class Row>
    static MadeOrder makeOrder(const Ordering<Row> &ordering, const std::vector<Row> &rows,
                               const std::vector<int> &shown)
    {
        MadeOrder made{ordering.order(rows, shown), {}};
        made.position.resize(made.order.size());
        for (std::size_t i = 0; i < made.order.size(); ++i)
            made.position[std::size_t(made.order[i])] = int(i);
        return made;
    }
    template <class Row> Ordering<Row> ordering() const
    {
        Ordering<Row> ordering{m_proxy->effectiveSortColumn(), m_proxy->isAscending(), {}};
        if (!m_rowType || *m_rowType != typeid(Row))
            return ordering;
        const auto *binding = static_cast<const Binding<Row> *>(m_binding.get());
        std::function<SortKey(const Row &)> key;
        if (ordering.column)
            key = binding->config.columns[*ordering.column].sortKey;
        ordering.order = [key, ascending = ordering.ascending](const std::vector<Row> &rows,
                                                               const std::vector<int> &shown) {
            if (!key) {
                std::vector<int> order(shown.size());
                std::iota(order.begin(), order.end(), 0);
                return order;
            }
            return sortedOrder([&](int i) { return key(rows[std::size_t(shown[std::size_t(i)])]); },
                               int(shown.size()), ascending);
        };
        return ordering;
    }
    // Rows with the order that ordering() worked out for them; when the sort changed since,
    // the table sorts them itself.
    template <class Row>
    void setRows(ListRows<Row> rows, std::vector<int> shown, const Ordering<Row> &made,
                 MadeOrder order)
    {
        if (made.column == m_proxy->effectiveSortColumn() &&
            made.ascending == m_proxy->isAscending())
            m_proxy->setNextOrder(std::move(order.order), std::move(order.position));
        setRows(std::move(rows), std::move(shown));
    }

    // Keeps a line outside the table (an opening or closing balance) in step with the columns:
    // cell i gets column i's width and the line scrolls sideways with the table. The row's
    // layout is a QHBoxLayout with no spacing holding the cells and then a stretch.
    void alignRow(QWidget *row, QList<QWidget *> cells);
    // After the texts of aligned lines changed: their columns widen to a wider total.
    void realignRows();

    // Shown under the header while there are no rows; owned by the table.
    void setEmptyWidget(QWidget *empty);

    // What the grid shows: the sort proxy over the table model.
    DataTableSortProxy *model() const { return m_proxy; }
    QTableView *tableView() const;
    // Every row the table holds; the grid may not show all of them yet (see replaceRows).
    int rowCount() const { return m_model->rowCount(); }
    // The text of a cell as shown (view order).
    QString cellText(int viewRow, int column) const;

    std::optional<int> sortColumn() const { return m_proxy->sortColumn(); }
    bool isAscending() const { return m_proxy->isAscending(); }
    void clickHeader(int column);

    // The screen's actions of the row shown at viewRow, and where their menu button is drawn.
    QList<RowAction> actionsOf(int viewRow) const;
    QRect moreButtonRect(int viewRow) const; // viewport coordinates
    int actionsColumnWidth() const;
    bool isCompact() const;
    // Whether the cell's whole content shows in its column (view order).
    bool cellFits(int viewRow, int column) const;
    // A column without a width of its own: it names the row and takes the spare width.
    bool isFlexible(int column) const;
    static constexpr int kNamedCharacters = 16;
    // What a naming column narrows to, eliding its text (whole in the tooltip), before the
    // table leaves a column out or scrolls sideways.
    static constexpr int kNarrowedCharacters = 8;
    // Whether the column is left out at the table's present width.
    bool isDropped(int column) const;

signals:
    void rowOpened(int sourceRow);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class DataTableGrid;
    friend class DataTableDelegate;

    struct BindingBase
    {
        virtual ~BindingBase() = default;
    };
    template <class Row> struct Binding final : BindingBase
    {
        DataTableConfig<Row> config;
        ListRows<Row> rows;
        std::vector<int> shown;

        const Row &row(int i) const { return (*rows)[std::size_t(shown[std::size_t(i)])]; }
    };

    void applyColumns(QList<TableColumn> columns, std::optional<int> sortColumn, bool ascending);
    void applyRowCount(int rows);
    void layoutColumns();
    int minimumColumnWidth(int column, int namedCharacters = kNamedCharacters) const;
    // Widens the sized columns to the values of view rows [from, to); whether any widened.
    bool measureRows(int from, int to);
    void growColumn(int column, int width);
    void openRow(int viewRow);
    void showActionsMenu(int viewRow, const QPoint &globalPos);
    void updateEmpty();
    // Gives the grid the rest of its rows a step at a time, each in an event of its own.
    void showRemainingRows();

    DataTableModel *m_model;
    DataTableSortProxy *m_proxy;
    DataTableGrid *m_grid;
    DataTableDelegate *m_delegate = nullptr;
    QWidget *m_empty = nullptr;
    std::shared_ptr<BindingBase> m_binding;
    const std::type_info *m_rowType = nullptr;
    std::function<void(int)> m_open;
    std::function<QList<RowAction>(int)> m_actions;
    int m_actionsWidth = 48;
    std::optional<int> m_maxActions;
    int m_mostActions = 0;
    // The widest value measured so far per column (never shrinks while configured).
    std::vector<int> m_needed;
    bool m_relayoutQueued = false;
    bool m_stepQueued = false;
    bool m_sampleQueued = false;
    std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> m_alignedRows;
    // A screenful of rows is measured before the rows paint; a table that fills measures its
    // first kMeasuredRows in the event after. Rows measured neither way widen their column
    // when painted.
    static constexpr int kMeasuredRows = 200;
    static constexpr int kSampledRows = 40;
};

} // namespace tarsin
