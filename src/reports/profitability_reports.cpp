/*
 * Works out profit on sales and sales returns, by bill, by item and for the whole period, and lays
 * each out as a ReportTable. Cost comes from the item's present purchase price, through the SQL of
 * costPriceSql and the rounding of lineCostPaise, with input tax removed when the shop claims it.
 * A load function produces rows or a summary, and a build function formats them. An unknown cost
 * is kept apart from a zero cost throughout: it leaves profit and margin empty by bill and by
 * item, and the period summary sets that revenue aside.
 */
#include "reports/profitability_reports.h"

#include "database/sql_cursor.h"
#include "reports/gst_queries.h"
#include "reports/report_builder.h"

#include <algorithm>

namespace tarsin {

namespace {

ReportColumn columnProfitabilityReports(const char *label, ReportColumnType type)
{
    return {QString::fromUtf8(label), type};
}

// Margin in basis points, the fraction dropped: a profit of 2500 on revenue of 10000 gives 2500,
// which is 25%. There is no margin when the profit is unknown or the revenue is zero or negative,
// as on a bill of returns; this also rules out a division by zero.
std::optional<std::int64_t> marginOf(std::optional<std::int64_t> profit, std::int64_t revenue)
{
    if (!profit || revenue <= 0)
        return std::nullopt;
    return *profit * 10000 / revenue;
}

// A value that is not an integer, such as null, reads as 0, so an unset gst_enabled counts as not
// registered.
std::int64_t intOfProfitabilityReports(const SqlValue &value)
{
    const auto *number = std::get_if<std::int64_t>(&value);
    return number ? *number : 0;
}

// A GST-registered shop claims back the input tax of what it buys, so its costs count without
// it; a shop outside GST bears the tax, and its costs stay as paid.
bool claimsInputTax(Connection &c)
{
    // The live profile with the lowest id decides when there are several.
    return intOfProfitabilityReports(
               c.queryValue(QStringLiteral("SELECT gst_enabled FROM company_profile "
                                           "WHERE deleted_at IS NULL ORDER BY id LIMIT 1"))) != 0;
}

// The item's purchase price for one base unit as a cost, ?1 saying whether input tax is
// claimed: a price that holds GST and cess (the item's prices are inclusive) loses them.
const QString &costPriceSql()
{
    // A fragment, not a whole query: the query around it must name the items table `it` and bind
    // the claim flag as ?1, which is why the period's dates are ?2 and ?3. Adding half the divisor
    // rounds to the nearest paisa: 11800 at 1800 bps without cess gives (118000000 + 5900) / 11800
    // = 10000. Without a matching item the result is null.
    static const QString sql = QStringLiteral(
        "CASE WHEN ?1 AND it.price_is_inclusive THEN (it.purchase_price_paise * 10000 + "
        "(10000 + it.tax_rate_bps + it.cess_rate_bps) / 2) / "
        "(10000 + it.tax_rate_bps + it.cess_rate_bps) ELSE it.purchase_price_paise END");
    return sql;
}

// Total of one kind of entry in the expenses table, dated from `from` up to but not including
// `to`. With `netOfClaimedTax` the claimable tax is taken out entry by entry; otherwise the
// amounts count as recorded.
std::int64_t sumByKind(Connection &c, const char *kind, std::int64_t from, std::int64_t to,
                       bool netOfClaimedTax)
{
    // Only the tax a vendor's GSTIN lets the shop claim leaves the cost.
    if (!netOfClaimedTax) {
        // SUM over no rows is null, hence the IFNULL.
        return intOfProfitabilityReports(
            c.queryValue(QStringLiteral("SELECT IFNULL(SUM(amount_paise), 0) FROM expenses "
                                        "WHERE deleted_at IS NULL AND kind = ? "
                                        "AND expense_date >= ? AND expense_date < ?"),
                         {QString::fromLatin1(kind), from, to}));
    }
    // Read once before the loop, as it is the same for each expense.
    const QString state = companyStateCodeOf(c);
    std::int64_t sum = 0;
    forEachRow(c,
               QStringLiteral("SELECT amount_paise, itc_claimed, IFNULL(gst_rate_bps, 0), "
                              "vendor_gstin FROM expenses WHERE deleted_at IS NULL AND kind = ? "
                              "AND expense_date >= ? AND expense_date < ?"),
               {QString::fromLatin1(kind), from, to}, [&](const SqlCursor &r) {
                   // The split of each amount is left to claimableExpenseTax, which needs the
                   // vendor's GSTIN and the shop's state, so this branch reads rows instead of
                   // summing in SQL. A missing rate is passed as 0.
                   sum += claimableExpenseTax(r.intAt(0), r.intAt(1) != 0, r.intAt(2),
                                              r.optTextAt(3), state)
                              .taxablePaise;
               });
    return sum;
}

// The taxable value of the additional charges (freight, packing) billed on sales, net of
// the returns': income the lines do not show.
std::int64_t salesChargesPaise(Connection &c, std::int64_t from, std::int64_t to)
{
    // The charges are summed as stored, with no sign applied by invoice type. A deleted charge or
    // one on a deleted invoice is left out.
    return intOfProfitabilityReports(c.queryValue(
        QStringLiteral("SELECT IFNULL(SUM(ch.taxable_paise), 0) FROM invoice_charges ch "
                       "JOIN invoices i ON i.id = ch.invoice_id WHERE ch.deleted_at IS NULL "
                       "AND i.deleted_at IS NULL AND i.invoice_type IN ('sales', 'sales_return') "
                       "AND i.invoice_date >= ? AND i.invoice_date < ?"),
        {from, to}));
}

// Turns 0 into "absent", so buildProfitAndLossTable can drop the line. Arithmetic on such a field
// has to go through value_or(0).
std::optional<std::int64_t> unlessZero(std::int64_t value)
{
    return value == 0 ? std::nullopt : std::optional(value);
}

// Unlike the party reports, these set no row action, and their rows carry no keys.
ReportDefinition profitDefinition(const char *id, const char *title, ReportBuilder builder)
{
    ReportDefinition definition;
    definition.id = QString::fromUtf8(id);
    definition.title = QString::fromUtf8(title);
    definition.group = ReportGroup::profitability;
    definition.builder = std::move(builder);
    return definition;
}

} // namespace

// Quantity is in thousandths of the base unit, so the product is divided by 1000, with 500 added
// for rounding: 2500 × 333 = 832500, plus 500, gives 833 paise. loadItemProfitRows repeats this
// formula in SQL; change both together or the reports will disagree.
std::int64_t lineCostPaise(bool isReturn, std::int64_t baseQuantityMilli, std::int64_t pricePaise)
{
    const std::int64_t sign = isReturn ? -1 : 1;
    return (sign * baseQuantityMilli * pricePaise + 500) / 1000;
}

// Reads one row per invoice line and folds the lines into bills as they arrive. This relies on the
// query ordering by invoice id, which keeps a bill's lines next to each other. A bill without live
// lines does not appear, while one without a live party does, with no name.
std::vector<BillProfitRow> loadBillProfitRows(Connection &c, std::int64_t fromMillis,
                                              std::int64_t toMillis)
{
    std::vector<BillProfitRow> rows;
    // Id of the bill being filled. Empty at first, it differs from any id, so the first line opens
    // a bill.
    std::optional<std::int64_t> current;
    const std::int64_t claims = claimsInputTax(c) ? 1 : 0;
    // Kinds and party names repeat over a year's bills: each is read once and shared.
    SqlTextPool repeated(200'000);
    forEachRow(
        c,
        QStringLiteral("SELECT i.id, i.invoice_number, i.invoice_date, i.invoice_type, p.name, "
                       "l.taxable_paise, l.base_quantity_milli, l.item_id, IFNULL(") +
            costPriceSql() +
            QStringLiteral(", 0), IFNULL((SELECT SUM(ch.taxable_paise) FROM invoice_charges ch "
                           "WHERE ch.invoice_id = i.id AND ch.deleted_at IS NULL), 0) "
                           "FROM invoices i "
                           "LEFT JOIN parties p ON p.id = i.party_id AND p.deleted_at IS NULL "
                           "JOIN invoice_lines l ON l.invoice_id = i.id AND l.deleted_at IS NULL "
                           "LEFT JOIN items it ON it.id = l.item_id AND it.deleted_at IS NULL "
                           "WHERE i.deleted_at IS NULL AND i.invoice_type IN ('sales', "
                           "'sales_return') AND i.invoice_date >= ?2 AND i.invoice_date < ?3 "
                           "ORDER BY i.id, l.id"),
        {claims, fromMillis, toMillis}, [&](const SqlCursor &r) {
            const std::int64_t id = r.intAt(0);
            if (current != id) {
                current = id;
                BillProfitRow row;
                row.invoiceNumber = r.textAt(1);
                row.invoiceDate = r.intAt(2);
                row.invoiceType = r.textAt(3, repeated);
                row.partyName = r.optTextAt(4, repeated);
                // Set to zero so that line costs can be added; an empty value here would mean
                // unknown.
                row.costPaise = 0;
                // Freight and packing billed are income of the bill, at no cost of goods.
                row.revenuePaise = r.intAt(9);
                rows.push_back(std::move(row));
            }
            // Fetched again for each line, because adding a bill to the vector can move the
            // earlier ones.
            BillProfitRow &row = rows.back();
            // The taxable value is added as stored, with no sign by type; only the cost takes its
            // sign from the invoice type.
            row.revenuePaise += r.intAt(5);
            const std::int64_t price = r.intAt(8);
            // A line with no item, with an item since deleted, or with a purchase price of zero
            // has no known cost. One such line makes the whole bill's cost unknown, though its
            // revenue still counts.
            if (r.isNull(7) || price < 1) {
                row.costUnknown = true;
            } else if (row.costPaise) {
                *row.costPaise +=
                    lineCostPaise(row.invoiceType != QLatin1StringView("sales"), r.intAt(6), price);
            }
        });
    for (BillProfitRow &row : rows) {
        // Drops the partial sum of the lines that did have a cost; showing it would overstate the
        // profit. Profit and margin then stay empty too.
        if (row.costUnknown)
            row.costPaise.reset();
        if (row.costPaise)
            row.profitPaise = row.revenuePaise - *row.costPaise;
        row.marginBps = marginOf(row.profitPaise, row.revenuePaise);
    }
    // Date order is applied only now, since the fold above needed the lines by bill. The stable
    // sort keeps bills with the same date in id order.
    std::stable_sort(rows.begin(), rows.end(), [](const BillProfitRow &a, const BillProfitRow &b) {
        return a.invoiceDate < b.invoiceDate;
    });
    return rows;
}

// Grouping is done in SQL, one row per item sold or returned in the period. Lines without a live
// item drop out through the inner join, so revenue here can be lower than in the bill report. Each
// line's cost is rounded before summing: two lines of 500 × 1 cost 1 paisa each, 2 in all, where
// rounding their sum would give 1.
std::vector<ItemProfitRow> loadItemProfitRows(Connection &c, std::int64_t fromMillis,
                                              std::int64_t toMillis)
{
    std::vector<ItemProfitRow> rows;
    forEachRow(
        c,
        QStringLiteral("SELECT it.name, it.unit, "
                       "SUM(CASE WHEN i.invoice_type = 'sales' THEN l.base_quantity_milli "
                       "ELSE -l.base_quantity_milli END), SUM(l.taxable_paise), "
                       "SUM(((CASE WHEN i.invoice_type = 'sales' THEN 1 ELSE -1 END) * "
                       "l.base_quantity_milli * (") +
            costPriceSql() +
            QStringLiteral(") + 500) / 1000), it.purchase_price_paise FROM invoice_lines l "
                           "JOIN invoices i ON i.id = l.invoice_id AND i.deleted_at IS NULL "
                           "JOIN items it ON it.id = l.item_id AND it.deleted_at IS NULL "
                           "WHERE l.deleted_at IS NULL AND i.invoice_type IN ('sales', "
                           "'sales_return') AND i.invoice_date >= ?2 AND i.invoice_date < ?3 "
                           "GROUP BY l.item_id ORDER BY it.name"),
        {std::int64_t{claimsInputTax(c) ? 1 : 0}, fromMillis, toMillis}, [&](const SqlCursor &r) {
            ItemProfitRow row;
            row.itemName = r.textAt(0);
            row.unit = r.optTextAt(1);
            // Sales less returns, so it is negative when more came back than was sold.
            row.netQuantityMilli = r.intAt(2);
            row.revenuePaise = r.intAt(3);
            // Column 5 is the stored purchase price. Below 1 the cost is unknown, and cost, profit
            // and margin stay empty even though the query did compute a sum.
            if (r.intAt(5) >= 1) {
                row.costPaise = r.intAt(4);
                row.profitPaise = row.revenuePaise - *row.costPaise;
                if (row.revenuePaise >= 1)
                    row.marginBps = *row.profitPaise * 10000 / row.revenuePaise;
            }
            rows.push_back(std::move(row));
        });
    return rows;
}

// Works line by line rather than by bill: a bill with one line of unknown cost still adds its
// other lines to net sales and cost, where the bill report would leave its whole profit empty.
ProfitAndLossSummary loadProfitAndLoss(Connection &c, std::int64_t fromMillis,
                                       std::int64_t toMillis)
{
    std::int64_t allTaxable = 0;
    std::int64_t unknownRevenue = 0;
    std::int64_t cogs = 0;
    const bool claims = claimsInputTax(c);
    forEachRow(
        c,
        QStringLiteral("SELECT i.invoice_type, l.taxable_paise, l.base_quantity_milli, l.item_id, "
                       "IFNULL(") +
            costPriceSql() +
            QStringLiteral(", 0) FROM invoice_lines l "
                           "JOIN invoices i ON i.id = l.invoice_id AND i.deleted_at IS NULL "
                           "LEFT JOIN items it ON it.id = l.item_id AND it.deleted_at IS NULL "
                           "WHERE l.deleted_at IS NULL AND i.invoice_type IN ('sales', "
                           "'sales_return') AND i.invoice_date >= ?2 AND i.invoice_date < ?3"),
        {std::int64_t{claims ? 1 : 0}, fromMillis, toMillis}, [&](const SqlCursor &r) {
            // Counted in the total first, known cost or not; the unknown part is subtracted once
            // the rows are read.
            const std::int64_t taxable = r.intAt(1);
            allTaxable += taxable;
            const std::int64_t price = r.intAt(4);
            // An item deleted since (the join found none) reads as price 0, an unknown cost.
            if (r.isNull(3) || price < 1)
                unknownRevenue += taxable;
            else
                cogs += lineCostPaise(r.textAt(0) != QLatin1StringView("sales"), r.intAt(2), price);
        });
    ProfitAndLossSummary summary;
    // Only revenue that has a known cost, so that it can be set against `cogs` like for like.
    summary.netSalesPaise = allTaxable - unknownRevenue;
    summary.cogsPaise = cogs;
    summary.unknownCostRevenuePaise = unlessZero(unknownRevenue);
    summary.chargesIncomePaise = unlessZero(salesChargesPaise(c, fromMillis, toMillis));
    // Revenue of unknown cost stays out. With taxable sales of 100000, of which 20000 unknown, a
    // cost of 50000 and charges of 1000, gross profit is 80000 - 50000 + 1000 = 31000.
    summary.grossProfitPaise =
        summary.netSalesPaise - cogs + summary.chargesIncomePaise.value_or(0);
    // Expenses lose their claimable tax when the shop claims it, just as item costs do; other
    // income is taken as recorded.
    summary.expensesPaise = unlessZero(sumByKind(c, "expense", fromMillis, toMillis, claims));
    summary.otherIncomePaise =
        unlessZero(sumByKind(c, "other_income", fromMillis, toMillis, false));
    // Continuing the same figures, other income of 2000 and expenses of 5000 give 31000 + 2000 -
    // 5000 = 28000.
    summary.netProfitPaise = summary.grossProfitPaise + summary.otherIncomePaise.value_or(0) -
                             summary.expensesPaise.value_or(0);
    return summary;
}

// Returns are listed as rows of their own, and the Notes column marks them as well as bills of
// unknown cost. The revenue total covers the listed bills; the other totals depend on each cost
// being known.
ReportTable buildBillProfitTable(const std::vector<BillProfitRow> &rows, const QString &note)
{
    using T = ReportColumnType;
    ReportTable table;
    table.title = QStringLiteral("Bill-wise profit");
    table.note = note;
    table.columns = {columnProfitabilityReports("Date", T::date),
                     columnProfitabilityReports("Invoice #", T::text),
                     columnProfitabilityReports("Party", T::text),
                     columnProfitabilityReports("Type", T::text),
                     columnProfitabilityReports("Revenue", T::moneyPaise),
                     columnProfitabilityReports("Cost", T::moneyPaise),
                     columnProfitabilityReports("Profit", T::moneyPaise),
                     columnProfitabilityReports("Margin", T::percentBps),
                     columnProfitabilityReports("Notes", T::text)};
    std::int64_t revenue = 0;
    std::int64_t cost = 0;
    std::int64_t profit = 0;
    // One unknown cost clears this for the whole table.
    bool allKnown = true;
    for (const BillProfitRow &row : rows) {
        const bool isSale = row.invoiceType == QLatin1StringView("sales");
        QString notes;
        if (!isSale)
            notes =
                row.costUnknown ? QStringLiteral("Return, Cost unknown") : QStringLiteral("Return");
        else if (row.costUnknown)
            notes = QStringLiteral("Cost unknown");
        table.rows.push_back(
            ReportRow{{row.invoiceDate, row.invoiceNumber, row.partyName.value_or(QString()),
                       isSale ? QStringLiteral("Sale") : QStringLiteral("Return"), row.revenuePaise,
                       cellOpt(row.costPaise), cellOpt(row.profitPaise), cellOpt(row.marginBps),
                       notes.isEmpty() ? ReportCell() : ReportCell(notes)},
                      {}});
        revenue += row.revenuePaise;
        // Profit is present whenever the cost is, as loadBillProfitRows sets them together.
        if (row.costPaise) {
            cost += *row.costPaise;
            profit += row.profitPaise.value_or(0);
        } else {
            allKnown = false;
        }
    }
    if (!rows.empty()) {
        ReportRow totals;
        // Five cells up to Revenue; either branch below adds four more, to fill the nine columns.
        totals.cells = {{}, QStringLiteral("Total"), {}, {}, revenue};
        // With an unknown cost among the rows, totals of cost and profit would cover fewer bills
        // than the revenue beside them, so they are left empty and the note says why.
        if (allKnown)
            totals.cells.insert(totals.cells.end(),
                                {cost, profit, cellOpt(marginOf(profit, revenue)), {}});
        else
            totals.cells.insert(totals.cells.end(),
                                {{}, {}, {}, QStringLiteral("Some costs unknown")});
        table.totals = std::move(totals);
    }
    return table;
}

// An item without a unit or a known cost gets empty cells, not zeros.
ReportTable buildItemProfitTable(const std::vector<ItemProfitRow> &rows, const QString &note)
{
    using T = ReportColumnType;
    ReportTable table;
    table.title = QStringLiteral("Item-wise profit");
    table.note = note;
    table.columns = {columnProfitabilityReports("Item", T::text),
                     columnProfitabilityReports("Unit", T::text),
                     columnProfitabilityReports("Qty Sold", T::quantityMilli),
                     columnProfitabilityReports("Revenue", T::moneyPaise),
                     columnProfitabilityReports("Cost", T::moneyPaise),
                     columnProfitabilityReports("Profit", T::moneyPaise),
                     columnProfitabilityReports("Margin", T::percentBps)};
    std::int64_t quantity = 0;
    std::int64_t revenue = 0;
    std::int64_t cost = 0;
    bool allKnown = true;
    for (const ItemProfitRow &row : rows) {
        table.rows.push_back(
            ReportRow{{row.itemName, row.unit ? ReportCell(*row.unit) : ReportCell(),
                       row.netQuantityMilli, row.revenuePaise, cellOpt(row.costPaise),
                       cellOpt(row.profitPaise), cellOpt(row.marginBps)},
                      {}});
        quantity += row.netQuantityMilli;
        revenue += row.revenuePaise;
        if (row.costPaise)
            cost += *row.costPaise;
        else
            allKnown = false;
    }
    if (!rows.empty()) {
        ReportRow totals;
        // Four cells here and three from either branch make up the seven columns.
        totals.cells = {QStringLiteral("Total"), {}, quantity, revenue};
        // Revenue less cost equals the sum of the row profits only when each row has a cost. The
        // margin is worked out from the totals, since the rows' margins cannot be added.
        if (allKnown)
            totals.cells.insert(totals.cells.end(),
                                {cost, revenue - cost, cellOpt(marginOf(revenue - cost, revenue))});
        else
            totals.cells.insert(totals.cells.end(), {{}, {}, {}});
        table.totals = std::move(totals);
    }
    return table;
}

// Lays the summary out as a statement. The amounts come ready from loadProfitAndLoss, and nothing
// is added up here, so a new line in the statement needs its figure included there as well.
ReportTable buildProfitAndLossTable(const ProfitAndLossSummary &summary, const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("Profit & Loss");
    table.note = note;
    table.columns = {columnProfitabilityReports("Particulars", ReportColumnType::text),
                     columnProfitabilityReports("Amount", ReportColumnType::moneyPaise)};
    // An empty label gives an empty cell, which makes a spacer row; an empty amount makes a
    // heading.
    const auto add = [&table](const char *label, ReportCell amount) {
        table.rows.push_back(ReportRow{
            {*label ? ReportCell(QString::fromUtf8(label)) : ReportCell(), std::move(amount)}, {}});
    };
    add("SALES", {});
    add("Net sales (taxable)", summary.netSalesPaise);
    // Costs, and the expenses further down, are negated so that they read as deductions; the
    // summary holds them unnegated.
    add("COGS (known cost)", -summary.cogsPaise);
    // Shown for information: it stands above the gross profit but is not part of it.
    if (summary.unknownCostRevenuePaise)
        add("Revenue with unknown cost", *summary.unknownCostRevenuePaise);
    if (summary.chargesIncomePaise)
        add("Additional charges (freight, packing)", *summary.chargesIncomePaise);
    add("GROSS PROFIT", summary.grossProfitPaise);
    add("", {});
    add("OTHER", {});
    if (summary.expensesPaise)
        add("Expenses", -*summary.expensesPaise);
    if (summary.otherIncomePaise)
        add("Other income", *summary.otherIncomePaise);
    add("", {});
    add("NET PROFIT", summary.netProfitPaise);
    return table;
}

// Each builder loads and formats in one go, with the range passed on as it is: start included, end
// excluded. The ids are separate from the titles shown.
std::vector<ReportDefinition> profitabilityReportDefinitions()
{
    return {
        profitDefinition("bill-profit", "Bill-wise profit",
                         workerBuilder([](Connection &c, const ReportFilters &f) {
                             return buildBillProfitTable(
                                 loadBillProfitRows(c, f.range.fromMillis, f.range.toMillis),
                                 reportPeriodText(f));
                         })),
        profitDefinition("item-profit", "Item-wise profit",
                         workerBuilder([](Connection &c, const ReportFilters &f) {
                             return buildItemProfitTable(
                                 loadItemProfitRows(c, f.range.fromMillis, f.range.toMillis),
                                 reportPeriodText(f));
                         })),
        profitDefinition("simple-pnl", "Simple P&L",
                         workerBuilder([](Connection &c, const ReportFilters &f) {
                             return buildProfitAndLossTable(
                                 loadProfitAndLoss(c, f.range.fromMillis, f.range.toMillis),
                                 reportPeriodText(f));
                         })),
    };
}

} // namespace tarsin
