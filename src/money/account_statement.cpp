/*
 * Builds account statements in two forms: full rows with their texts, and narrow lines whose kind
 * is a number and whose description is supplied later. Both leave the running balances to the
 * shared statement fold, and accountStatementRow turns a narrow line into a full row once the fold
 * has set its balance.
 */
#include "money/account_statement.h"

#include "parties/statement_fold.h"

namespace tarsin {

QLatin1StringView accountLineKind(std::uint8_t kind)
{
    // The position is the stored number, so reordering changes what existing lines mean: 2 gives
    // "transfer_out", and 8 is past the end and gives an empty view.
    static constexpr const char *kinds[] = {
        "adjustment_add", "adjustment_reduce", "transfer_out", "transfer_in",
        "payment_out",    "payment_in",        "expense",      "income"};
    return QLatin1StringView(kind < std::size(kinds) ? kinds[kind] : "");
}

void foldAccountStatementLines(AccountStatementLines &statement)
{
    // With an opening of 1000 and amounts +500 and -200, the lines get balances 1500 and 1300, and
    // 1300 becomes the closing balance.
    statement.closing = foldRunningBalances(statement.opening, statement.lines, statement.totalIn,
                                            statement.totalOut);
}

AccountStatementRow accountStatementRow(const AccountStatementLine &line,
                                        const QString &description)
{
    // Splits the signed amount into two non-negative columns: -250 gives in 0 and out 250, and
    // zero leaves both at 0.
    return {QString(accountLineKind(line.kind)),
            line.date,
            description,
            line.amount > 0 ? line.amount : 0,
            line.amount < 0 ? -line.amount : 0,
            line.balance};
}

AccountStatement buildAccountStatement(std::int64_t from, std::int64_t opening,
                                       const std::vector<AccountLedgerEntry> &entries,
                                       std::int64_t toExclusive)
{
    // Money in is the fold's debit side and money out its credit side. The opening returned is the
    // fold's, not the parameter: a stored 1000 with +500 dated before `from` opens the period at
    // 1500.
    auto [fold, rows] = foldLedger(
        opening, entries, from, toExclusive, [](const AccountLedgerEntry &e) { return e.amount; },
        [](const AccountLedgerEntry &e, const StatementFoldLine &line) {
            return AccountStatementRow{e.kind,     e.date,      e.description,
                                       line.debit, line.credit, line.balance};
        });
    return {fold.opening, std::move(rows), fold.totalDebit, fold.totalCredit, fold.closing};
}

} // namespace tarsin
