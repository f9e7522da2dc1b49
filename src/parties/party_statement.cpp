#include "parties/party_statement.h"

#include "parties/statement_fold.h"

namespace tarsin {

PartyStatement buildPartyStatement(const QString &balanceType, std::int64_t from,
                                   std::int64_t openingBalancePaise,
                                   const std::vector<PartyLedgerEntry> &entries, std::int64_t to)
{
    auto [fold, rows] = foldLedger(
        signedOpeningBalance(openingBalancePaise, balanceType), entries, from, to,
        [](const PartyLedgerEntry &e) { return e.amountPaise; },
        [](const PartyLedgerEntry &e, const StatementFoldLine &line) {
            return PartyStatementRow{e.kind, e.date, e.ref, line.debit, line.credit, line.balance};
        });
    return {fold.opening, std::move(rows), fold.totalDebit, fold.totalCredit, fold.closing};
}

} // namespace tarsin
