#pragma once

#include <QString>

#include <cstdint>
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

// The statement of [from, toExclusive) from the account's stored opening balance and its whole
// ledger in any order; the same fold as a party statement, without a payable side.
AccountStatement buildAccountStatement(std::int64_t from, std::int64_t opening,
                                       const std::vector<AccountLedgerEntry> &entries,
                                       std::int64_t toExclusive);

} // namespace tarsin
