/*
 * Builds statements in two forms: narrow lines that carry a kind number and no text, and full rows
 * made from ledger entries. Both get their running balances from the fold helpers, and
 * partyStatementRow turns a narrow line into a full row.
 */
#include "parties/party_statement.h"

#include "parties/statement_fold.h"

namespace tarsin {

QLatin1StringView partyLineKind(std::uint8_t kind)
{
    // A kind number is a position in this array, so reordering it would relabel lines: 4 is
    // "payment", and 8 or above gives an empty text.
    static constexpr const char *kinds[] = {"invoice",       "credit_note",   "purchase",
                                            "debit_note",    "payment",       "payment_out",
                                            "on_account_in", "on_account_out"};
    return QLatin1StringView(kind < std::size(kinds) ? kinds[kind] : "");
}

void foldPartyStatementLines(PartyStatementLines &statement)
{
    statement.closing = foldRunningBalances(statement.opening, statement.lines,
                                            statement.totalDebit, statement.totalCredit);
}

PartyStatementRow partyStatementRow(const PartyStatementLine &line, const QString &ref)
{
    // The sign picks the column: -2500 becomes debit 0 and credit 2500.
    return {QString(partyLineKind(line.kind)),  line.date,   ref, line.amount > 0 ? line.amount : 0,
            line.amount < 0 ? -line.amount : 0, line.balance};
}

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
    // The rows are moved out, while the totals are plain numbers.
    return {fold.opening, std::move(rows), fold.totalDebit, fold.totalCredit, fold.closing};
}

} // namespace tarsin
