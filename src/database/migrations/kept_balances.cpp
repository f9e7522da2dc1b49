#include "database/migrations/kept_balances.h"

#include "database/connection.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace tarsin {

namespace {

const char kParties[] = "kept_party_balances";
const char kAccounts[] = "kept_account_balances";
const char kStock[] = "kept_stock_by_location";

// What one row adds to one kept sum, written over the alias "R." so that a trigger can take
// it for the row before (OLD) and after (NEW) a write: the table of sums, a key (NULL for
// none) and a signed amount.
struct Share
{
    const char *sums;
    const char *keyColumn;
    const char *key;
    const char *amount;
};

// A live party's opening balance.
const Share kPartyOpening{
    kParties, "party_id", "R.id",
    "CASE WHEN R.deleted_at IS NULL THEN CASE WHEN R.balance_type = 'payable' "
    "THEN -IFNULL(R.opening_balance_paise, 0) ELSE IFNULL(R.opening_balance_paise, 0) "
    "END ELSE 0 END"};

// A live bill of a party: its total on the side it counts, and every payment made on it
// (their share follows the bill's party and its deletion, so it is the bill's to carry).
const Share kBillOfParty{
    kParties, "party_id", "R.party_id",
    "CASE WHEN R.deleted_at IS NULL AND R.party_id IS NOT NULL THEN "
    "(CASE WHEN R.invoice_type IN ('purchase', 'purchase_return') THEN -R.total_paise "
    "WHEN R.invoice_type IN ('sales', 'sales_return') THEN R.total_paise ELSE 0 END) + "
    "(SELECT IFNULL(SUM(CASE WHEN p.direction = 'out' THEN p.amount_paise "
    "ELSE -p.amount_paise END), 0) FROM payments p WHERE p.invoice_id = R.id "
    "AND p.deleted_at IS NULL AND NOT (p.method = 'cheque' AND "
    "COALESCE(p.cheque_status, '') = 'bounced')) ELSE 0 END"};

// A live sale or credit note without a party: what is still due on it, under key 0.
const Share kWalkInDue{kParties, "party_id", "0",
                       "CASE WHEN R.deleted_at IS NULL AND R.party_id IS NULL AND R.invoice_type "
                       "IN ('sales', 'sales_return') AND R.total_paise > R.paid_paise "
                       "THEN R.total_paise - R.paid_paise ELSE 0 END"};

// A live payment that did not bounce, to the party of its live bill, or on account.
const Share kPaymentOfParty{
    kParties, "party_id",
    "CASE WHEN R.invoice_id IS NULL THEN R.party_id ELSE (SELECT i.party_id FROM invoices i "
    "WHERE i.id = R.invoice_id AND i.deleted_at IS NULL) END",
    "CASE WHEN R.deleted_at IS NULL AND NOT (R.method = 'cheque' AND "
    "COALESCE(R.cheque_status, '') = 'bounced') THEN CASE WHEN R.direction = 'out' "
    "THEN R.amount_paise ELSE -R.amount_paise END ELSE 0 END"};

// A live payment on the account it moves: a non-cheque payment's own, a cleared cheque's
// deposit account (else its own); open, unset and bounced cheques move none.
const Share kPaymentOnAccount{
    kAccounts, "account_uuid",
    "NULLIF(CASE WHEN R.method <> 'cheque' THEN R.account_uuid WHEN R.method = 'cheque' AND "
    "R.cheque_status = 'cleared' THEN COALESCE(R.cheque_deposit_account_uuid, R.account_uuid) "
    "END, '')",
    "CASE WHEN R.deleted_at IS NULL THEN CASE WHEN R.direction = 'out' THEN -R.amount_paise "
    "ELSE R.amount_paise END ELSE 0 END"};

// A live adjustment on its account, or a transfer out of it.
const Share kMovementFrom{
    kAccounts, "account_uuid", "NULLIF(R.account_uuid, '')",
    "CASE WHEN R.deleted_at IS NULL THEN CASE R.txn_type WHEN 'adjustment_add' THEN "
    "R.amount_paise WHEN 'adjustment_reduce' THEN -R.amount_paise WHEN 'transfer' THEN "
    "-R.amount_paise ELSE 0 END ELSE 0 END"};

// A live transfer into its counter account.
const Share kTransferInto{kAccounts, "account_uuid", "NULLIF(R.counter_account_uuid, '')",
                          "CASE WHEN R.deleted_at IS NULL AND R.txn_type = 'transfer' THEN "
                          "R.amount_paise ELSE 0 END"};

// A live expense or other income on its account; paid in cash without one, the drawer's.
const Share kExpense{kAccounts, "account_uuid",
                     "CASE WHEN R.account_uuid IS NOT NULL THEN NULLIF(R.account_uuid, '') "
                     "WHEN R.payment_method = 'cash' THEN '' END",
                     "CASE WHEN R.deleted_at IS NULL THEN CASE WHEN R.kind = 'other_income' "
                     "THEN R.amount_paise ELSE -R.amount_paise END ELSE 0 END"};

// Adds (or, with sign "-", takes away) a row's share.
QString bump(const Share &share, const char *row, const char *sign)
{
    const QString alias = QString::fromLatin1(row) + QLatin1Char('.');
    return QStringLiteral("INSERT INTO %1 (%2, balance_paise) "
                          "SELECT k, a FROM (SELECT %3 AS k, %4(%5) AS a) "
                          "WHERE k IS NOT NULL AND a <> 0 ON CONFLICT (%2) "
                          "DO UPDATE SET balance_paise = balance_paise + excluded.balance_paise;")
        .arg(QLatin1StringView(share.sums), QLatin1StringView(share.keyColumn),
             QString::fromLatin1(share.key).replace(QStringLiteral("R."), alias),
             QLatin1StringView(sign),
             QString::fromLatin1(share.amount).replace(QStringLiteral("R."), alias));
}

struct Trigger
{
    const char *name;
    const char *event; // "INSERT", "DELETE" or "UPDATE"
    const char *table;
    // For an update: the columns that count; it fires only when one of them changed.
    const char *columns;
    // For an update: a further condition, or null.
    const char *also;
    std::vector<const Share *> shares;
};

// One trigger per table and event, with every share of the row. A payment only stamps its
// bill's paid amount, so the dues without a party have an update trigger of their own
// and a bill of a party is not summed again for each payment.
const std::vector<Trigger> &triggers()
{
    static const std::vector<Trigger> all = {
        {"kept_balances_parties_insert", "INSERT", "parties", nullptr, nullptr, {&kPartyOpening}},
        {"kept_balances_parties_update",
         "UPDATE",
         "parties",
         "deleted_at, opening_balance_paise, balance_type",
         nullptr,
         {&kPartyOpening}},
        {"kept_balances_parties_delete", "DELETE", "parties", nullptr, nullptr, {&kPartyOpening}},
        {"kept_balances_invoices_insert",
         "INSERT",
         "invoices",
         nullptr,
         nullptr,
         {&kBillOfParty, &kWalkInDue}},
        {"kept_balances_invoices_update",
         "UPDATE",
         "invoices",
         "deleted_at, party_id, invoice_type, total_paise",
         nullptr,
         {&kBillOfParty}},
        {"kept_balances_invoices_update_dues",
         "UPDATE",
         "invoices",
         "deleted_at, party_id, invoice_type, total_paise, paid_paise",
         "(OLD.party_id IS NULL OR NEW.party_id IS NULL)",
         {&kWalkInDue}},
        {"kept_balances_invoices_delete",
         "DELETE",
         "invoices",
         nullptr,
         nullptr,
         {&kBillOfParty, &kWalkInDue}},
        {"kept_balances_payments_insert",
         "INSERT",
         "payments",
         nullptr,
         nullptr,
         {&kPaymentOfParty, &kPaymentOnAccount}},
        {"kept_balances_payments_update",
         "UPDATE",
         "payments",
         "deleted_at, invoice_id, party_id, method, cheque_status, direction, amount_paise, "
         "account_uuid, cheque_deposit_account_uuid",
         nullptr,
         {&kPaymentOfParty, &kPaymentOnAccount}},
        {"kept_balances_payments_delete",
         "DELETE",
         "payments",
         nullptr,
         nullptr,
         {&kPaymentOfParty, &kPaymentOnAccount}},
        {"kept_balances_account_transactions_insert",
         "INSERT",
         "account_transactions",
         nullptr,
         nullptr,
         {&kMovementFrom, &kTransferInto}},
        {"kept_balances_account_transactions_update",
         "UPDATE",
         "account_transactions",
         "deleted_at, txn_type, account_uuid, counter_account_uuid, amount_paise",
         nullptr,
         {&kMovementFrom, &kTransferInto}},
        {"kept_balances_account_transactions_delete",
         "DELETE",
         "account_transactions",
         nullptr,
         nullptr,
         {&kMovementFrom, &kTransferInto}},
        {"kept_balances_expenses_insert", "INSERT", "expenses", nullptr, nullptr, {&kExpense}},
        {"kept_balances_expenses_update",
         "UPDATE",
         "expenses",
         "deleted_at, kind, account_uuid, payment_method, amount_paise",
         nullptr,
         {&kExpense}},
        {"kept_balances_expenses_delete", "DELETE", "expenses", nullptr, nullptr, {&kExpense}},
    };
    return all;
}

QString triggerSql(const Trigger &trigger)
{
    const QLatin1StringView event(trigger.event);
    QString head =
        QStringLiteral("CREATE TRIGGER %1 AFTER %2").arg(QLatin1StringView(trigger.name), event);
    if (trigger.columns) {
        const QStringList columns =
            QString::fromLatin1(trigger.columns).split(QStringLiteral(", "));
        QStringList changed;
        for (const QString &column : columns)
            changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(column);
        head += QStringLiteral(" OF ") + columns.join(QStringLiteral(", ")) +
                QStringLiteral(" ON ") + QLatin1StringView(trigger.table) +
                QStringLiteral(" WHEN (") + changed.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        if (trigger.also)
            head += QStringLiteral(" AND ") + QLatin1StringView(trigger.also);
    } else {
        head += QStringLiteral(" ON ") + QLatin1StringView(trigger.table);
    }
    QString body;
    for (const Share *share : trigger.shares) {
        if (event != QLatin1StringView("INSERT"))
            body += bump(*share, "OLD", "-");
        if (event != QLatin1StringView("DELETE"))
            body += bump(*share, "NEW", "");
    }
    return head + QStringLiteral(" BEGIN ") + body + QStringLiteral(" END");
}

// What earlier builds kept: two tables of sums and two sets of triggers over the same rows.
QStringList earlierTriggers()
{
    QStringList names;
    for (const char *table : {"parties", "invoices", "payments"}) {
        for (const char *event : {"insert", "update", "delete"})
            names << QStringLiteral("kept_party_balances_%1_%2")
                         .arg(QLatin1StringView(table), QLatin1StringView(event));
    }
    for (const char *event : {"insert", "update", "delete"}) {
        const QLatin1StringView e(event);
        names << QStringLiteral("ledger_totals_bill_") + e
              << QStringLiteral("ledger_totals_payment_") + e
              << QStringLiteral("account_totals_payment_") + e;
    }
    return names;
}

const QStringList kEarlierTables{QStringLiteral("party_ledger_totals"),
                                 QStringLiteral("account_payment_totals")};

QString quotedList(const QStringList &names)
{
    return QStringLiteral("'") + names.join(QStringLiteral("', '")) + QStringLiteral("'");
}

// A live movement's share of its item's row at its place: its quantity and one movement.
// The row goes with the place's last live movement, so that the rows are the groups a GROUP
// BY over the live movements gives (a place whose movements cancel out still has its row).
const char kStockTaken[] =
    "UPDATE kept_stock_by_location SET quantity_milli = quantity_milli - OLD.base_quantity_milli, "
    "movements = movements - 1 WHERE OLD.deleted_at IS NULL AND item_uuid = OLD.item_uuid AND "
    "godown_uuid = IFNULL(OLD.godown_uuid, ''); DELETE FROM kept_stock_by_location WHERE "
    "OLD.deleted_at IS NULL AND item_uuid = OLD.item_uuid AND godown_uuid = "
    "IFNULL(OLD.godown_uuid, '') AND movements <= 0;";
const char kStockAdded[] =
    "INSERT INTO kept_stock_by_location (item_uuid, godown_uuid, quantity_milli, movements) "
    "SELECT NEW.item_uuid, IFNULL(NEW.godown_uuid, ''), NEW.base_quantity_milli, 1 WHERE "
    "NEW.deleted_at IS NULL ON CONFLICT (item_uuid, godown_uuid) DO UPDATE SET quantity_milli = "
    "quantity_milli + excluded.quantity_milli, movements = movements + 1;";

struct StockTrigger
{
    const char *name;
    const char *head;
    bool takes;
    bool adds;
};

const StockTrigger kStockTriggers[] = {
    {"kept_balances_stock_movements_insert",
     "AFTER INSERT ON stock_movements WHEN NEW.deleted_at IS NULL", false, true},
    {"kept_balances_stock_movements_update",
     "AFTER UPDATE OF deleted_at, item_uuid, godown_uuid, base_quantity_milli ON "
     "stock_movements WHEN (OLD.deleted_at IS NULL OR NEW.deleted_at IS NULL) AND "
     "(OLD.deleted_at IS NOT NEW.deleted_at OR OLD.item_uuid IS NOT NEW.item_uuid OR "
     "OLD.godown_uuid IS NOT NEW.godown_uuid OR OLD.base_quantity_milli IS NOT "
     "NEW.base_quantity_milli)",
     true, true},
    {"kept_balances_stock_movements_delete",
     "AFTER DELETE ON stock_movements WHEN OLD.deleted_at IS NULL", true, false},
};

QString stockTriggerSql(const StockTrigger &trigger)
{
    QString sql = QStringLiteral("CREATE TRIGGER %1 %2 BEGIN ")
                      .arg(QLatin1StringView(trigger.name), QLatin1StringView(trigger.head));
    if (trigger.takes)
        sql += QLatin1StringView(kStockTaken) + QLatin1Char(' ');
    if (trigger.adds)
        sql += QLatin1StringView(kStockAdded) + QLatin1Char(' ');
    return sql + QStringLiteral("END");
}

// The pieces of one set of kept sums that must all be in the file.
QStringList balanceObjects()
{
    QStringList names{QLatin1StringView(kParties), QLatin1StringView(kAccounts)};
    for (const Trigger &trigger : triggers())
        names << QLatin1StringView(trigger.name);
    return names;
}

QStringList stockObjects()
{
    QStringList names{QLatin1StringView(kStock)};
    for (const StockTrigger &trigger : kStockTriggers)
        names << QLatin1StringView(trigger.name);
    return names;
}

void keepPartyAndAccountBalances(Connection &connection)
{
    for (const QString &name : earlierTriggers())
        connection.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
    for (const QString &name : kEarlierTables)
        connection.executeScript(QStringLiteral("DROP TABLE IF EXISTS ") + name);
    for (const Trigger &trigger : triggers())
        connection.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS ") +
                                 QLatin1StringView(trigger.name));
    connection.executeScript(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (party_id INTEGER "
                       "PRIMARY KEY, balance_paise INTEGER NOT NULL DEFAULT 0)")
            .arg(QLatin1StringView(kParties)));
    connection.executeScript(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (account_uuid TEXT "
                       "PRIMARY KEY, balance_paise INTEGER NOT NULL DEFAULT 0)")
            .arg(QLatin1StringView(kAccounts)));
    connection.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(kParties)));
    connection.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(kAccounts)));
    connection.execute(QStringLiteral("INSERT INTO %1 (party_id, balance_paise) ")
                           .arg(QLatin1StringView(kParties)) +
                       partyBalancesFromScratchSql());
    connection.execute(QStringLiteral("INSERT INTO %1 (account_uuid, balance_paise) ")
                           .arg(QLatin1StringView(kAccounts)) +
                       accountBalancesFromScratchSql());
    for (const Trigger &trigger : triggers())
        connection.executeScript(triggerSql(trigger));
}

void keepStockByLocation(Connection &connection)
{
    for (const StockTrigger &trigger : kStockTriggers)
        connection.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS ") +
                                 QLatin1StringView(trigger.name));
    // Keyed without a rowid: a place's row is found by the key alone, and every item's rows
    // are read in item order.
    connection.executeScript(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (item_uuid TEXT NOT NULL, godown_uuid TEXT "
                       "NOT NULL, quantity_milli INTEGER NOT NULL DEFAULT 0, movements INTEGER "
                       "NOT NULL DEFAULT 0, PRIMARY KEY (item_uuid, godown_uuid)) WITHOUT ROWID")
            .arg(QLatin1StringView(kStock)));
    connection.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(kStock)));
    // One grouped pass in the order of the location index, which the rows then arrive in; a
    // movement stored with '' and one with no place fall on the same row.
    connection.execute(QStringLiteral("INSERT INTO %1 (item_uuid, godown_uuid, quantity_milli, "
                                      "movements) SELECT item_uuid, IFNULL(godown_uuid, ''), "
                                      "quantity_milli, movements FROM (")
                           .arg(QLatin1StringView(kStock)) +
                       stockByLocationFromScratchSql() +
                       QStringLiteral(") WHERE true ON CONFLICT (item_uuid, godown_uuid) DO "
                                      "UPDATE SET quantity_milli = quantity_milli + "
                                      "excluded.quantity_milli, movements = movements + "
                                      "excluded.movements"));
    for (const StockTrigger &trigger : kStockTriggers)
        connection.executeScript(stockTriggerSql(trigger));
}

} // namespace

const QString &partyBalancesFromScratchSql()
{
    // The bills of parties summed per party along the party ledger index, which holds every
    // column they need in party order, so no bill is sorted; the bills without a party and
    // the payments read front to back, each payment reaching its bill by rowid (the planner
    // is kept off the indexes whose look-ups of rows would jump all over the tables).
    static const QString sql = QStringLiteral(
        "SELECT party_id, SUM(amount) AS balance_paise FROM ("
        "SELECT id AS party_id, CASE WHEN balance_type = 'payable' THEN "
        "-IFNULL(opening_balance_paise, 0) ELSE IFNULL(opening_balance_paise, 0) END AS amount "
        "FROM parties WHERE deleted_at IS NULL "
        "UNION ALL SELECT party_id, SUM(CASE WHEN invoice_type IN ('purchase', "
        "'purchase_return') THEN -total_paise ELSE total_paise END) FROM invoices WHERE "
        "party_id IS NOT NULL AND +deleted_at IS NULL AND +invoice_type IN ('sales', "
        "'sales_return', 'purchase', 'purchase_return') GROUP BY party_id "
        "UNION ALL SELECT 0, total_paise - paid_paise FROM invoices NOT INDEXED WHERE "
        "deleted_at IS NULL AND party_id IS NULL AND invoice_type IN ('sales', 'sales_return') "
        "AND total_paise > paid_paise "
        "UNION ALL SELECT CASE WHEN p.invoice_id IS NULL THEN p.party_id ELSE i.party_id END, "
        "CASE WHEN p.direction = 'out' THEN p.amount_paise ELSE -p.amount_paise END "
        "FROM payments p NOT INDEXED LEFT JOIN invoices i ON i.id = p.invoice_id "
        "WHERE p.deleted_at IS NULL AND NOT (p.method = 'cheque' AND "
        "COALESCE(p.cheque_status, '') = 'bounced') AND ((p.invoice_id IS NULL AND "
        "p.party_id IS NOT NULL) OR (i.deleted_at IS NULL AND i.party_id IS NOT NULL))) "
        "GROUP BY party_id HAVING SUM(amount) <> 0");
    return sql;
}

const QString &accountBalancesFromScratchSql()
{
    static const QString sql = QStringLiteral(
        "SELECT account_uuid, SUM(amount) AS balance_paise FROM ("
        "SELECT NULLIF(CASE WHEN method <> 'cheque' THEN account_uuid WHEN cheque_status = "
        "'cleared' THEN COALESCE(cheque_deposit_account_uuid, account_uuid) END, '') AS "
        "account_uuid, CASE WHEN direction = 'out' THEN -amount_paise ELSE amount_paise END AS "
        "amount FROM payments WHERE deleted_at IS NULL "
        "UNION ALL SELECT NULLIF(account_uuid, ''), CASE txn_type WHEN 'adjustment_add' THEN "
        "amount_paise WHEN 'adjustment_reduce' THEN -amount_paise WHEN 'transfer' THEN "
        "-amount_paise ELSE 0 END FROM account_transactions WHERE deleted_at IS NULL "
        "UNION ALL SELECT NULLIF(counter_account_uuid, ''), amount_paise FROM "
        "account_transactions WHERE deleted_at IS NULL AND txn_type = 'transfer' "
        "UNION ALL SELECT CASE WHEN account_uuid IS NOT NULL THEN NULLIF(account_uuid, '') WHEN "
        "payment_method = 'cash' THEN '' END, CASE WHEN kind = 'other_income' THEN amount_paise "
        "ELSE -amount_paise END FROM expenses WHERE deleted_at IS NULL) "
        "WHERE account_uuid IS NOT NULL GROUP BY account_uuid HAVING SUM(amount) <> 0");
    return sql;
}

const QString &keptReceivablesSql()
{
    static const QString sql =
        QStringLiteral("SELECT COALESCE(SUM(balance_paise), 0) FROM kept_party_balances "
                       "WHERE balance_paise > 0");
    return sql;
}

const QString &stockByLocationFromScratchSql()
{
    static const QString sql = QStringLiteral(
        "SELECT item_uuid, godown_uuid, SUM(base_quantity_milli) AS quantity_milli, count(*) AS "
        "movements FROM stock_movements WHERE deleted_at IS NULL GROUP BY item_uuid, "
        "godown_uuid");
    return sql;
}

void keepBalances(Connection &connection)
{
    const QStringList balances = balanceObjects();
    const QStringList stock = stockObjects();
    const QStringList earlier = earlierTriggers() + kEarlierTables;
    QSet<QString> present;
    for (const SqlRow &row :
         connection.query(QStringLiteral("SELECT name FROM sqlite_schema WHERE type IN "
                                         "('table', 'trigger') AND name IN (") +
                          quotedList(balances + stock + earlier) + QLatin1Char(')')))
        present.insert(row.text(u"name"));
    const auto all = [&present](const QStringList &names) {
        return std::all_of(names.begin(), names.end(),
                           [&present](const QString &name) { return present.contains(name); });
    };
    const bool balancesStand =
        all(balances) && std::none_of(earlier.begin(), earlier.end(),
                                      [&present](const QString &n) { return present.contains(n); });
    const bool stockStands = all(stock);
    if (balancesStand && stockStands)
        return;
    // Nothing of the opening runs in a transaction, but the sums and their triggers must
    // never be seen apart, and an earlier build's sums go in the same step.
    connection.transaction([&] {
        if (!balancesStand)
            keepPartyAndAccountBalances(connection);
        if (!stockStands)
            keepStockByLocation(connection);
    });
}

void suspendKeptBalances(Connection &connection)
{
    for (const Trigger &trigger : triggers())
        connection.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS ") +
                                 QLatin1StringView(trigger.name));
    for (const StockTrigger &trigger : kStockTriggers)
        connection.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS ") +
                                 QLatin1StringView(trigger.name));
}

} // namespace tarsin
