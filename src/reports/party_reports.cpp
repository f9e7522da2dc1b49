/*
 * Builds the party reports: receivables and payables aging, balances, and sale and purchase totals
 * by party. Work runs in two steps: a load function reads invoices and parties through the
 * connection into plain rows or buckets, then a build function turns those into a ReportTable
 * without touching the database. Aging joins two loads by party id, the bills by age and the
 * balances, and it is the balance that decides whether a party is listed. Amounts are whole paise.
 * Balances are positive when the party owes the shop, and the payables side flips that sign so
 * that its figures read as positive debts.
 */
#include "reports/party_reports.h"

#include "database/sql_cursor.h"
#include "parties/party_balances_dao.h"
#include "reports/report_builder.h"
#include "shared/ist_date.h"

#include <algorithm>
#include <array>
#include <map>

namespace tarsin {

namespace {

// Labels go through fromUtf8 because some hold an en dash, as in "0–30 days", which a Latin-1
// reading would garble.
ReportColumn moneyPartyReports(const char *label)
{
    return {QString::fromUtf8(label), ReportColumnType::moneyPaise};
}
ReportColumn textPartyReports(const char *label)
{
    return {QString::fromUtf8(label), ReportColumnType::text};
}

// Keys that let a row open its party's ledger. A row built without them would give the row action
// set in partyDefinition no party to work with; the totals rows carry none.
ReportRowKeys partyKeys(std::int64_t partyId)
{
    return partyRowKeys(partyId);
}

// Shared settings of the party reports. The row action is set for each of them, so each table
// built here has to put partyKeys on its party rows.
ReportDefinition partyDefinition(const char *id, const char *title, ReportBuilder builder)
{
    ReportDefinition definition;
    definition.id = QString::fromUtf8(id);
    definition.title = QString::fromUtf8(title);
    definition.group = ReportGroup::party;
    definition.builder = std::move(builder);
    definition.rowAction = openPartyLedgerFromReportRow;
    return definition;
}

// The upper bounds are inclusive: 30 days gives 0, 31 gives 1, 90 gives 2 and 91 gives 3. The
// result indexes the array in AgedBills, and buildAgingTable lays out its age columns in the same
// order, so a new limit means changing all three together.
int bucketOf(std::int64_t ageDays)
{
    if (ageDays <= 30)
        return 0;
    if (ageDays <= 60)
        return 1;
    if (ageDays <= 90)
        return 2;
    return 3;
}

} // namespace

AgedBills loadAgedBills(Connection &c, std::int64_t asOfMillis, bool receivables)
{
    // Amounts are turned to this side's sign: what the party owes on the receivables side,
    // what the shop owes on the payables side. Each bill is read once, straight into its
    // party's bucket.
    const std::int64_t side = receivables ? 1 : -1;
    // Holds only parties with at least one bill on this side; readers must allow for a missing id.
    AgedBills buckets;
    forEachRow(c,
               QStringLiteral(
                   "SELECT i.party_id, i.invoice_date, i.total_paise - i.paid_paise, "
                   "i.invoice_type IN ('purchase', 'purchase_return') "
                   "FROM invoices i JOIN parties p ON p.id = i.party_id "
                   "WHERE i.deleted_at IS NULL AND p.deleted_at IS NULL "
                   "AND i.invoice_type IN ('sales', 'sales_return', 'purchase', 'purchase_return') "
                   "AND i.total_paise - i.paid_paise <> 0"),
               {}, [&](const SqlCursor &r) {
                   // Column 2 is the unpaid part of the bill, and column 3 is 1 for purchase kinds
                   // and 0 for sales kinds. The query has already dropped bills that are exactly
                   // settled.
                   const std::int64_t outstanding = r.intAt(2);
                   // Purchase kinds are negated first so that a positive figure means the party
                   // owes the shop, then `side` turns it to the side asked for. A purchase with
                   // 700 open gives -700 for receivables and 700 for payables; a purchase return
                   // with -300 open gives 300 for receivables.
                   const std::int64_t owed = side * (r.intAt(3) ? -outstanding : outstanding);
                   // A bill that falls on the other side is left out here. It still reaches the
                   // aging table through the party's net bills, in the "Other bills" column.
                   if (owed <= 0)
                       return;
                   // Whole days elapsed, the remainder dropped, so 30 days and 23 hours still
                   // count as 30. A bill dated after `asOfMillis` would give a negative age and is
                   // held at 0, the youngest bucket.
                   const std::int64_t age =
                       std::max<std::int64_t>(0, (asOfMillis - r.intAt(1)) / kMillisPerDay);
                   // The first bill of a party creates its array with four zeros, so adding
                   // straight into it is sound.
                   buckets[r.intAt(0)][std::size_t(bucketOf(age))] += owed;
               });
    return buckets;
}

// The left join keeps parties that have no bills, with zeros for both sides, since an opening
// balance or a payment on account can still give them a balance. The query turns a payable opening
// negative, to match the sign of the balance.
std::vector<PartyBalanceRow> loadPartyBalances(Connection &c)
{
    std::vector<PartyBalanceRow> rows;
    // One pass over the invoices summed by party, then the parties by name: through the party
    // index every invoice was a separate lookup, about twice as slow on a big book.
    forEachRow(c,
               QStringLiteral(
                   "SELECT p.id, p.name, p.type, IFNULL(s.receivable, 0), IFNULL(s.payable, 0), "
                   "CASE WHEN p.balance_type = 'payable' THEN -p.opening_balance_paise "
                   "ELSE p.opening_balance_paise END "
                   "FROM parties p LEFT JOIN (SELECT party_id, "
                   "SUM(CASE WHEN invoice_type IN ('sales', 'sales_return') "
                   "THEN total_paise - paid_paise ELSE 0 END) AS receivable, "
                   "SUM(CASE WHEN invoice_type IN ('purchase', 'purchase_return') "
                   "THEN total_paise - paid_paise ELSE 0 END) AS payable "
                   "FROM invoices NOT INDEXED WHERE deleted_at IS NULL "
                   "AND invoice_type IN ('sales', 'sales_return', 'purchase', 'purchase_return') "
                   "GROUP BY party_id) s ON s.party_id = p.id "
                   "WHERE p.deleted_at IS NULL ORDER BY p.name"),
               {}, [&rows](const SqlCursor &r) {
                   // Filled by position, so the order must follow the fields of PartyBalanceRow.
                   // The last value, the balance, is a placeholder until the loop below sets it.
                   rows.push_back({r.intAt(0), r.textAt(1), r.textAt(2), r.intAt(3), r.intAt(4),
                                   r.intAt(5), 0});
               });
    // The balance is the parties list's own, so the two can never disagree.
    const PartyOutstandingMap balances = PartyBalancesDao(c).partyOutstanding();
    // A party absent from the map gets a balance of 0.
    for (PartyBalanceRow &row : rows)
        row.balancePaise = balances.value(row.partyId, 0);
    return rows;
}

// The inner join limits the result to parties with an invoice dated in the period, `fromMillis`
// included and `toMillis` excluded. A party with bills of one side only has a null sum for the
// other, which IFNULL turns into 0.
std::vector<PartySalePurchaseRow> loadPartySalePurchase(Connection &c, std::int64_t fromMillis,
                                                        std::int64_t toMillis)
{
    std::vector<PartySalePurchaseRow> rows;
    forEachRow(c,
               QStringLiteral(
                   "SELECT p.id, p.name, "
                   "IFNULL(SUM(CASE WHEN i.invoice_type IN ('sales', 'sales_return') "
                   "THEN i.total_paise END), 0), "
                   "IFNULL(SUM(CASE WHEN i.invoice_type IN ('purchase', 'purchase_return') "
                   "THEN i.total_paise END), 0) FROM parties p "
                   "JOIN invoices i ON i.party_id = p.id AND i.deleted_at IS NULL "
                   "AND i.invoice_type IN ('sales', 'sales_return', 'purchase', 'purchase_return') "
                   "AND i.invoice_date >= ? AND i.invoice_date < ? "
                   "WHERE p.deleted_at IS NULL GROUP BY p.id ORDER BY p.name"),
               {fromMillis, toMillis}, [&rows](const SqlCursor &r) {
                   rows.push_back({r.intAt(0), r.textAt(1), r.intAt(2), r.intAt(3)});
               });
    return rows;
}

ReportTable buildAgingTable(const AgedBills &buckets, const std::vector<PartyBalanceRow> &balances,
                            const QString &note, bool receivables)
{
    const std::int64_t side = receivables ? 1 : -1;
    ReportTable table;
    table.title =
        receivables ? QStringLiteral("Receivables aging") : QStringLiteral("Payables aging");
    table.note = note;
    table.columns = {textPartyReports("Party"),
                     moneyPartyReports("0–30 days"),
                     moneyPartyReports("31–60 days"),
                     moneyPartyReports("61–90 days"),
                     moneyPartyReports("90+ days"),
                     moneyPartyReports("Other bills"),
                     moneyPartyReports("Opening balance"),
                     moneyPartyReports("Unallocated payments"),
                     moneyPartyReports("Total")};
    // One running sum for each money column, in the same order as `cells` below.
    std::array<std::int64_t, 8> sums{};
    for (const PartyBalanceRow &party : balances) {
        const std::int64_t total = side * party.balancePaise;
        // The balance decides, not the bills: a party with open bills on this side is still left
        // out when its opening or payments bring the balance to zero or past it.
        if (total <= 0)
            continue;
        // find is used because the map is const and a party may have no bill on this side; such a
        // party gets four zeros.
        const auto found = buckets.find(party.partyId);
        const std::array<std::int64_t, 4> ages =
            found == buckets.end() ? std::array<std::int64_t, 4>{} : found->second;
        std::int64_t aged = 0;
        for (const std::int64_t amount : ages)
            aged += amount;
        // The first seven cells add up to the eighth. On the payables side take a balance of
        // -1000, an opening of -100, 900 of purchases in the buckets and 200 of sales open: net
        // bills are -700, so other bills are 700 - 900 = -200, the opening is 100, unallocated is
        // 200, and 900 - 200 + 100 + 200 = 1000.
        const std::array<std::int64_t, 8> cells{ages[0],
                                                ages[1],
                                                ages[2],
                                                ages[3],
                                                side * party.billsNetPaise() - aged,
                                                side * party.openingPaise,
                                                side * party.unallocatedPaise(),
                                                total};
        ReportRow row;
        row.cells = {party.partyName};
        for (std::size_t i = 0; i < cells.size(); ++i) {
            row.cells.emplace_back(cells[i]);
            sums[i] += cells[i];
        }
        row.navKeys = partyKeys(party.partyId);
        table.rows.push_back(std::move(row));
    }
    // An empty report gets no totals row at all, rather than a row of zeros.
    if (!table.rows.empty()) {
        ReportRow totals;
        totals.cells = {QStringLiteral("Total")};
        for (const std::int64_t sum : sums)
            totals.cells.emplace_back(sum);
        table.totals = std::move(totals);
    }
    return table;
}

ReportTable buildPartyBalancesTable(const std::vector<PartyBalanceRow> &rows, const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("All-party balances");
    table.note = note;
    table.columns = {textPartyReports("Party"),
                     textPartyReports("Type"),
                     moneyPartyReports("Receivable"),
                     moneyPartyReports("Payable"),
                     moneyPartyReports("Opening balance"),
                     moneyPartyReports("Unallocated payments"),
                     moneyPartyReports("Net")};
    std::array<std::int64_t, 5> sums{};
    for (const PartyBalanceRow &row : rows) {
        // The unallocated figure needs no test of its own: it is derived from these four, so it is
        // zero when they are. A party whose bills and payments cancel out is still listed.
        if (row.receivablePaise == 0 && row.payablePaise == 0 && row.openingPaise == 0 &&
            row.balancePaise == 0)
            continue;
        // Any type other than "vendor" or "both" shows as Customer.
        const QString type = row.partyType == QLatin1StringView("vendor") ? QStringLiteral("Vendor")
                             : row.partyType == QLatin1StringView("both")
                                 ? QStringLiteral("Both")
                                 : QStringLiteral("Customer");
        const std::array<std::int64_t, 5> figures{row.receivablePaise, row.payablePaise,
                                                  row.openingPaise, row.unallocatedPaise(),
                                                  row.balancePaise};
        // Starts with the two text cells; the loop appends the money cells in column order.
        ReportRow line{{row.partyName, type}, partyKeys(row.partyId)};
        for (std::size_t i = 0; i < figures.size(); ++i) {
            line.cells.emplace_back(figures[i]);
            sums[i] += figures[i];
        }
        table.rows.push_back(std::move(line));
    }
    if (!table.rows.empty()) {
        // The empty cell stands under "Type", which keeps the sums beneath their own columns.
        ReportRow totals{{QStringLiteral("Total"), ReportCell()}, {}};
        for (const std::int64_t sum : sums)
            totals.cells.emplace_back(sum);
        table.totals = std::move(totals);
    }
    return table;
}

ReportTable buildSalePurchaseByPartyTable(const std::vector<PartySalePurchaseRow> &rows,
                                          const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("Sale/purchase by party");
    table.note = note;
    table.columns = {textPartyReports("Party"), moneyPartyReports("Sale"),
                     moneyPartyReports("Purchase")};
    std::int64_t sale = 0;
    std::int64_t purchase = 0;
    for (const PartySalePurchaseRow &row : rows) {
        // Cells follow the column order set above, and rows keep the order they were loaded in.
        table.rows.push_back(ReportRow{{row.partyName, row.saleTotalPaise, row.purchaseTotalPaise},
                                       partyKeys(row.partyId)});
        sale += row.saleTotalPaise;
        purchase += row.purchaseTotalPaise;
    }
    if (!table.rows.empty())
        table.totals = ReportRow{{QStringLiteral("Total"), sale, purchase}, {}};
    return table;
}

std::vector<ReportDefinition> partyReportDefinitions()
{
    const auto aging = [](bool receivables) {
        // `receivables` is captured by value because the builder is run after this lambda has
        // returned.
        return workerBuilder([receivables](Connection &c, const ReportFilters &f) {
            // The period's end is exclusive, so its last millisecond is the date to age from. A
            // bill dated exactly 31 days before `toMillis` is then 30 days old and stays in the
            // first bucket.
            return buildAgingTable(loadAgedBills(c, f.range.toMillis - 1, receivables),
                                   loadPartyBalances(c), reportPeriodText(f), receivables);
        });
    };
    return {
        partyDefinition("aging-receivables", "Receivables aging", aging(true)),
        partyDefinition("aging-payables", "Payables aging", aging(false)),
        partyDefinition("party-balances", "All-party balances",
                        workerBuilder([](Connection &c, const ReportFilters &f) {
                            // The loader takes no dates, so the chosen period affects only the
                            // note.
                            return buildPartyBalancesTable(loadPartyBalances(c),
                                                           reportPeriodText(f));
                        })),
        partyDefinition("sale-purchase-by-party", "Sale/purchase by party",
                        workerBuilder([](Connection &c, const ReportFilters &f) {
                            return buildSalePurchaseByPartyTable(
                                loadPartySalePurchase(c, f.range.fromMillis, f.range.toMillis),
                                reportPeriodText(f));
                        })),
    };
}

} // namespace tarsin
