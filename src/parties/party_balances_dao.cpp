#include "parties/party_balances_dao.h"

#include "database/result_shape.h"
#include "parties/payment_sql.h"

namespace tarsin {

namespace {

// Signed so that a positive amount raises what the party owes the shop.
QString invoiceAmount()
{
    return QStringLiteral("CASE WHEN invoice_type IN ('purchase', 'purchase_return') "
                          "THEN -total_paise ELSE total_paise END");
}
QString paymentAmount()
{
    return QStringLiteral("CASE WHEN p.direction = 'out' THEN p.amount_paise "
                          "ELSE -p.amount_paise END");
}
QString ledgerInvoiceTypes()
{
    return QStringLiteral("invoice_type IN ('sales', 'sales_return', 'purchase', "
                          "'purchase_return')");
}

// One signed amount of the outstanding map. A quarter of a million of them come back, so
// they and the ledger's entries go through the typed reader instead of one SqlRow each.
struct PartyAmount
{
    std::int64_t partyId = 0;
    std::int64_t amount = 0;
};

const ColumnInfo partyAmountColumns[] = {
    resultShape::column<&PartyAmount::partyId>("party_id"),
    resultShape::column<&PartyAmount::amount>("amount"),
};
const TableInfo partyAmountShape{"party_amounts", "PartyAmount", nullptr, partyAmountColumns, {}};

const ColumnInfo ledgerEntryColumns[] = {
    resultShape::column<&PartyLedgerEntry::kind>("kind"),
    resultShape::column<&PartyLedgerEntry::date>("date"),
    resultShape::column<&PartyLedgerEntry::ref>("ref"),
    resultShape::column<&PartyLedgerEntry::amountPaise>("amount"),
};
const TableInfo ledgerEntryShape{
    "party_ledger_entries", "PartyLedgerEntry", nullptr, ledgerEntryColumns, {}};

// The rows of every party's ledger dated before ?1, summed by party in SQL: each part is
// read in party order from a covering index, so nothing is sorted and a few rows per party
// come back. The "+" terms keep the planner off the indexes by type and date, which would
// make it look up every bill; the openings are one row per party beside them.
QString partyBalancesBeforeText()
{
    return QStringLiteral("SELECT id AS party_id, CASE WHEN balance_type = 'payable' "
                          "THEN -opening_balance_paise ELSE opening_balance_paise END AS amount "
                          "FROM parties WHERE deleted_at IS NULL "
                          "UNION ALL SELECT party_id, SUM(") +
           invoiceAmount() +
           QStringLiteral(") FROM invoices WHERE party_id IS NOT NULL AND deleted_at IS NULL "
                          "AND +") +
           ledgerInvoiceTypes() +
           QStringLiteral(" AND +invoice_date < ?1 GROUP BY party_id "
                          "UNION ALL SELECT i.party_id, SUM(") +
           paymentAmount() +
           QStringLiteral(") FROM invoices i JOIN payments p ON p.invoice_id = i.id "
                          "WHERE i.party_id IS NOT NULL AND i.deleted_at IS NULL "
                          "AND p.deleted_at IS NULL AND ") +
           paymentSql::notBounced() +
           QStringLiteral(" AND p.payment_date < ?1 GROUP BY i.party_id "
                          "UNION ALL SELECT p.party_id, SUM(") +
           paymentAmount() +
           QStringLiteral(") FROM payments p WHERE p.party_id IS NOT NULL "
                          "AND +p.invoice_id IS NULL AND p.deleted_at IS NULL AND ") +
           paymentSql::notBounced() +
           QStringLiteral(" AND p.payment_date < ?1 GROUP BY p.party_id");
}

PartyOutstandingMap sumByParty(Connection &connection, const QString &sql, const SqlArgs &args)
{
    PartyOutstandingMap map;
    for (const PartyAmount &row :
         resultShape::read<PartyAmount>(connection, sql, args, partyAmountShape))
        map[row.partyId] += row.amount;
    return map;
}

} // namespace

const QString &PartyBalancesDao::partyOutstandingSql()
{
    // The balances are kept with every write (kept_party_balances, whose row 0 is the bills
    // without a party): every live party, and a deleted one only while it still has a balance.
    static const QString sql =
        QStringLiteral("SELECT id AS party_id, 0 AS amount FROM parties WHERE deleted_at IS NULL "
                       "UNION ALL SELECT party_id, balance_paise FROM kept_party_balances "
                       "WHERE party_id <> 0 AND balance_paise <> 0");
    return sql;
}

PartyOutstandingMap PartyBalancesDao::partyOutstanding()
{
    return sumByParty(connection(), partyOutstandingSql(), {});
}

std::int64_t PartyBalancesDao::partyBalance(std::int64_t partyId)
{
    static const QString sql = QStringLiteral(
        "SELECT COALESCE((SELECT balance_paise FROM kept_party_balances WHERE party_id = ?), 0)");
    return std::get<std::int64_t>(connection().queryValue(sql, {partyId}));
}

const QString &PartyBalancesDao::partyBalancesBeforeSql()
{
    static const QString sql = partyBalancesBeforeText();
    return sql;
}

PartyOutstandingMap PartyBalancesDao::partyBalancesBefore(std::int64_t instantMillis)
{
    return sumByParty(connection(), partyBalancesBeforeSql(), {instantMillis});
}

const QString &PartyBalancesDao::partyLedgerSql()
{
    static const QString sql =
        QStringLiteral("SELECT CASE invoice_type WHEN 'sales' THEN 'invoice' "
                       "WHEN 'sales_return' THEN 'credit_note' WHEN 'purchase' THEN 'purchase' "
                       "ELSE 'debit_note' END AS kind, invoice_date AS date, "
                       "invoice_number AS ref, ") +
        invoiceAmount() +
        QStringLiteral(" AS amount FROM invoices WHERE party_id = ?1 AND deleted_at IS NULL AND ") +
        ledgerInvoiceTypes() +
        QStringLiteral(" UNION ALL SELECT CASE WHEN p.direction = 'out' THEN 'payment_out' "
                       "ELSE 'payment' END, p.payment_date, i.invoice_number, ") +
        paymentAmount() +
        QStringLiteral(" FROM invoices i JOIN payments p ON p.invoice_id = i.id "
                       "WHERE i.party_id = ?1 AND i.deleted_at IS NULL "
                       "AND p.deleted_at IS NULL AND ") +
        paymentSql::notBounced() +
        QStringLiteral(" UNION ALL SELECT CASE WHEN p.direction = 'out' THEN 'on_account_out' "
                       "ELSE 'on_account_in' END, p.payment_date, '', ") +
        paymentAmount() +
        QStringLiteral(" FROM payments p WHERE p.party_id = ?1 AND p.invoice_id IS NULL "
                       "AND p.deleted_at IS NULL AND ") +
        paymentSql::notBounced() + QStringLiteral(" ORDER BY date");
    return sql;
}

std::vector<PartyLedgerEntry> PartyBalancesDao::getPartyLedgerEntries(std::int64_t partyId)
{
    return resultShape::read<PartyLedgerEntry>(connection(), partyLedgerSql(), {partyId},
                                               ledgerEntryShape);
}

} // namespace tarsin
