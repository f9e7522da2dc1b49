/*
 * Builds parties, invoices, accounts and year closures with plain inserts, while payments go
 * through PaymentsDao so that the invoices they pay are brought up to date. A party must be added
 * before its invoices, because an invoice also stores the party's uuid. Dates are midnight IST, as
 * day() gives them, and amounts are in paise.
 */
#pragma once

#include "database/change_set_writer.h"
#include "database/connection.h"
#include "database/tables/all_tables.h"
#include "money/payments_dao.h"
#include "shared/ist_date.h"

#include <QString>

#include <cstdint>
#include <optional>

// Rows of a shop's books written straight through the tables, for tests of the money and
// parties features. Every function runs on the worker (inside t.run).
namespace tarsin::test::books {

inline std::int64_t day(int year, int month, int dayOfMonth)
{
    return istMidnightMillis(year, month, dayOfMonth);
}

inline std::int64_t addParty(Connection &c, const QString &name, std::int64_t opening = 0,
                             const QString &balanceType = QStringLiteral("receivable"))
{
    PartiesCompanion party;
    party.name = name;
    party.openingBalancePaise = opening;
    party.balanceType = balanceType;
    return insert(c, party);
}

// The table name is joined into the SQL because a name cannot be a bound parameter; only the id is
// bound. std::get throws if no text comes back, so the row must exist.
inline QString uuidOf(Connection &c, const char *table, std::int64_t id)
{
    return std::get<QString>(c.queryValue(QStringLiteral("SELECT uuid FROM ") +
                                              QLatin1StringView(table) +
                                              QStringLiteral(" WHERE id = ?"),
                                          {id}));
}

inline Invoice addInvoice(Connection &c, std::optional<std::int64_t> partyId, const QString &type,
                          std::int64_t total, std::int64_t date, const QString &number,
                          std::optional<std::int64_t> dueDate = std::nullopt)
{
    InvoicesCompanion invoice;
    invoice.invoiceType = type;
    invoice.invoiceNumber = number;
    invoice.partyId = partyId;
    // The party's id and uuid are set together or not at all, which keeps the two links in
    // agreement.
    invoice.partyUuid =
        partyId ? std::optional<QString>(uuidOf(c, "parties", *partyId)) : std::nullopt;
    invoice.invoiceDate = date;
    invoice.dueDate = dueDate;
    invoice.totalPaise = total;
    const std::int64_t id = insert(c, invoice);
    // The row is read back so that the returned Invoice also holds the columns not set here, such
    // as its status.
    return c.select<InvoicesTable>(QStringLiteral("SELECT * FROM invoices WHERE id = ?"), {id})
        .front();
}

inline Invoice sale(Connection &c, std::optional<std::int64_t> partyId, std::int64_t total,
                    std::int64_t date, const QString &number)
{
    return addInvoice(c, partyId, QStringLiteral("sales"), total, date, number);
}

// Expects a default account to be there already; none of these helpers marks one as default.
inline QString cashUuid(Connection &c)
{
    return std::get<QString>(
        c.queryValue(QStringLiteral("SELECT uuid FROM money_accounts WHERE is_default = 1")));
}

inline QString addBank(Connection &c, const QString &name, std::int64_t opening = 0)
{
    MoneyAccountsCompanion account;
    account.kind = QStringLiteral("bank");
    account.displayName = name;
    account.openingBalancePaise = opening;
    return uuidOf(c, "money_accounts", insert(c, account));
}

// Callers fill this by position in braces, as direction, amount, date and then method, so the
// order of the members matters.
struct PaymentLine
{
    QString direction;
    std::int64_t amount = 0;
    std::int64_t date = 0;
    QString method = QStringLiteral("cash");
    std::optional<QString> account = std::nullopt;
};

// A payment against an invoice, recorded as the payment dialogs record it.
inline std::int64_t payInvoice(Connection &c, const Invoice &invoice, const PaymentLine &line)
{
    PaymentsCompanion payment;
    payment.invoiceId = std::optional<std::int64_t>(invoice.id);
    payment.direction = line.direction;
    payment.amountPaise = line.amount;
    payment.paymentDate = line.date;
    payment.method = line.method;
    payment.accountUuid = line.account;
    if (line.method == QLatin1StringView("cheque"))
        payment.chequeStatus = std::optional<QString>(QStringLiteral("open"));
    PaymentsDao(c).insertInvoicePayment(payment);
    // The id is taken as the highest one in the table, so this must come straight after the
    // insert, with no other payment in between.
    return std::get<std::int64_t>(c.queryValue(QStringLiteral("SELECT MAX(id) FROM payments")));
}

inline Payment payOnAccount(Connection &c, std::int64_t partyId, const PaymentLine &line)
{
    PaymentsCompanion payment;
    payment.partyId = std::optional<std::int64_t>(partyId);
    payment.direction = line.direction;
    payment.amountPaise = line.amount;
    payment.paymentDate = line.date;
    payment.method = line.method;
    payment.accountUuid = line.account;
    // A cheque starts as open; a test that needs a bounced one calls markChequeBounced afterwards.
    // For other methods the status is left unset.
    if (line.method == QLatin1StringView("cheque"))
        payment.chequeStatus = std::optional<QString>(QStringLiteral("open"));
    return PaymentsDao(c).insertOnAccountPayment(payment);
}

// Writes only the closure row and does no closing work; the snapshot is an empty object. Pass
// another status for a year that has a row but is not closed.
inline void closeYear(Connection &c, const QString &label,
                      const QString &status = QStringLiteral("closed"))
{
    FyClosuresCompanion closure;
    closure.fyLabel = label;
    closure.status = status;
    closure.closedAt = std::int64_t{1};
    closure.snapshotJson = QStringLiteral("{}");
    insert(c, closure);
}

// Gives the present state of the row, for use after a payment has changed it. The id must exist,
// since front() needs a row.
inline Invoice invoiceById(Connection &c, std::int64_t id)
{
    return c.select<InvoicesTable>(QStringLiteral("SELECT * FROM invoices WHERE id = ?"), {id})
        .front();
}

inline std::int64_t count(Connection &c, const QString &sql)
{
    return std::get<std::int64_t>(c.queryValue(sql));
}

} // namespace tarsin::test::books
