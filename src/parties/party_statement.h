#pragma once

#include "parties/party_ledger_entry.h"

#include <QString>

#include <cstdint>
#include <iterator>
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

// One row of a party's statement without its text: its place in the statement's order (date,
// then part, then seq), its kind, its signed amount and the running balance after it.
struct PartyStatementLine
{
    std::int64_t date = 0;
    std::int64_t amount = 0;
    std::int64_t balance = 0;
    std::int64_t seq = 0;  // the bill's or the payment's id
    std::uint8_t part = 0; // 1 bills, 2 payments on them, 3 payments on account
    std::uint8_t kind = 0; // see partyLineKind()

    bool operator==(const PartyStatementLine &) const = default;
};

// The kind of PartyLedgerEntry that PartyStatementLine::kind stands for; empty for a number no
// kind has.
QLatin1StringView partyLineKind(std::uint8_t kind);

struct PartyStatementLines
{
    std::int64_t opening = 0;
    std::vector<PartyStatementLine> lines;
    std::int64_t totalDebit = 0;
    std::int64_t totalCredit = 0;
    std::int64_t closing = 0;
};

// Sets the running balances and the totals of lines already in the statement's order.
void foldPartyStatementLines(PartyStatementLines &statement);

// The row the whole statement has for the line, given its reference.
PartyStatementRow partyStatementRow(const PartyStatementLine &line, const QString &ref);

// The statement for [from, to); the opening amount is signed by the balance type.
PartyStatement buildPartyStatement(const QString &balanceType, std::int64_t from,
                                   std::int64_t openingBalancePaise,
                                   const std::vector<PartyLedgerEntry> &entries, std::int64_t to);

} // namespace tarsin
