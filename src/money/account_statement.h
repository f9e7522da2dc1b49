#pragma once

#include <QString>

#include <cstdint>
#include <iterator>
#include <vector>

namespace tarsin {

// One movement of one money account; positive when money came in. Kinds: adjustment_add,
// adjustment_reduce, transfer_out, transfer_in, payment_out, payment_in.
struct AccountLedgerEntry
{
    QString kind;
    std::int64_t date = 0;
    QString description; // empty when the source row has none
    std::int64_t amount = 0;

    bool operator==(const AccountLedgerEntry &) const = default;
};

struct AccountStatementRow
{
    QString kind;
    std::int64_t date = 0;
    QString description;
    std::int64_t in = 0;
    std::int64_t out = 0;
    std::int64_t balance = 0;

    bool operator==(const AccountStatementRow &) const = default;
};

struct AccountStatement
{
    std::int64_t opening = 0;
    std::vector<AccountStatementRow> rows;
    std::int64_t totalIn = 0;
    std::int64_t totalOut = 0;
    std::int64_t closing = 0;
};

// One row of a statement without its text: its place in the statement's order (date, then part,
// then seq), its kind, its signed amount and the running balance after it. A long statement is
// read this narrow in full and its texts only for the rows shown.
struct AccountStatementLine
{
    std::int64_t date = 0;
    std::int64_t amount = 0;
    std::int64_t balance = 0;
    std::int64_t seq = 0;  // the source row's id; an expense's negated, the latest first
    std::uint8_t part = 0; // 1 adjustments, 2 transfers out, 3 in, 4 payments, 5 expenses
    std::uint8_t kind = 0; // see accountLineKind()

    bool operator==(const AccountStatementLine &) const = default;
};

// The stored kind of AccountLedgerEntry that AccountStatementLine::kind stands for; empty for
// a number no kind has.
QLatin1StringView accountLineKind(std::uint8_t kind);

struct AccountStatementLines
{
    std::int64_t opening = 0;
    std::vector<AccountStatementLine> lines;
    std::int64_t totalIn = 0;
    std::int64_t totalOut = 0;
    std::int64_t closing = 0;
};

// Sets the running balances and the totals of lines already in the statement's order.
void foldAccountStatementLines(AccountStatementLines &statement);

// The row the whole statement has for the line, given the line's description.
AccountStatementRow accountStatementRow(const AccountStatementLine &line,
                                        const QString &description);

// The statement of [from, toExclusive) from the account's stored opening balance and its whole
// ledger in any order; the same fold as a party statement, without a payable side.
AccountStatement buildAccountStatement(std::int64_t from, std::int64_t opening,
                                       const std::vector<AccountLedgerEntry> &entries,
                                       std::int64_t toExclusive);

} // namespace tarsin
