#include "money/account_statement.h"

#include "parties/statement_fold.h"

namespace tarsin {

AccountStatement buildAccountStatement(std::int64_t from, std::int64_t opening,
                                       const std::vector<AccountLedgerEntry> &entries,
                                       std::int64_t toExclusive)
{
    std::vector<DatedAmount> amounts;
    amounts.reserve(entries.size());
    for (const AccountLedgerEntry &entry : entries)
        amounts.push_back({entry.date, entry.amount});
    const StatementFold fold = foldStatement(opening, amounts, from, toExclusive);

    AccountStatement statement;
    statement.opening = fold.opening;
    statement.totalIn = fold.totalDebit;
    statement.totalOut = fold.totalCredit;
    statement.closing = fold.closing;
    statement.rows.reserve(fold.lines.size());
    for (const StatementFoldLine &line : fold.lines) {
        const AccountLedgerEntry &entry = entries[line.entryIndex];
        statement.rows.push_back(
            {entry.kind, entry.date, entry.description, line.debit, line.credit, line.balance});
    }
    return statement;
}

} // namespace tarsin
