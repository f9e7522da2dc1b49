#include "money/account_statement.h"

#include "parties/statement_fold.h"

namespace tarsin {

std::span<const char *const> accountLineKinds()
{
    static constexpr const char *kinds[] = {
        "adjustment_add", "adjustment_reduce", "transfer_out", "transfer_in",
        "payment_out",    "payment_in",        "expense",      "income"};
    return kinds;
}

void foldAccountStatementLines(AccountStatementLines &statement)
{
    statement.closing = foldRunningBalances(statement.opening, statement.lines, statement.totalIn,
                                            statement.totalOut);
}

AccountStatementRow accountStatementRow(const AccountStatementLine &line,
                                        const QString &description)
{
    const auto kinds = accountLineKinds();
    return {QString::fromLatin1(line.kind < kinds.size() ? kinds[line.kind] : ""),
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
    auto [fold, rows] = foldLedger(
        opening, entries, from, toExclusive, [](const AccountLedgerEntry &e) { return e.amount; },
        [](const AccountLedgerEntry &e, const StatementFoldLine &line) {
            return AccountStatementRow{e.kind,     e.date,      e.description,
                                       line.debit, line.credit, line.balance};
        });
    return {fold.opening, std::move(rows), fold.totalDebit, fold.totalCredit, fold.closing};
}

} // namespace tarsin
