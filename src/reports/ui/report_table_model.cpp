/*
 * Presents a shared, read-only report table to a Qt table view. Cells are formatted when the view
 * asks for them, so no second set of strings is kept beside the table. The optional totals are
 * shown as one more row after the last data row, which is why row counts, row lookups and fonts
 * treat that index apart. A new table replaces the old one within a model reset.
 */
#include "reports/ui/report_table_model.h"

#include "shared/ui/ui_helpers.h"

#include <QFont>

namespace tarsin {

namespace {

// One empty table stands in for "no table", so the other methods can read m_table without a null
// check.
const std::shared_ptr<const ReportTable> &noTable()
{
    static const std::shared_ptr<const ReportTable> none = std::make_shared<const ReportTable>();
    return none;
}

} // namespace

ReportTableModel::ReportTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(noTable())
{
}

void ReportTableModel::setTable(std::shared_ptr<const ReportTable> table)
{
    // The pointer is swapped between the two reset calls, so the view drops its old indexes before
    // the row and column counts change.
    beginResetModel();
    m_table = table ? std::move(table) : noTable();
    endResetModel();
}

const ReportRow *ReportTableModel::rowAt(int row) const
{
    // The negative check comes before the cast, which would turn -1 into a huge number. With three
    // rows, indexes 0 to 2 give a row and 3, the totals row, gives null.
    if (row < 0 || std::size_t(row) >= m_table->rows.size())
        return nullptr;
    return &m_table->rows[std::size_t(row)];
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table has no children, so a valid parent has no rows.
    if (parent.isValid())
        return 0;
    return int(m_table->rows.size()) + (m_table->totals ? 1 : 0);
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table->columns.size());
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // With three data rows, row 3 is the totals row. It exists only when totals are set, because
    // rowCount adds it only then, so reading the totals below relies on an index this model has
    // counted.
    const bool isTotals = std::size_t(index.row()) >= m_table->rows.size();
    const ReportColumn &column = m_table->columns[std::size_t(index.column())];
    if (role == Qt::DisplayRole) {
        const ReportRow &row =
            isTotals ? *m_table->totals : m_table->rows[std::size_t(index.row())];
        // Stands in where a row has fewer cells than the table has columns. It is a named object
        // because the reference below may be bound to it.
        const ReportCell empty;
        const ReportCell &value = std::size_t(index.column()) < row.cells.size()
                                      ? row.cells[std::size_t(index.column())]
                                      : empty;
        // A builder may leave the first totals cell empty, as the day book does; one that fills it
        // keeps its own text.
        if (isTotals && index.column() == 0 && std::holds_alternative<std::monostate>(value))
            return QStringLiteral("Total");
        return formatReportCell(column.type, value);
    }
    if (role == Qt::ToolTipRole && column.type == ReportColumnType::text)
        return plainToolTip(data(index, Qt::DisplayRole).toString()); // whole where elided
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (column.isNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    if (role == Qt::FontRole && isTotals) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return {};
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get nothing, and a section outside the columns is turned away before it is
    // used as an index.
    if (orientation != Qt::Horizontal || section < 0 ||
        std::size_t(section) >= m_table->columns.size())
        return {};
    const ReportColumn &column = m_table->columns[std::size_t(section)];
    if (role == Qt::DisplayRole)
        return column.label;
    // The same rule as for the cells, so a heading sits over its figures.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (column.isNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

} // namespace tarsin
