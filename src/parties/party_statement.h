#pragma once

#include "parties/party_ledger_entry.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tarsin {

struct PartyStatementRow
{
    QString kind;
    std::int64_t date = 0;
    QString ref;
    std::int64_t debit = 0;
    std::int64_t credit = 0;
    std::int64_t balance = 0;

    bool operator==(const PartyStatementRow &) const = default;
};

// A party's statement of one period: balance brought forward, rows, totals and closing.
struct PartyStatement
{
    std::int64_t opening = 0;
    std::vector<PartyStatementRow> rows;
    std::int64_t totalDebit = 0;
    std::int64_t totalCredit = 0;
    std::int64_t closing = 0;
};

// The statement for [from, to); the opening amount is signed by the balance type.
PartyStatement buildPartyStatement(const QString &balanceType, std::int64_t from,
                                   std::int64_t openingBalancePaise,
                                   const std::vector<PartyLedgerEntry> &entries, std::int64_t to);

} // namespace tarsin
