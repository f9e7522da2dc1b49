/*
 * Works out the sales totals and counts of the current IST day and month with one SQL statement.
 * salesWindowsAt() turns an instant into window bounds, and readSalesFigures() binds them to the
 * statement and maps its single row onto SalesFigures. The column table, the SQL aliases and the
 * bind order have to change together.
 */
#include "invoicing/sales_figures.h"

#include "database/connection.h"
#include "database/result_shape.h"
#include "shared/ist_date.h"

namespace tarsin {

namespace {

const ColumnInfo kFigureColumns[] = {
    resultShape::column<&SalesFigures::todayPaise>("today_paise"),
    resultShape::column<&SalesFigures::todayCount>("today_count"),
    resultShape::column<&SalesFigures::monthPaise>("month_paise"),
    resultShape::column<&SalesFigures::monthCount>("month_count"),
    resultShape::column<&SalesFigures::receivablesPaise>("receivables_paise"),
};
const TableInfo kFigureShape{"sales_figures", "SalesFigures", nullptr, kFigureColumns, {}};

} // namespace

// On 31 December this asks istMidnightMillis for day 32 and for month 13, so it relies on that
// function carrying over into the next month and year.
SalesWindows salesWindowsAt(std::int64_t nowMillis)
{
    const IstDateTime now = istDateTimeFromMillis(nowMillis);
    const int year = int(now.year);
    return {istMidnightMillis(year, now.month, now.day),
            istMidnightMillis(year, now.month, now.day + 1), istMidnightMillis(year, now.month, 1),
            istMidnightMillis(year, now.month + 1, 1)};
}

// Without matching rows SUM gives NULL, hence each COALESCE to 0. A sale of 10000 paise and a
// credit note of -2000 in the month give month_paise 8000 and month_count 1.
const QString &salesFiguresSql()
{
    // The month's sales from perf_invoices_sales_figures, today's among them.
    static const QString sql = QStringLiteral(
        "SELECT "
        "COALESCE(SUM(CASE WHEN invoice_date >= ? AND invoice_date < ? THEN total_paise END), 0) "
        "AS today_paise, "
        "COALESCE(SUM(invoice_type = 'sales' AND invoice_date >= ? AND invoice_date < ?), 0) "
        "AS today_count, "
        "COALESCE(SUM(total_paise), 0) AS month_paise, "
        "COALESCE(SUM(invoice_type = 'sales'), 0) AS month_count, "
        "0 AS receivables_paise "
        "FROM invoices WHERE invoice_type IN ('sales', 'sales_return') AND deleted_at IS NULL "
        "AND invoice_date >= ? AND invoice_date < ?");
    return sql;
}

SalesFigures readSalesFigures(Connection &connection, const SalesWindows &windows)
{
    const auto rows = resultShape::read<SalesFigures>(connection, salesFiguresSql(),
                                                      {windows.todayStart, windows.tomorrowStart,
                                                       windows.todayStart, windows.tomorrowStart,
                                                       windows.monthStart, windows.nextMonthStart},
                                                      kFigureShape);
    // An aggregate without GROUP BY yields one row even for an empty table, so the zeroed figures
    // are only a fallback.
    return rows.empty() ? SalesFigures{} : rows.front();
}

} // namespace tarsin
