#include "parties/party_statement.h"

#include "parties/statement_fold.h"

namespace tarsin {

PartyStatement buildPartyStatement(const QString &balanceType, std::int64_t from,
                                   std::int64_t openingBalancePaise,
                                   const std::vector<PartyLedgerEntry> &entries, std::int64_t to)
{
    std::vector<DatedAmount> amounts;
    amounts.reserve(entries.size());
    for (const PartyLedgerEntry &entry : entries)
        amounts.push_back({entry.date, entry.amountPaise});
    const StatementFold fold =
        foldStatement(signedOpeningBalance(openingBalancePaise, balanceType), amounts, from, to);

    PartyStatement statement;
    statement.opening = fold.opening;
    statement.totalDebit = fold.totalDebit;
    statement.totalCredit = fold.totalCredit;
    statement.closing = fold.closing;
    statement.rows.reserve(fold.lines.size());
    for (const StatementFoldLine &line : fold.lines) {
        const PartyLedgerEntry &entry = entries[line.entryIndex];
        statement.rows.push_back(
            {entry.kind, entry.date, entry.ref, line.debit, line.credit, line.balance});
    }
    return statement;
}

} // namespace tarsin
