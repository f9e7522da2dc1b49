/*
 * Works out what parties owe the shop, in paise, where a negative amount means the shop owes the
 * party. Current balances are read from kept_party_balances, while earlier balances, the ledger
 * and statement lines are built from invoices and payments. These queries share the sign and
 * filter fragments below, so a change to one fragment reaches all of them. A statement is gathered
 * by partyStatementLines, and partyLineRefs then finds the document numbers for whichever lines
 * the caller passes.
 */
#include "parties/party_balances_dao.h"

#include "database/result_shape.h"
#include "database/sql_cursor.h"
#include "parties/payment_sql.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace tarsin {

namespace {

// Signed so that a positive amount raises what the party owes the shop.
QString invoiceAmount()
{
    // A purchase of 5000 gives -5000. Returns take the same sign rule as the type they reverse, so
    // a return moves the balance the other way only when its stored total is negative. The columns
    // carry no alias, so the fragment fits queries that read invoices alone.
    return QStringLiteral("CASE WHEN invoice_type IN ('purchase', 'purchase_return') "
                          "THEN -total_paise ELSE total_paise END");
}
QString paymentAmount()
{
    // Expects payments under the alias p. After a sale of 10000, an incoming payment of 4000
    // counts as -4000 and leaves 6000 owed.
    return QStringLiteral("CASE WHEN p.direction = 'out' THEN p.amount_paise "
                          "ELSE -p.amount_paise END");
}
QString ledgerInvoiceTypes()
{
    // Has to begin with the column name, since partyBalancesBeforeText puts a "+" directly in
    // front of it.
    return QStringLiteral("invoice_type IN ('sales', 'sales_return', 'purchase', "
                          "'purchase_return')");
}

// The ledger's entries go through the typed reader instead of one SqlRow each.
const ColumnInfo ledgerEntryColumnsPartyBalancesDao[] = {
    resultShape::column<&PartyLedgerEntry::kind>("kind"),
    resultShape::column<&PartyLedgerEntry::date>("date"),
    resultShape::column<&PartyLedgerEntry::ref>("ref"),
    resultShape::column<&PartyLedgerEntry::amountPaise>("amount"),
};
// Maps the four aliases that the ledger query selects. Its part and seq columns have no field
// here; they are selected because a compound query can only be ordered by its result columns.
const TableInfo ledgerEntryShapePartyBalancesDao{
    "party_ledger_entries", "PartyLedgerEntry", nullptr, ledgerEntryColumnsPartyBalancesDao, {}};

// The rows of every party's ledger dated before ?1, summed by party in SQL: each part is
// read in party order from a covering index, so nothing is sorted and a few rows per party
// come back. The "+" terms keep the planner off the indexes by type and date, which would
// make it look up every bill; the openings are one row per party beside them.
QString partyBalancesBeforeText()
{
    // Gives up to four rows per party: opening, bills, payments against bills, and payments on
    // account. The last part takes only payments without an invoice, so one that names both an
    // invoice and a party is not counted twice. A payable opening of 2000, sales of 10000 and
    // receipts of 3000 add up to -2000 + 10000 - 3000 = 5000.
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

// Summed as the rows are stepped: the map is all the parties list keeps.
PartyOutstandingMap sumByParty(Connection &connection, const QString &sql, const SqlArgs &args)
{
    // Expects the party id in column 0 and the amount in column 1. A party may appear in several
    // rows: its entry starts at zero and each row is added to it.
    PartyOutstandingMap map;
    connection.eachRow(sql, args,
                       [&map](const SqlCursor &row) { map[row.intAt(0)] += row.intAt(1); });
    return map;
}

} // namespace

// The zero rows give every live party an entry even when nothing is owed. A live party with a
// balance of 7500 therefore comes back twice, as 0 and 7500, and whoever runs this text has to add
// the rows up.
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
    // The subquery inside COALESCE makes sure that one row comes back, so a party without a kept
    // balance reads as 0 and std::get finds an integer.
    static const QString sql = QStringLiteral(
        "SELECT COALESCE((SELECT balance_paise FROM kept_party_balances WHERE party_id = ?), 0)");
    return std::get<std::int64_t>(connection().queryValue(sql, {partyId}));
}

const QString &PartyBalancesDao::partyBalancesBeforeSql()
{
    static const QString sql = partyBalancesBeforeText();
    return sql;
}

// The instant itself is excluded: a bill dated exactly instantMillis is not in the sum. The one
// argument serves every ?1 in the text.
PartyOutstandingMap PartyBalancesDao::partyBalancesBefore(std::int64_t instantMillis)
{
    return sumByParty(connection(), partyBalancesBeforeSql(), {instantMillis});
}

// The first SELECT names the columns for all three. On the same date, part puts bills before their
// payments and those before payments on account, and seq then orders by row id. A payment against
// a bill is found through the invoice's party and shows that invoice's number; one on account has
// an empty ref. The opening balance is not among the rows.
const QString &PartyBalancesDao::partyLedgerSql()
{
    static const QString sql =
        QStringLiteral("SELECT CASE invoice_type WHEN 'sales' THEN 'invoice' "
                       "WHEN 'sales_return' THEN 'credit_note' WHEN 'purchase' THEN 'purchase' "
                       "ELSE 'debit_note' END AS kind, invoice_date AS date, "
                       "invoice_number AS ref, ") +
        invoiceAmount() +
        QStringLiteral(" AS amount, 1 AS part, id AS seq FROM invoices WHERE party_id = ?1 "
                       "AND deleted_at IS NULL AND ") +
        ledgerInvoiceTypes() +
        QStringLiteral(" UNION ALL SELECT CASE WHEN p.direction = 'out' THEN 'payment_out' "
                       "ELSE 'payment' END, p.payment_date, i.invoice_number, ") +
        paymentAmount() +
        QStringLiteral(", 2, p.id FROM invoices i JOIN payments p ON p.invoice_id = i.id "
                       "WHERE i.party_id = ?1 AND i.deleted_at IS NULL "
                       "AND p.deleted_at IS NULL AND ") +
        paymentSql::notBounced() +
        QStringLiteral(" UNION ALL SELECT CASE WHEN p.direction = 'out' THEN 'on_account_out' "
                       "ELSE 'on_account_in' END, p.payment_date, '', ") +
        paymentAmount() +
        QStringLiteral(", 3, p.id FROM payments p WHERE p.party_id = ?1 AND p.invoice_id IS NULL "
                       "AND p.deleted_at IS NULL AND ") +
        paymentSql::notBounced() + QStringLiteral(" ORDER BY date, part, seq");
    return sql;
}

// Every part returns date, row id, kind code and amount in this order, because partyStatementLines
// reads them by position. Codes 0 to 3 are bills, 4 and 5 payments against bills, 6 and 7 payments
// on account, the odd code of each payment pair being money out. There is no lower date bound,
// since earlier rows are needed for the opening.
const std::vector<PartyBalancesDao::LinesPart> &PartyBalancesDao::partyLinesSql()
{
    // The same rows as the ledger, narrow: each part from its covering index, sorted by the
    // caller (a busy party's few thousand rows).
    static const std::vector<LinesPart> parts = {
        {1, QStringLiteral("SELECT invoice_date, id, CASE invoice_type WHEN 'sales' THEN 0 "
                           "WHEN 'sales_return' THEN 1 WHEN 'purchase' THEN 2 ELSE 3 END, ") +
                invoiceAmount() +
                QStringLiteral(" FROM invoices WHERE party_id = ?1 AND deleted_at IS NULL AND ") +
                ledgerInvoiceTypes() + QStringLiteral(" AND invoice_date < ?2")},
        {2, QStringLiteral("SELECT p.payment_date, p.id, CASE WHEN p.direction = 'out' THEN 5 "
                           "ELSE 4 END, ") +
                paymentAmount() +
                QStringLiteral(" FROM invoices i JOIN payments p ON p.invoice_id = i.id "
                               "WHERE i.party_id = ?1 AND i.deleted_at IS NULL "
                               "AND p.deleted_at IS NULL AND ") +
                paymentSql::notBounced() + QStringLiteral(" AND p.payment_date < ?2")},
        {3, QStringLiteral("SELECT p.payment_date, p.id, CASE WHEN p.direction = 'out' THEN 7 "
                           "ELSE 6 END, ") +
                paymentAmount() +
                QStringLiteral(" FROM payments p WHERE p.party_id = ?1 AND p.invoice_id IS NULL "
                               "AND p.deleted_at IS NULL AND ") +
                paymentSql::notBounced() + QStringLiteral(" AND p.payment_date < ?2")},
    };
    return parts;
}

// The ids arrive as one JSON array, so the text stays the same however many there are. INDEXED BY
// makes SQLite refuse the statement if that index is missing, so renaming or dropping the index
// breaks this lookup.
const QString &PartyBalancesDao::partyLineRefSql(std::uint8_t part)
{
    static const QString bills =
        QStringLiteral("SELECT id, invoice_number FROM invoices INDEXED BY perf_invoices_id_number "
                       "WHERE id IN (SELECT value FROM json_each(?1))");
    static const QString payments =
        QStringLiteral("SELECT p.id, i.invoice_number FROM payments p JOIN invoices i "
                       "ON i.id = p.invoice_id WHERE p.id IN (SELECT value FROM json_each(?1))");
    static const QString onAccount =
        QStringLiteral("SELECT id, '' FROM payments WHERE id IN (SELECT value FROM json_each(?1))");
    return part == 1 ? bills : (part == 2 ? payments : onAccount);
}

// Covers from up to but not including to. The opening passed in must already follow the sign rule
// of this code: positive when the party owes.
PartyStatementLines PartyBalancesDao::partyStatementLines(std::int64_t partyId,
                                                          std::int64_t signedOpening,
                                                          std::int64_t from, std::int64_t to)
{
    PartyStatementLines statement;
    statement.opening = signedOpening;
    for (const LinesPart &part : partyLinesSql()) {
        connection().eachRow(part.sql, {partyId, to}, [&](const SqlCursor &row) {
            const std::int64_t date = row.intAt(0);
            const std::int64_t amount = row.intAt(3);
            // With an opening of 1000 and from at 100, a sale of 5000 dated 90 lifts the opening
            // to 6000, while a receipt of 2000 dated 150 becomes a line of -2000.
            if (date < from)
                statement.opening += amount;
            else
                statement.lines.push_back({date, amount, 0, row.intAt(1), part.part,
                                           static_cast<std::uint8_t>(row.intAt(2))});
        });
    }
    // The same order as the ledger query. Bills and payments number their rows separately, so an
    // invoice and a payment can share a seq, and part has to be compared first. Sorting comes
    // before the fold, which thus gets the lines in statement order.
    std::sort(statement.lines.begin(), statement.lines.end(),
              [](const PartyStatementLine &a, const PartyStatementLine &b) {
                  return std::tie(a.date, a.part, a.seq) < std::tie(b.date, b.part, b.seq);
              });
    foldPartyStatementLines(statement);
    return statement;
}

// The result matches lines by index, and a line whose row is not found keeps an empty string. Each
// part and seq pair should occur once, because wanted holds a single index per seq.
std::vector<QString> PartyBalancesDao::partyLineRefs(std::span<const PartyStatementLine> lines)
{
    std::vector<QString> refs(lines.size());
    // Looked up part by part because a seq identifies a row only within its part. A part with no
    // lines costs no query.
    for (const std::uint8_t part : {1, 2, 3}) {
        QHash<std::int64_t, std::size_t> wanted;
        QString ids;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].part != part)
                continue;
            wanted.insert(lines[i].seq, i);
            ids +=
                (ids.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(lines[i].seq);
        }
        if (wanted.isEmpty())
            continue;
        // Lines with seq 12 and 15 are sent as the text [12,15]. Rows may come back in any order,
        // so each one is placed through the index kept in wanted.
        connection().eachRow(partyLineRefSql(part),
                             {QString(QLatin1Char('[') + ids + QLatin1Char(']'))},
                             [&](const SqlCursor &row) {
                                 const auto at = wanted.constFind(row.intAt(0));
                                 if (at != wanted.cend())
                                     refs[*at] = row.textAt(1);
                             });
    }
    return refs;
}

std::vector<PartyLedgerEntry> PartyBalancesDao::getPartyLedgerEntries(std::int64_t partyId)
{
    // The entries keep the order of the SQL, so they need no sorting here.
    return resultShape::read<PartyLedgerEntry>(connection(), partyLedgerSql(), {partyId},
                                               ledgerEntryShapePartyBalancesDao);
}

} // namespace tarsin
