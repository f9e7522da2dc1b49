/*
 * Flattens a ReportTable into CSV text, passing body rows and the totals row through the same cell
 * formatter so that both follow the column order, and names export files after their report and
 * period.
 */
#include "reports/report_export.h"
#include "shared/csv.h"
#include "shared/file_save.h"

namespace tarsin {

namespace {

QStringList exportCells(const ReportTable &table, const ReportRow &row, bool isTotals)
{
    QStringList cells;
    cells.reserve(qsizetype(table.columns.size()));
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        // A row may carry fewer cells than the table has columns; the missing ones read as absent,
        // so each line still has one field per column.
        const ReportCell empty;
        const ReportCell &value = i < row.cells.size() ? row.cells[i] : empty;
        if (i == 0 && isTotals && std::holds_alternative<std::monostate>(value))
            cells << QStringLiteral("Total");
        else
            cells << formatReportCellForExport(table.columns[i].type, value);
    }
    return cells;
}

} // namespace

QString exportFileName(const QString &reportId, const DateRange &range, const QString &extension)
{
    // The range's end is exclusive, so one millisecond is taken off to land on the last day
    // itself.
    return QStringLiteral("tarsin-") + reportId + QLatin1Char('-') +
           fileDateStamp(range.fromMillis) + QStringLiteral("_to_") +
           fileDateStamp(range.toMillis - 1) + extension;
}

QString reportTableToCsv(const ReportTable &table)
{
    QList<QStringList> rows;
    rows.reserve(qsizetype(table.rows.size()) + 2);
    QStringList header;
    for (const ReportColumn &column : table.columns)
        header << column.label;
    rows << header;
    for (const ReportRow &row : table.rows)
        rows << exportCells(table, row, false);
    if (table.totals)
        rows << exportCells(table, *table.totals, true);
    return toCsv(rows);
}

} // namespace tarsin
