#include "database/migrations/perf_aggregates.h"

#include "database/connection.h"

#include <QString>
#include <QStringList>

namespace tarsin {

namespace {

// What one row adds to one party's balance, written over the alias "R." so that a trigger
// can take it for the row before (OLD) and after (NEW) a write: a key (the party id, NULL for
// none) and a signed amount (positive when the party owes the shop).
struct Share
{
    const char *key;
    const char *amount;
};

// A live party's opening balance.
const Share kPartyOpening{
    "R.id", "CASE WHEN R.deleted_at IS NULL THEN CASE WHEN R.balance_type = 'payable' "
            "THEN -IFNULL(R.opening_balance_paise, 0) ELSE IFNULL(R.opening_balance_paise, 0) "
            "END ELSE 0 END"};

// A live bill of a party: its total on the side it counts, and every payment made on it
// (their share follows the bill's party and its deletion, so it is the bill's to carry).
const Share kInvoiceOfParty{
    "R.party_id",
    "CASE WHEN R.deleted_at IS NULL AND R.party_id IS NOT NULL THEN "
    "(CASE WHEN R.invoice_type IN ('purchase', 'purchase_return') THEN -R.total_paise "
    "WHEN R.invoice_type IN ('sales', 'sales_return') THEN R.total_paise ELSE 0 END) + "
    "(SELECT IFNULL(SUM(CASE WHEN p.direction = 'out' THEN p.amount_paise "
    "ELSE -p.amount_paise END), 0) FROM payments p WHERE p.invoice_id = R.id "
    "AND p.deleted_at IS NULL AND NOT (p.method = 'cheque' AND "
    "COALESCE(p.cheque_status, '') = 'bounced')) ELSE 0 END"};

// A live sale or credit note without a party: what is still due on it, under key 0.
const Share kInvoiceWithoutParty{
    "0", "CASE WHEN R.deleted_at IS NULL AND R.party_id IS NULL AND R.invoice_type IN "
         "('sales', 'sales_return') AND R.total_paise > R.paid_paise "
         "THEN R.total_paise - R.paid_paise ELSE 0 END"};

// A live payment that did not bounce, to the party of its live bill, or on account.
const Share kPayment{
    "CASE WHEN R.invoice_id IS NULL THEN R.party_id ELSE (SELECT i.party_id FROM invoices i "
    "WHERE i.id = R.invoice_id AND i.deleted_at IS NULL) END",
    "CASE WHEN R.deleted_at IS NULL AND NOT (R.method = 'cheque' AND "
    "COALESCE(R.cheque_status, '') = 'bounced') THEN CASE WHEN R.direction = 'out' "
    "THEN R.amount_paise ELSE -R.amount_paise END ELSE 0 END"};

// Adds (or, with sign "-", takes away) a row's share.
QString bump(const Share &share, const char *row, const char *sign)
{
    const QString alias = QString::fromLatin1(row) + QLatin1Char('.');
    return QStringLiteral("INSERT INTO kept_party_balances (party_id, balance_paise) "
                          "SELECT k, a FROM (SELECT %1 AS k, %2(%3) AS a) "
                          "WHERE k IS NOT NULL AND a <> 0 ON CONFLICT (party_id) "
                          "DO UPDATE SET balance_paise = balance_paise + excluded.balance_paise;")
        .arg(QString::fromLatin1(share.key).replace(QStringLiteral("R."), alias),
             QString::fromLatin1(sign),
             QString::fromLatin1(share.amount).replace(QStringLiteral("R."), alias));
}

struct Trigger
{
    const char *name;
    const char *event; // "INSERT", "DELETE" or "UPDATE OF ..."
    const char *table;
    const Share *shares[2]; // the second may be null
};

const Trigger kTriggers[] = {
    {"kept_party_balances_parties_insert", "INSERT", "parties", {&kPartyOpening}},
    {"kept_party_balances_parties_update",
     "UPDATE OF deleted_at, opening_balance_paise, balance_type",
     "parties",
     {&kPartyOpening}},
    {"kept_party_balances_parties_delete", "DELETE", "parties", {&kPartyOpening}},
    {"kept_party_balances_invoices_insert",
     "INSERT",
     "invoices",
     {&kInvoiceOfParty, &kInvoiceWithoutParty}},
    {"kept_party_balances_invoices_update",
     "UPDATE OF deleted_at, party_id, invoice_type, total_paise, paid_paise",
     "invoices",
     {&kInvoiceOfParty, &kInvoiceWithoutParty}},
    {"kept_party_balances_invoices_delete",
     "DELETE",
     "invoices",
     {&kInvoiceOfParty, &kInvoiceWithoutParty}},
    {"kept_party_balances_payments_insert", "INSERT", "payments", {&kPayment}},
    {"kept_party_balances_payments_update",
     "UPDATE OF deleted_at, invoice_id, party_id, method, cheque_status, direction, amount_paise",
     "payments",
     {&kPayment}},
    {"kept_party_balances_payments_delete", "DELETE", "payments", {&kPayment}},
};

QString triggerSql(const Trigger &trigger)
{
    const QString event = QString::fromLatin1(trigger.event);
    QString body;
    for (const Share *share : trigger.shares) {
        if (!share)
            continue;
        if (!event.startsWith(QLatin1StringView("INSERT")))
            body += bump(*share, "OLD", "-");
        if (!event.startsWith(QLatin1StringView("DELETE")))
            body += bump(*share, "NEW", "");
    }
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN %4 END")
        .arg(QString::fromLatin1(trigger.name), event, QString::fromLatin1(trigger.table), body);
}

// Every share of every row, summed by key: what the triggers keep from then on.
QString rebuildSql()
{
    QStringList parts;
    const auto part = [&parts](const Share &share, const char *table) {
        parts << QStringLiteral("SELECT %1 AS k, %2 AS a FROM %3 R")
                     .arg(QString::fromLatin1(share.key), QString::fromLatin1(share.amount),
                          QString::fromLatin1(table));
    };
    part(kPartyOpening, "parties");
    part(kInvoiceOfParty, "invoices");
    part(kInvoiceWithoutParty, "invoices");
    part(kPayment, "payments");
    return QStringLiteral("INSERT INTO kept_party_balances (party_id, balance_paise) "
                          "SELECT k, SUM(a) FROM (") +
           parts.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") WHERE k IS NOT NULL GROUP BY k");
}

} // namespace

void createPerfAggregates(Connection &connection)
{
    connection.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS kept_party_balances (party_id INTEGER "
                       "PRIMARY KEY, balance_paise INTEGER NOT NULL DEFAULT 0)"));
    QStringList names;
    for (const Trigger &trigger : kTriggers)
        names << QLatin1Char('\'') + QString::fromLatin1(trigger.name) + QLatin1Char('\'');
    const auto present = std::get<std::int64_t>(connection.queryValue(
        QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND name IN (") +
        names.join(QStringLiteral(", ")) + QLatin1Char(')')));
    if (present == std::int64_t(std::size(kTriggers)))
        return;
    // Nothing of the opening runs in a transaction, but the sums and their triggers must
    // never be seen apart.
    connection.transaction([&connection] {
        for (const Trigger &trigger : kTriggers)
            connection.execute(triggerSql(trigger));
        connection.execute(QStringLiteral("DELETE FROM kept_party_balances"));
        connection.execute(rebuildSql());
    });
}

const char *receivablesFromAggregatesSql()
{
    return "SELECT COALESCE(SUM(balance_paise), 0) FROM kept_party_balances "
           "WHERE balance_paise > 0";
}

} // namespace tarsin
