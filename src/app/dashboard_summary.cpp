/*
 * Reads the dashboard's figures from the database and turns them into display tiles.
 * computeDashboardSummary gathers sales, receivables, low stock and recent bills over one
 * connection, and the provider runs it with the current time. dashboardKpis touches no database:
 * it formats that summary together with the separately supplied inputs for expenses, cash, bank
 * and batches.
 */
#include "app/dashboard_summary.h"

#include "database/connection.h"
#include "database/live_provider.h"
#include "database/migrations/kept_balances.h"
#include "items/low_stock.h"
#include "shared/clock.h"
#include "shared/money_format.h"

namespace tarsin {

// The query must yield an integer: std::get throws for a value of another type.
std::int64_t readDashboardReceivables(Connection &connection)
{
    // The balances kept with every write, one row per party: a start reads no bill.
    return std::get<std::int64_t>(connection.queryValue(keptReceivablesSql()));
}

DashboardSummary computeDashboardSummary(Connection &connection, std::int64_t nowMillis)
{
    DashboardSummary summary;
    // Assigns the whole sales struct, so the receivables must be set after it or they would be
    // overwritten.
    summary.sales = readSalesFigures(connection, salesWindowsAt(nowMillis));
    summary.sales.receivablesPaise = readDashboardReceivables(connection);
    LowStock low = readLowStock(connection, DashboardSummary::kListLength);
    summary.lowStockCount = low.count;
    summary.lowStockItems = std::move(low.lowest);
    summary.recentInvoices =
        readBillList(connection, BillSide::Sales, DashboardSummary::kListLength);
    return summary;
}

const Provider<LiveValue<DashboardSummary>> dashboardSummaryProvider =
    liveProvider<DashboardSummary>(QStringLiteral("dashboardSummaryProvider"), [](Connection &c) {
        // The clock is read inside the callback, so each computation takes its sales windows from
        // that moment, not from program start.
        return computeDashboardSummary(c, nowUtcMillis());
    });

// Only exactly 1 is singular; zero gives "0 invoices".
QString invoiceCountText(std::int64_t count)
{
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" invoice") : QStringLiteral(" invoices"));
}

namespace {

// Only the label is read as UTF-8; key, icon, route and extra must stay within Latin-1. The values
// are matched to KpiFigure by position, so their order must follow its fields.
KpiFigure figure(const char *key, const char *label, QString value, QString caption,
                 const char *icon, KpiAccent accent = KpiAccent::None, const char *route = "",
                 const char *extra = "")
{
    return {QString::fromLatin1(key),   QString::fromUtf8(label),  std::move(value),
            std::move(caption),         QString::fromLatin1(icon), accent,
            QString::fromLatin1(route), QString::fromLatin1(extra)};
}

} // namespace

std::vector<KpiFigure> dashboardKpis(const DashboardSummary &summary, const DashboardInputs &inputs)
{
    const SalesFigures &sales = summary.sales;
    const std::int64_t expiring = inputs.expiringBatches;
    const std::int64_t expired = inputs.expiredBatches;
    // One paisa is enough to count as due. A zero or negative total reads "all settled" without an
    // accent, though its amount is still shown.
    const bool isDue = sales.receivablesPaise >= 1;
    const bool isLow = summary.lowStockCount >= 1;
    // Expenses, cash and bank may be absent from the inputs and then show as zero. The expiring
    // tile adds both batch counts, and expired ones decide the accent first: 3 expiring and 1
    // expired show "4" with Error, 3 and 0 show "3" with Warning.
    return {
        figure("todaySales", "Today's sales", formatMoney(sales.todayPaise),
               invoiceCountText(sales.todayCount), "receipt"),
        figure("monthSales", "This month", formatMoney(sales.monthPaise),
               invoiceCountText(sales.monthCount), "trendingUp"),
        figure("monthExpenses", "Expenses (month)",
               formatMoney(inputs.monthExpensesPaise.value_or(0)), QStringLiteral("this month"),
               "payments", KpiAccent::None, "/expenses"),
        figure("receivables", "Receivables", formatMoney(sales.receivablesPaise),
               isDue ? QStringLiteral("owed by parties") : QStringLiteral("all settled"), "people",
               isDue ? KpiAccent::Success : KpiAccent::None, "/invoices"),
        // Every item below its threshold counts, not only the few the list below shows.
        figure("lowStock", "Low stock", QString::number(summary.lowStockCount),
               isLow ? QStringLiteral("need restock") : QStringLiteral("all stocked up"),
               "inventory", isLow ? KpiAccent::Warning : KpiAccent::None, "/items"),
        figure("cashInHand", "Cash in hand", formatMoney(inputs.cashPaise.value_or(0)),
               QStringLiteral("in the drawer"), "savings", KpiAccent::None, "/cash-bank"),
        figure("expiring", "Expiring", QString::number(expiring + expired),
               expiring + expired == 0
                   ? QStringLiteral("all in date")
                   : QString::number(expiring) + QStringLiteral(" expiring \u00b7 ") +
                         QString::number(expired) + QStringLiteral(" expired"),
               "calendar",
               expired >= 1    ? KpiAccent::Error
               : expiring >= 1 ? KpiAccent::Warning
                               : KpiAccent::None,
               "/items", "expiring"),
        figure("bankBalance", "Total bank balance", formatMoney(inputs.bankPaise.value_or(0)),
               QStringLiteral("across bank accounts"), "bank", KpiAccent::None, "/cash-bank"),
    };
}

} // namespace tarsin
