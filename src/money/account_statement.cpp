#include "money/account_statement.h"

#include "parties/statement_fold.h"

namespace tarsin {

AccountStatement buildAccountStatement(std::int64_t from, std::int64_t opening,
                                       const std::vector<AccountLedgerEntry> &entries,
                                       std::int64_t toExclusive)
{
    auto [fold, rows] = foldLedger(
        opening, entries, from, toExclusive, [](const AccountLedgerEntry &e) { return e.amount; },
        [](const AccountLedgerEntry &e, const StatementFoldLine &line) {
            return AccountStatementRow{e.kind,     e.date,      e.description,
                                       line.debit, line.credit, line.balance};
        });
    return {fold.opening, std::move(rows), fold.totalDebit, fold.totalCredit, fold.closing};
}

} // namespace tarsin
