#include "reports/party_reports.h"

#include "reports/report_builder.h"
#include "shared/ist_date.h"

#include <algorithm>
#include <array>
#include <map>

namespace tarsin {

namespace {

ReportColumn money(const char *label)
{
    return {QString::fromUtf8(label), ReportColumnType::moneyPaise};
}
ReportColumn text(const char *label)
{
    return {QString::fromUtf8(label), ReportColumnType::text};
}

QHash<QString, QVariant> partyKeys(std::int64_t partyId)
{
    return {{QStringLiteral("partyId"), QVariant::fromValue<qint64>(partyId)}};
}

std::int64_t intOf(const SqlValue &value)
{
    const auto *number = std::get_if<std::int64_t>(&value);
    return number ? *number : 0;
}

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

std::vector<OutstandingInvoiceRow> loadOutstandingInvoices(Connection &c)
{
    std::vector<OutstandingInvoiceRow> rows;
    for (const SqlRow &r : c.query(QStringLiteral(
             "SELECT p.id, p.name, i.invoice_date, i.total_paise - i.paid_paise, i.invoice_type "
             "FROM invoices i JOIN parties p ON p.id = i.party_id "
             "WHERE i.deleted_at IS NULL AND p.deleted_at IS NULL "
             "AND i.invoice_type IN ('sales', 'sales_return', 'purchase', 'purchase_return') "
             "AND i.total_paise - i.paid_paise <> 0 ORDER BY p.name, i.invoice_date"))) {
        rows.push_back({intOf(r.at(0)), std::get<QString>(r.at(1)), intOf(r.at(2)), intOf(r.at(3)),
                        std::get<QString>(r.at(4))});
    }
    return rows;
}

std::vector<PartyBalanceRow> loadPartyBalances(Connection &c)
{
    std::vector<PartyBalanceRow> rows;
    // One pass over the invoices summed by party, then the parties by name: through the party
    // index every invoice was a separate lookup, about twice as slow on a big book.
    for (const SqlRow &r : c.query(QStringLiteral(
             "SELECT p.id, p.name, p.type, IFNULL(s.receivable, 0), IFNULL(s.payable, 0) "
             "FROM parties p LEFT JOIN (SELECT party_id, "
             "SUM(CASE WHEN invoice_type IN ('sales', 'sales_return') "
             "THEN total_paise - paid_paise ELSE 0 END) AS receivable, "
             "SUM(CASE WHEN invoice_type IN ('purchase', 'purchase_return') "
             "THEN total_paise - paid_paise ELSE 0 END) AS payable "
             "FROM invoices NOT INDEXED WHERE deleted_at IS NULL "
             "AND invoice_type IN ('sales', 'sales_return', 'purchase', 'purchase_return') "
             "GROUP BY party_id) s ON s.party_id = p.id "
             "WHERE p.deleted_at IS NULL ORDER BY p.name"))) {
        rows.push_back({intOf(r.at(0)), std::get<QString>(r.at(1)), std::get<QString>(r.at(2)),
                        intOf(r.at(3)), intOf(r.at(4))});
    }
    return rows;
}

std::vector<PartySalePurchaseRow> loadPartySalePurchase(Connection &c, std::int64_t fromMillis,
                                                        std::int64_t toMillis)
{
    std::vector<PartySalePurchaseRow> rows;
    for (const SqlRow &r : c.query(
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
             {fromMillis, toMillis})) {
        rows.push_back(
            {intOf(r.at(0)), std::get<QString>(r.at(1)), intOf(r.at(2)), intOf(r.at(3))});
    }
    return rows;
}

ReportTable buildAgingTable(const std::vector<OutstandingInvoiceRow> &rows, std::int64_t asOfMillis,
                            const QString &note, bool receivables)
{
    struct Party
    {
        QString name;
        std::array<std::int64_t, 4> buckets{};
    };
    std::map<std::int64_t, Party> parties;
    std::vector<std::int64_t> order;
    for (const OutstandingInvoiceRow &row : rows) {
        const bool positive = row.outstandingPaise > 0;
        const QString &type = row.invoiceType;
        const bool counts = receivables
                                ? (type == QLatin1StringView("sales") && positive) ||
                                      (type == QLatin1StringView("purchase_return") && !positive)
                                : (type == QLatin1StringView("purchase") && positive) ||
                                      (type == QLatin1StringView("sales_return") && !positive);
        if (!counts)
            continue;
        auto [it, added] = parties.try_emplace(row.partyId, Party{row.partyName, {}});
        if (added)
            order.push_back(row.partyId);
        const std::int64_t age =
            std::max<std::int64_t>(0, (asOfMillis - row.invoiceDate) / kMillisPerDay);
        it->second.buckets[std::size_t(bucketOf(age))] += std::abs(row.outstandingPaise);
    }
    std::stable_sort(order.begin(), order.end(), [&parties](std::int64_t a, std::int64_t b) {
        return parties.at(a).name < parties.at(b).name;
    });

    ReportTable table;
    table.title =
        receivables ? QStringLiteral("Receivables aging") : QStringLiteral("Payables aging");
    table.note = note;
    table.columns = {text("Party"),       money("0–30 days"), money("31–60 days"),
                     money("61–90 days"), money("90+ days"),  money("Total")};
    std::array<std::int64_t, 4> sums{};
    for (const std::int64_t id : order) {
        const Party &party = parties.at(id);
        std::int64_t total = 0;
        for (const std::int64_t amount : party.buckets)
            total += amount;
        if (total == 0)
            continue;
        ReportRow row;
        row.cells = {party.name};
        for (std::size_t b = 0; b < 4; ++b) {
            row.cells.emplace_back(party.buckets[b]);
            sums[b] += party.buckets[b];
        }
        row.cells.emplace_back(total);
        row.navKeys = partyKeys(id);
        table.rows.push_back(std::move(row));
    }
    if (!table.rows.empty())
        table.totals = ReportRow{{QStringLiteral("Total"), sums[0], sums[1], sums[2], sums[3],
                                  sums[0] + sums[1] + sums[2] + sums[3]},
                                 {}};
    return table;
}

ReportTable buildPartyBalancesTable(const std::vector<PartyBalanceRow> &rows, const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("All-party balances");
    table.note = note;
    table.columns = {text("Party"), text("Type"), money("Receivable"), money("Payable"),
                     money("Net")};
    std::int64_t receivable = 0;
    std::int64_t payable = 0;
    for (const PartyBalanceRow &row : rows) {
        if (row.receivablePaise == 0 && row.payablePaise == 0)
            continue;
        const QString type = row.partyType == QLatin1StringView("vendor") ? QStringLiteral("Vendor")
                             : row.partyType == QLatin1StringView("both")
                                 ? QStringLiteral("Both")
                                 : QStringLiteral("Customer");
        table.rows.push_back(ReportRow{{row.partyName, type, row.receivablePaise, row.payablePaise,
                                        row.receivablePaise - row.payablePaise},
                                       partyKeys(row.partyId)});
        receivable += row.receivablePaise;
        payable += row.payablePaise;
    }
    if (!table.rows.empty())
        table.totals =
            ReportRow{{QStringLiteral("Total"), {}, receivable, payable, receivable - payable}, {}};
    return table;
}

ReportTable buildSalePurchaseByPartyTable(const std::vector<PartySalePurchaseRow> &rows,
                                          const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("Sale/purchase by party");
    table.note = note;
    table.columns = {text("Party"), money("Sale"), money("Purchase")};
    std::int64_t sale = 0;
    std::int64_t purchase = 0;
    for (const PartySalePurchaseRow &row : rows) {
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
        return workerBuilder([receivables](Connection &c, const ReportFilters &f) {
            return buildAgingTable(loadOutstandingInvoices(c), f.range.toMillis - 1,
                                   reportPeriodText(f), receivables);
        });
    };
    return {
        partyDefinition("aging-receivables", "Receivables aging", aging(true)),
        partyDefinition("aging-payables", "Payables aging", aging(false)),
        partyDefinition("party-balances", "All-party balances",
                        workerBuilder([](Connection &c, const ReportFilters &f) {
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
