#include "reports/gst_queries.h"

#include "database/connection.h"
#include "reports/report_builder.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace tarsin {

namespace {

std::int64_t intAt(const SqlRow &row, int i)
{
    const auto *number = std::get_if<std::int64_t>(&row.at(i));
    return number ? *number : 0;
}

QString textAt(const SqlRow &row, int i)
{
    const auto *text = std::get_if<QString>(&row.at(i));
    return text ? *text : QString();
}

std::optional<QString> optTextAt(const SqlRow &row, int i)
{
    const auto *text = std::get_if<QString>(&row.at(i));
    return text ? std::optional<QString>(*text) : std::nullopt;
}

SqlArgs typeArgs(const QStringList &types)
{
    SqlArgs args;
    for (const QString &type : types)
        args.push_back(type);
    return args;
}

const QStringList &salesTypes()
{
    static const QStringList types{QStringLiteral("sales"), QStringLiteral("sales_return")};
    return types;
}

// The serial of a number: its last "/" piece as a whole number, when it is all digits.
std::optional<std::uint64_t> serialOf(const QString &number)
{
    const qsizetype slash = number.lastIndexOf(QLatin1Char('/'));
    const QStringView piece = QStringView(number).mid(slash + 1);
    if (piece.isEmpty() || piece.size() > 18)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar ch : piece) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + std::uint64_t(ch.unicode() - '0');
    }
    return value;
}

} // namespace

QString documentSeriesLetter(const QString &number)
{
    const QStringList pieces = number.split(QLatin1Char('/'));
    if (pieces.size() < 3)
        return {};
    const QString &piece = pieces.at(pieces.size() - 2);
    if (piece.size() == 1 && piece.at(0) >= QLatin1Char('A') && piece.at(0) <= QLatin1Char('Z'))
        return piece;
    return {};
}

bool documentNumberLess(const QString &a, const QString &b)
{
    const std::optional<std::uint64_t> left = serialOf(a);
    const std::optional<std::uint64_t> right = serialOf(b);
    if (left && right && *left != *right)
        return *left < *right;
    return a < b;
}

std::vector<Gstr1Invoice> gstInvoicesOfTypes(Connection &c, std::int64_t from, std::int64_t to,
                                             const QStringList &types)
{
    std::vector<Gstr1Invoice> invoices;
    std::unordered_map<std::int64_t, std::size_t> indexOf;
    const QString in = placeholders(types.size());
    SqlArgs args = typeArgs(types);
    args.push_back(from);
    args.push_back(to);
    for (const SqlRow &r :
         c.query(QStringLiteral(
                     "SELECT il.invoice_id, i.invoice_number, i.invoice_date, i.total_paise, "
                     "i.place_of_supply_state_code, i.invoice_type, p.gstin AS party_gstin, "
                     "i.party_id, p.name, il.tax_rate_bps, il.taxable_paise, il.cgst_paise, "
                     "il.sgst_paise, il.igst_paise, il.cess_paise, il.cess_rate_bps, "
                     "IFNULL(il.hsn_code, ''), il.unit, il.quantity_milli "
                     "FROM invoice_lines il JOIN invoices i ON i.id = il.invoice_id "
                     "LEFT JOIN parties p ON p.id = i.party_id "
                     "WHERE i.deleted_at IS NULL AND il.deleted_at IS NULL "
                     "AND i.invoice_type IN (") +
                     in +
                     QStringLiteral(") AND i.invoice_date >= ? AND i.invoice_date < ? "
                                    "ORDER BY il.invoice_id, il.id"),
                 args)) {
        const std::int64_t id = intAt(r, 0);
        auto [it, added] = indexOf.try_emplace(id, invoices.size());
        if (added) {
            Gstr1Invoice &invoice = invoices.emplace_back();
            invoice.invoiceId = id;
            invoice.invoiceNumber = textAt(r, 1);
            invoice.invoiceDate = intAt(r, 2);
            invoice.totalPaise = intAt(r, 3);
            invoice.placeOfSupplyStateCode = optTextAt(r, 4);
            invoice.invoiceType = textAt(r, 5);
            invoice.partyGstin = optTextAt(r, 6);
            if (!isNull(r.at(7)))
                invoice.partyId = intAt(r, 7);
            invoice.partyName = textAt(r, 8);
        }
        invoices[it->second].lines.push_back({intAt(r, 9), intAt(r, 10), intAt(r, 11), intAt(r, 12),
                                              intAt(r, 13), intAt(r, 14), intAt(r, 15),
                                              textAt(r, 16), textAt(r, 17), intAt(r, 18)});
    }
    for (const SqlRow &r :
         c.query(QStringLiteral("SELECT ch.invoice_id, ch.tax_rate_bps, ch.taxable_paise, "
                                "ch.cgst_paise, ch.sgst_paise, ch.igst_paise "
                                "FROM invoice_charges ch JOIN invoices i ON i.id = ch.invoice_id "
                                "WHERE ch.deleted_at IS NULL AND i.deleted_at IS NULL "
                                "AND i.invoice_type IN (") +
                     in +
                     QStringLiteral(") AND i.invoice_date >= ? AND i.invoice_date < ? "
                                    "ORDER BY ch.invoice_id, ch.sort_order, ch.id"),
                 args)) {
        const auto it = indexOf.find(intAt(r, 0));
        if (it == indexOf.end())
            continue; // no live line: the bill is not part of the list
        invoices[it->second].charges.push_back(
            {intAt(r, 1), intAt(r, 2), intAt(r, 3), intAt(r, 4), intAt(r, 5)});
    }
    return invoices;
}

std::vector<Gstr1Invoice> gstr1Invoices(Connection &c, std::int64_t from, std::int64_t to)
{
    return gstInvoicesOfTypes(c, from, to, salesTypes());
}

std::vector<CategoryRateRow> outwardSuppliesByCategory(Connection &c, std::int64_t from,
                                                       std::int64_t to)
{
    static const QString category =
        QStringLiteral("CASE WHEN i.invoice_type = 'sales_return' THEN 'cn' "
                       "WHEN p.gstin IS NOT NULL AND p.gstin <> '' THEN 'b2b' ELSE 'b2c' END");
    static const QString liveSales =
        QStringLiteral(" JOIN invoices i ON i.id = x.invoice_id LEFT JOIN parties p ON "
                       "p.id = i.party_id WHERE x.deleted_at IS NULL AND i.deleted_at IS NULL "
                       "AND i.invoice_type IN ('sales', 'sales_return') "
                       "AND i.invoice_date >= ? AND i.invoice_date < ?");
    std::vector<CategoryRateRow> rows;
    for (const SqlRow &r : c.query(
             QStringLiteral("SELECT category, rate, SUM(taxable), SUM(cgst), SUM(sgst), "
                            "SUM(igst), SUM(cess) FROM (SELECT ") +
                 category +
                 QStringLiteral(" AS category, x.tax_rate_bps AS rate, x.taxable_paise AS "
                                "taxable, x.cgst_paise AS cgst, x.sgst_paise AS sgst, "
                                "x.igst_paise AS igst, x.cess_paise AS cess FROM invoice_lines x") +
                 liveSales + QStringLiteral(" UNION ALL SELECT ") + category +
                 QStringLiteral(", x.tax_rate_bps, x.taxable_paise, x.cgst_paise, x.sgst_paise, "
                                "x.igst_paise, 0 FROM invoice_charges x") +
                 liveSales + QStringLiteral(") GROUP BY category, rate ORDER BY category, rate"),
             {from, to, from, to})) {
        rows.push_back({textAt(r, 0), intAt(r, 1), intAt(r, 2), intAt(r, 3), intAt(r, 4),
                        intAt(r, 5), intAt(r, 6)});
    }
    return rows;
}

std::vector<HsnRow> hsnSummary(Connection &c, std::int64_t from, std::int64_t to)
{
    std::vector<HsnRow> rows;
    for (const SqlRow &r :
         c.query(QStringLiteral(
                     "SELECT CASE WHEN il.hsn_code IS NULL OR il.hsn_code = '' THEN '—' "
                     "ELSE il.hsn_code END AS hsn, il.tax_rate_bps AS rate, "
                     "SUM(CASE WHEN i.invoice_type = 'sales_return' THEN -il.base_quantity_milli "
                     "ELSE il.base_quantity_milli END), SUM(il.taxable_paise), SUM(il.cgst_paise), "
                     "SUM(il.sgst_paise), SUM(il.igst_paise), SUM(il.cess_paise) "
                     "FROM invoice_lines il JOIN invoices i ON i.id = il.invoice_id "
                     "WHERE il.deleted_at IS NULL AND i.deleted_at IS NULL "
                     "AND i.invoice_type IN ('sales', 'sales_return') "
                     "AND i.invoice_date >= ? AND i.invoice_date < ? "
                     "GROUP BY hsn, rate ORDER BY hsn, rate"),
                 {from, to})) {
        rows.push_back({textAt(r, 0), intAt(r, 1), intAt(r, 2), intAt(r, 3), intAt(r, 4),
                        intAt(r, 5), intAt(r, 6), intAt(r, 7)});
    }
    return rows;
}

std::vector<DocumentSeriesRow> documentSeries(Connection &c, std::int64_t from, std::int64_t to)
{
    std::map<std::pair<int, QString>, std::vector<QString>> groups;
    for (const SqlRow &r :
         c.query(QStringLiteral("SELECT invoice_number, invoice_type = 'sales_return' "
                                "FROM invoices WHERE deleted_at IS NULL "
                                "AND invoice_type IN ('sales', 'sales_return') "
                                "AND invoice_date >= ? AND invoice_date < ?"),
                 {from, to})) {
        const QString number = textAt(r, 0);
        groups[{int(intAt(r, 1)), documentSeriesLetter(number)}].push_back(number);
    }
    std::vector<DocumentSeriesRow> rows;
    for (auto &[key, numbers] : groups) {
        std::sort(numbers.begin(), numbers.end(), documentNumberLess);
        rows.push_back({key.first ? QStringLiteral("credit_note") : QStringLiteral("invoice"),
                        key.second, std::int64_t(numbers.size()), numbers.front(), numbers.back()});
    }
    return rows;
}

std::vector<RateTaxRow> rateWiseTaxTotals(Connection &c, std::int64_t from,
                                          const QStringList &types, std::int64_t to)
{
    const QString in = placeholders(types.size());
    const QString where = QStringLiteral(" JOIN invoices i ON i.id = x.invoice_id WHERE "
                                         "x.deleted_at IS NULL AND i.deleted_at IS NULL "
                                         "AND i.invoice_type IN (") +
                          in + QStringLiteral(") AND i.invoice_date >= ? AND i.invoice_date < ?");
    SqlArgs args = typeArgs(types);
    args.push_back(from);
    args.push_back(to);
    const SqlArgs once = args;
    args.insert(args.end(), once.begin(), once.end());
    std::vector<RateTaxRow> rows;
    for (const SqlRow &r :
         c.query(QStringLiteral("SELECT rate, SUM(taxable), SUM(cgst), SUM(sgst), SUM(igst) "
                                "FROM (SELECT x.tax_rate_bps AS rate, x.taxable_paise AS "
                                "taxable, x.cgst_paise AS cgst, x.sgst_paise AS sgst, "
                                "x.igst_paise AS igst FROM invoice_lines x") +
                     where +
                     QStringLiteral(" UNION ALL SELECT x.tax_rate_bps, x.taxable_paise, "
                                    "x.cgst_paise, x.sgst_paise, x.igst_paise "
                                    "FROM invoice_charges x") +
                     where + QStringLiteral(") GROUP BY rate ORDER BY rate"),
                 args)) {
        rows.push_back({intAt(r, 0), intAt(r, 1), intAt(r, 2), intAt(r, 3), intAt(r, 4)});
    }
    return rows;
}

std::vector<ItcExpenseRow> itcExpensesByRate(Connection &c, std::int64_t from, std::int64_t to)
{
    std::vector<ItcExpenseRow> rows;
    for (const SqlRow &r : c.query(
             QStringLiteral("SELECT IFNULL(gst_rate_bps, 0) AS rate, "
                            "SUM(amount_paise - IFNULL(gst_paise, 0)), SUM(IFNULL(gst_paise, 0)) "
                            "FROM expenses WHERE deleted_at IS NULL AND kind = 'expense' "
                            "AND itc_claimed = 1 AND expense_date >= ? AND expense_date < ? "
                            "GROUP BY rate ORDER BY rate"),
             {from, to})) {
        rows.push_back({intAt(r, 0), intAt(r, 1), intAt(r, 2)});
    }
    return rows;
}

} // namespace tarsin
