/*
 * Works out what parties owe from opening balances, invoices and payments, once as a total per
 * party and once as a dated list for one party. Both statements are assembled from the same SQL
 * fragments, so an invoice or a payment carries the same sign in either. A payment reaches a party
 * through its invoice when it has one and through its own party_id otherwise, so the two payment
 * branches never share a row.
 */
#include "money/payment_sql.h"
#include "money/payments_dao.h"

namespace tarsin {

namespace {

// Signed so that a positive amount raises what the party owes the shop.
QString invoiceAmount()
{
    // The columns carry no table alias, so this fits a SELECT that reads invoices alone. A
    // purchase of 50000 paise gives -50000: the shop owes it.
    return QStringLiteral("CASE WHEN invoice_type IN ('purchase', 'purchase_return') "
                          "THEN -total_paise ELSE total_paise END");
}
QString paymentAmount()
{
    // Needs payments aliased as p. Money received lowers the debt: a sale of 100000 with 30000
    // paid in leaves 70000.
    return QStringLiteral("CASE WHEN p.direction = 'out' THEN p.amount_paise "
                          "ELSE -p.amount_paise END");
}
QString ledgerInvoiceTypes()
{
    // Keeps other invoice types away from two ELSE branches: invoiceAmount would add them as a
    // debt, and the ledger's kind would call them debit notes.
    return QStringLiteral("invoice_type IN ('sales', 'sales_return', 'purchase', "
                          "'purchase_return')");
}

} // namespace

// Adds four signed sources, for example opening 10000, sales 50000 and a payment in of 20000 make
// 40000. The opening branch gives each live party a row even when it has no invoices or payments.
PartyOutstandingMap PaymentsDao::partyOutstanding()
{
    // Each source is summed per party before the union, so the final grouping sees one row per
    // party and source instead of every invoice and payment.
    static const QString sql =
        QStringLiteral("SELECT party_id, SUM(amount) AS balance FROM ("
                       "SELECT id AS party_id, CASE WHEN balance_type = 'payable' "
                       "THEN -opening_balance_paise ELSE opening_balance_paise END AS amount "
                       "FROM parties WHERE deleted_at IS NULL "
                       "UNION ALL SELECT party_id, SUM(")
        + invoiceAmount()
        + QStringLiteral(") FROM invoices WHERE deleted_at IS NULL AND party_id IS NOT NULL AND ")
        + ledgerInvoiceTypes()
        + QStringLiteral(" GROUP BY party_id "
                         "UNION ALL SELECT i.party_id, SUM(")
        + paymentAmount()
        + QStringLiteral(") FROM payments p JOIN invoices i ON i.id = p.invoice_id "
                         "WHERE p.deleted_at IS NULL AND i.deleted_at IS NULL "
                         "AND i.party_id IS NOT NULL AND ")
        + paymentSql::notBounced()
        + QStringLiteral(" GROUP BY i.party_id "
                         "UNION ALL SELECT p.party_id, SUM(")
        + paymentAmount()
        + QStringLiteral(") FROM payments p WHERE p.deleted_at IS NULL AND p.invoice_id IS NULL "
                         "AND p.party_id IS NOT NULL AND ")
        + paymentSql::notBounced()
        + QStringLiteral(" GROUP BY p.party_id) GROUP BY party_id");
    PartyOutstandingMap map;
    const auto rows = connection().query(sql);
    map.reserve(static_cast<qsizetype>(rows.size()));
    // The outer GROUP BY yields a party once, so no insert replaces an earlier one.
    for (const SqlRow &row : rows)
        map.insert(std::get<std::int64_t>(row.at(0)), std::get<std::int64_t>(row.at(1)));
    return map;
}

// The opening balance is not among the entries: a running balance has to start from it to end at
// the figure of partyOutstanding.
std::vector<PartyLedgerEntry> PaymentsDao::getPartyLedgerEntries(std::int64_t partyId)
{
    static const QString sql =
        QStringLiteral("SELECT CASE invoice_type WHEN 'sales' THEN 'invoice' "
                       "WHEN 'sales_return' THEN 'credit_note' WHEN 'purchase' THEN 'purchase' "
                       "ELSE 'debit_note' END AS kind, invoice_date AS date, "
                       "invoice_number AS ref, ")
        + invoiceAmount()
        + QStringLiteral(" AS amount FROM invoices WHERE party_id = ?1 AND deleted_at IS NULL AND ")
        + ledgerInvoiceTypes()
        + QStringLiteral(" UNION ALL SELECT CASE WHEN p.direction = 'out' THEN 'payment_out' "
                         "ELSE 'payment' END, p.payment_date, i.invoice_number, ")
        + paymentAmount()
        + QStringLiteral(" FROM invoices i JOIN payments p ON p.invoice_id = i.id "
                         "WHERE i.party_id = ?1 AND i.deleted_at IS NULL "
                         "AND p.deleted_at IS NULL AND ")
        + paymentSql::notBounced()
        + QStringLiteral(" UNION ALL SELECT CASE WHEN p.direction = 'out' THEN 'on_account_out' "
                         "ELSE 'on_account_in' END, p.payment_date, '', ")
        + paymentAmount()
        + QStringLiteral(" FROM payments p WHERE p.party_id = ?1 AND p.invoice_id IS NULL "
                         "AND p.deleted_at IS NULL AND ")
        + paymentSql::notBounced() + QStringLiteral(" ORDER BY date");
    const auto rows = connection().query(sql, {partyId});
    std::vector<PartyLedgerEntry> entries;
    entries.reserve(rows.size());
    for (const SqlRow &row : rows) {
        // Read by position, so the SELECT order must stay kind, date, ref, amount. On-account rows
        // select '' as ref because a NULL would make std::get<QString> throw.
        entries.push_back({std::get<QString>(row.at(0)), std::get<std::int64_t>(row.at(1)),
                           std::get<QString>(row.at(2)), std::get<std::int64_t>(row.at(3))});
    }
    return entries;
}

} // namespace tarsin
