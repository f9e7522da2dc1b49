#pragma once

#include "database/tables/item_tables.h"
#include "invoicing/bill_list.h"
#include "invoicing/sales_figures.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

// What the home page shows of the trade: the day's and month's sales, the dues, every item
// low on stock (counted) with the lowest few, and the newest sales documents.
struct DashboardSummary
{
    static constexpr int kListLength = 6;

    SalesFigures sales;
    std::int64_t lowStockCount = 0;
    std::vector<Item> lowStockItems;         // at most kListLength, lowest stock first
    std::vector<BillListRow> recentInvoices; // at most kListLength, newest first
};

// The "Receivables" figure: the parties' balances in the shop's favour (opening balances and
// payments on account counted, as the parties list counts them), and unpaid bills without a
// party.
std::int64_t readDashboardReceivables(Connection &connection);

// Read on the database worker; the day and the month are those of `nowMillis` in IST.
DashboardSummary computeDashboardSummary(Connection &connection, std::int64_t nowMillis);

// Live over invoices, parties and items; each run takes the clock's time, so a page that
// changes after midnight counts the new day.
extern const Provider<LiveValue<DashboardSummary>> dashboardSummaryProvider;

enum class KpiAccent { None, Success, Warning, Error };

// One figure card of the home page.
struct KpiFigure
{
    QString key; // names the card's widgets
    QString label;
    QString value;
    QString caption;
    QString icon;
    KpiAccent accent = KpiAccent::None;
    QString route; // empty: the card takes no click
    QString extra; // handed to the route (the items list's "expiring" filter)
};

// The figures the neighbouring subsystems give the page; absent until loaded.
struct DashboardInputs
{
    std::optional<std::int64_t> monthExpensesPaise;
    std::optional<std::int64_t> cashPaise;
    std::optional<std::int64_t> bankPaise;
    std::int64_t expiringBatches = 0;
    std::int64_t expiredBatches = 0;
};

// The eight cards in page order.
std::vector<KpiFigure> dashboardKpis(const DashboardSummary &summary,
                                     const DashboardInputs &inputs);

// count + " invoice", or " invoices" unless the count is 1.
QString invoiceCountText(std::int64_t count);

} // namespace tarsin
