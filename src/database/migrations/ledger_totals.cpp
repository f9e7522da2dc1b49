/*
 * Builds the SQL that keeps two tables of running sums over invoices and payments, one by party
 * and one by money account, and installs it in the database. Small helpers return SQL expressions
 * for the row alias they are given, NEW or OLD; addTo turns a key and an amount into an upsert,
 * and triggers() joins those into the bodies of the triggers. keepLedgerTotals looks for the
 * tables and triggers by name and, if one is missing, fills both tables from the rows and makes
 * the triggers again. The counting rules are written twice, in the helpers and in the from-scratch
 * queries, so a change to one has to be made in the other.
 */
#include "database/migrations/ledger_totals.h"

#include "database/connection.h"

#include <QStringList>

namespace tarsin {

namespace {

// What one bill row (`r`: NEW or OLD) adds to its party, its live payments included: a
// payment of a bill belongs to the bill's party, so moving or deleting the bill moves them.
QString billShare(const QString &r)
{
    // A sales bill of 10000 with a live 'in' payment of 4000 gives 10000 - 4000 = 6000; a purchase
    // of 10000 with an 'out' payment of 4000 gives -6000. A bill of another type adds 0 itself,
    // but its payments still count. COALESCE matters for a cheque with a NULL status: without it
    // the NOT would give NULL and the WHERE would drop a payment that should count.
    return QStringLiteral(
               "CASE WHEN %1.deleted_at IS NULL AND %1.party_id IS NOT NULL THEN "
               "(CASE WHEN %1.invoice_type IN ('purchase', 'purchase_return') THEN "
               "-%1.total_paise WHEN %1.invoice_type IN ('sales', 'sales_return') THEN "
               "%1.total_paise ELSE 0 END) + (SELECT COALESCE(SUM(CASE WHEN p.direction = 'out' "
               "THEN p.amount_paise ELSE -p.amount_paise END), 0) FROM payments p "
               "WHERE p.invoice_id = %1.id AND p.deleted_at IS NULL AND NOT (p.method = "
               "'cheque' AND COALESCE(p.cheque_status, '') = 'bounced')) ELSE 0 END")
        .arg(r);
}

// The party a payment row counts for: its own on account, else its live bill's.
QString paymentParty(const QString &r)
{
    // A deleted or absent bill makes the subquery NULL, and addTo then skips the payment. That
    // prevents double counting: deleting the bill has already taken its payments out through
    // billShare, and a payment stored before its bill is picked up when the bill is inserted.
    return QStringLiteral("CASE WHEN %1.invoice_id IS NULL THEN %1.party_id ELSE (SELECT "
                          "i.party_id FROM invoices i WHERE i.id = %1.invoice_id AND "
                          "i.deleted_at IS NULL) END")
        .arg(r);
}

// Signed from the party's side: an 'in' payment of 4000 gives -4000, as the party then owes less,
// and an 'out' payment gives +4000. Deleted payments and bounced cheques give 0. Whether the
// payment's bill is live is not tested here but in paymentParty.
QString paymentShare(const QString &r)
{
    return QStringLiteral("CASE WHEN %1.deleted_at IS NULL AND NOT (%1.method = 'cheque' AND "
                          "COALESCE(%1.cheque_status, '') = 'bounced') THEN CASE WHEN "
                          "%1.direction = 'out' THEN %1.amount_paise ELSE -%1.amount_paise END "
                          "ELSE 0 END")
        .arg(r);
}

// The parentheses make the minus cover the whole expression, whatever operators it holds.
QString negated(const QString &amount)
{
    return QStringLiteral("-(") + amount + QLatin1Char(')');
}

// Adds `amount` to the sum of `key` in a table of sums; nothing without a key or an amount.
QString addTo(const char *table, const char *keyColumn, const QString &key, const QString &amount)
{
    // The inner SELECT names the key and amount so that the WHERE can test them. The key test is
    // needed because SQLite would give a NULL in an INTEGER PRIMARY KEY a fresh row id, booking
    // the amount to an unrelated party. With 6000 stored, an amount of -4000 leaves 2000; a sum
    // that comes down to 0 keeps its row.
    return QStringLiteral("INSERT INTO %1 (%2, amount_paise) "
                          "SELECT k, amount FROM (SELECT %3 AS k, %4 AS amount) "
                          "WHERE k IS NOT NULL AND amount <> 0 ON CONFLICT (%2) "
                          "DO UPDATE SET amount_paise = amount_paise + excluded.amount_paise;")
        .arg(QLatin1StringView(table), QLatin1StringView(keyColumn), key, amount);
}

QString add(const QString &party, const QString &amount)
{
    return addTo("party_ledger_totals", "party_id", party, amount);
}

// The account a payment row moves money on: a non-cheque payment's own, a cleared cheque's
// deposit account (else its own); open, unset and bounced cheques move none.
QString paymentAccount(const QString &r)
{
    // With no ELSE, a cheque that has not cleared yields a NULL key, which addTo skips. When its
    // status turns to 'cleared', the update trigger therefore takes away nothing for OLD and adds
    // the amount for NEW.
    return QStringLiteral("CASE WHEN %1.method <> 'cheque' THEN %1.account_uuid WHEN "
                          "%1.method = 'cheque' AND %1.cheque_status = 'cleared' THEN COALESCE("
                          "%1.cheque_deposit_account_uuid, %1.account_uuid) END")
        .arg(r);
}

// The opposite sign to paymentShare: here 'in' raises the sum, because it is the account's money
// and not the party's debt. Cheque status is left to paymentAccount, so the two must be used
// together.
QString accountShare(const QString &r)
{
    return QStringLiteral("CASE WHEN %1.deleted_at IS NULL THEN CASE WHEN %1.direction = 'out' "
                          "THEN -%1.amount_paise ELSE %1.amount_paise END ELSE 0 END")
        .arg(r);
}

// Pass OLD with negate set to take a row's former effect out, and NEW without it to put the
// present one in.
QString addToAccount(const QString &r, bool negate)
{
    return addTo("account_payment_totals", "account_uuid", paymentAccount(r),
                 negate ? negated(accountShare(r)) : accountShare(r));
}

// One trigger to install. The name must be the one in the CREATE TRIGGER statement, since
// keepLedgerTotals finds and drops triggers by it.
struct Trigger
{
    const char *name;
    QString statement;
};

// The update triggers take the OLD share from the OLD key and then add the NEW share to the NEW
// key. A bill of 10000 moved from party 1 to party 2 thus gives -10000 to the first and +10000 to
// the second, and a changed amount or a soft delete needs no case of its own.
QList<Trigger> triggers()
{
    // IS NOT compares NULLs as values. With <>, a deleted_at going from NULL to a time would
    // compare as NULL and the trigger would not run.
    const QString billChanged = QStringLiteral(
        "OLD.party_id IS NOT NEW.party_id OR OLD.deleted_at IS NOT NEW.deleted_at OR "
        "OLD.invoice_type IS NOT NEW.invoice_type OR OLD.total_paise IS NOT NEW.total_paise");
    // Has to name the columns that paymentParty and paymentShare read from the payment row, as
    // does the trigger's UPDATE OF list; a column left out of either would let the sum go stale.
    const QString paymentChanged = QStringLiteral(
        "OLD.invoice_id IS NOT NEW.invoice_id OR OLD.party_id IS NOT NEW.party_id OR "
        "OLD.deleted_at IS NOT NEW.deleted_at OR OLD.method IS NOT NEW.method OR "
        "OLD.cheque_status IS NOT NEW.cheque_status OR OLD.direction IS NOT NEW.direction OR "
        "OLD.amount_paise IS NOT NEW.amount_paise");
    const QString o = QStringLiteral("OLD");
    const QString n = QStringLiteral("NEW");
    return {
        {"ledger_totals_bill_insert",
         QStringLiteral("CREATE TRIGGER ledger_totals_bill_insert AFTER INSERT ON invoices "
                        "BEGIN ") +
             add(QStringLiteral("NEW.party_id"), billShare(n)) + QStringLiteral(" END")},
        {"ledger_totals_bill_update",
         QStringLiteral("CREATE TRIGGER ledger_totals_bill_update AFTER UPDATE OF party_id, "
                        "deleted_at, invoice_type, total_paise ON invoices WHEN ") +
             billChanged + QStringLiteral(" BEGIN ") +
             add(QStringLiteral("OLD.party_id"), negated(billShare(o))) +
             add(QStringLiteral("NEW.party_id"), billShare(n)) + QStringLiteral(" END")},
        // Before: the bill's payments still reach it.
        {"ledger_totals_bill_delete",
         QStringLiteral("CREATE TRIGGER ledger_totals_bill_delete BEFORE DELETE ON invoices "
                        "BEGIN ") +
             add(QStringLiteral("OLD.party_id"), negated(billShare(o))) + QStringLiteral(" END")},
        {"ledger_totals_payment_insert",
         QStringLiteral("CREATE TRIGGER ledger_totals_payment_insert AFTER INSERT ON payments "
                        "BEGIN ") +
             add(paymentParty(n), paymentShare(n)) + QStringLiteral(" END")},
        {"ledger_totals_payment_update",
         QStringLiteral("CREATE TRIGGER ledger_totals_payment_update AFTER UPDATE OF invoice_id, "
                        "party_id, deleted_at, method, cheque_status, direction, amount_paise "
                        "ON payments WHEN ") +
             paymentChanged + QStringLiteral(" BEGIN ") +
             add(paymentParty(o), negated(paymentShare(o))) +
             add(paymentParty(n), paymentShare(n)) + QStringLiteral(" END")},
        {"ledger_totals_payment_delete",
         QStringLiteral("CREATE TRIGGER ledger_totals_payment_delete AFTER DELETE ON payments "
                        "BEGIN ") +
             add(paymentParty(o), negated(paymentShare(o))) + QStringLiteral(" END")},
        {"account_totals_payment_insert",
         QStringLiteral("CREATE TRIGGER account_totals_payment_insert AFTER INSERT ON payments "
                        "BEGIN ") +
             addToAccount(n, false) + QStringLiteral(" END")},
        {"account_totals_payment_update",
         QStringLiteral("CREATE TRIGGER account_totals_payment_update AFTER UPDATE OF "
                        "deleted_at, method, cheque_status, account_uuid, "
                        "cheque_deposit_account_uuid, direction, amount_paise ON payments WHEN "
                        "OLD.deleted_at IS NOT NEW.deleted_at OR OLD.method IS NOT NEW.method OR "
                        "OLD.cheque_status IS NOT NEW.cheque_status OR OLD.account_uuid IS NOT "
                        "NEW.account_uuid OR OLD.cheque_deposit_account_uuid IS NOT "
                        "NEW.cheque_deposit_account_uuid OR OLD.direction IS NOT NEW.direction "
                        "OR OLD.amount_paise IS NOT NEW.amount_paise BEGIN ") +
             addToAccount(o, true) + addToAccount(n, false) + QStringLiteral(" END")},
        {"account_totals_payment_delete",
         QStringLiteral("CREATE TRIGGER account_totals_payment_delete AFTER DELETE ON payments "
                        "BEGIN ") +
             addToAccount(o, true) + QStringLiteral(" END")},
    };
}

} // namespace

// Adds up bills and payments as two sets of signed amounts: a sales bill of 10000, 4000 paid in on
// it and 1000 paid in on account give 5000. The LEFT JOIN keeps payments on account, which have no
// bill; a payment whose bill row is absent falls out because the joined party_id is NULL.
const QString &ledgerTotalsFromScratchSql()
{
    // Both tables front to back, each payment reaching its bill by rowid; the planner is kept
    // off the indexes by party, whose random look-ups cost more than the scans.
    static const QString sql = QStringLiteral(
        "SELECT party_id, SUM(amount) AS amount_paise FROM ("
        "SELECT party_id, CASE WHEN invoice_type IN ('purchase', 'purchase_return') THEN "
        "-total_paise ELSE total_paise END AS amount FROM invoices WHERE deleted_at IS NULL "
        "AND +party_id IS NOT NULL AND invoice_type IN ('sales', 'sales_return', 'purchase', "
        "'purchase_return') "
        "UNION ALL SELECT CASE WHEN p.invoice_id IS NULL THEN p.party_id ELSE i.party_id END, "
        "CASE WHEN p.direction = 'out' THEN p.amount_paise ELSE -p.amount_paise END "
        "FROM payments p NOT INDEXED LEFT JOIN invoices i ON i.id = p.invoice_id "
        "WHERE p.deleted_at IS NULL AND NOT (p.method = 'cheque' AND "
        "COALESCE(p.cheque_status, '') = 'bounced') AND ((p.invoice_id IS NULL AND "
        "p.party_id IS NOT NULL) OR (i.deleted_at IS NULL AND i.party_id IS NOT NULL))) "
        "GROUP BY party_id HAVING SUM(amount) <> 0");
    return sql;
}

const QString &accountTotalsFromScratchSql()
{
    // GROUP BY 1 groups by the CASE and not by the stored account_uuid column, so a cheque cleared
    // into an account and a cash payment on that account land in the same sum.
    static const QString sql = QStringLiteral(
        "SELECT CASE WHEN method <> 'cheque' THEN account_uuid ELSE "
        "COALESCE(cheque_deposit_account_uuid, account_uuid) END AS account_uuid, "
        "SUM(CASE WHEN direction = 'out' THEN -amount_paise ELSE amount_paise END) AS "
        "amount_paise FROM payments WHERE deleted_at IS NULL AND (method <> 'cheque' OR "
        "(method = 'cheque' AND cheque_status = 'cleared')) GROUP BY 1 HAVING account_uuid IS NOT "
        "NULL AND "
        "SUM(CASE WHEN direction = 'out' THEN -amount_paise ELSE amount_paise END) <> 0");
    return sql;
}

// Cheap to call again: when the tables and triggers are there, it costs one count and leaves the
// sums alone.
void keepLedgerTotals(Connection &connection)
{
    const QList<Trigger> all = triggers();
    QStringList names;
    for (const Trigger &trigger : all)
        names.append(QLatin1Char('\'') + QLatin1StringView(trigger.name) + QLatin1Char('\''));
    const SqlValue present = connection.queryValue(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE (type = 'trigger' AND name IN "
                       "(%1)) OR (type = 'table' AND name IN ('party_ledger_totals', "
                       "'account_payment_totals'))")
            .arg(names.join(QLatin1Char(','))));
    // Nine triggers and two tables make 11. Only names are counted, so editing a trigger's
    // statement does not by itself cause a rebuild in a file that already has them.
    if (std::get<std::int64_t>(present) == all.size() + 2)
        return;
    connection.transaction([&] {
        // Some of the triggers may be there when others are missing, and the plain CREATE TRIGGER
        // below would fail on an existing name.
        for (const Trigger &trigger : all) {
            connection.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS ") +
                                     QLatin1StringView(trigger.name));
        }
        // The primary key is also what addTo's ON CONFLICT needs as its target; without a unique
        // key on that column the upsert is an error.
        connection.executeScript(
            QStringLiteral("CREATE TABLE IF NOT EXISTS party_ledger_totals (party_id INTEGER "
                           "PRIMARY KEY, amount_paise INTEGER NOT NULL)"));
        connection.executeScript(
            QStringLiteral("CREATE TABLE IF NOT EXISTS account_payment_totals (account_uuid "
                           "TEXT PRIMARY KEY, amount_paise INTEGER NOT NULL)"));
        // A table that was already there may hold sums that stood still while a trigger was
        // missing, and its rows would collide with the inserted ones on the primary key.
        connection.execute(QStringLiteral("DELETE FROM party_ledger_totals"));
        connection.execute(QStringLiteral("INSERT INTO party_ledger_totals (party_id, "
                                          "amount_paise) ") +
                           ledgerTotalsFromScratchSql());
        connection.execute(QStringLiteral("DELETE FROM account_payment_totals"));
        connection.execute(QStringLiteral("INSERT INTO account_payment_totals (account_uuid, "
                                          "amount_paise) ") +
                           accountTotalsFromScratchSql());
        // Made in the same transaction as the sums, so that no write to bills or payments can fall
        // between the summing and the triggers and go uncounted.
        for (const Trigger &trigger : all)
            connection.executeScript(trigger.statement);
    });
}

} // namespace tarsin
