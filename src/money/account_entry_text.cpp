/*
 * Turns stored money-account values into the text shown for them and sums account balances by
 * kind. The particulars of an entry build on its label, so a kind missing from the label table
 * still appears there as its stored text. The functions keep no state and read only their
 * arguments.
 */
#include "money/account_entry_text.h"

#include <QStringList>

namespace tarsin {

QString accountEntryLabel(const QString &kind)
{
    static const std::pair<const char *, const char *> labels[] = {
        {"adjustment_add", "Adjustment (added)"},
        {"adjustment_reduce", "Adjustment (reduced)"},
        {"transfer_in", "Transfer in"},
        {"transfer_out", "Transfer out"},
        {"payment_in", "Payment received"},
        {"payment_out", "Payment paid"},
        {"expense", "Expense"},
        {"income", "Other income"}};
    // The match is exact and case-sensitive: "expense" becomes "Expense", while "EXPENSE" falls
    // through and is returned unchanged.
    for (const auto &[stored, label] : labels) {
        if (kind == QLatin1StringView(stored))
            return QString::fromLatin1(label);
    }
    return kind;
}

QString accountEntryParticulars(const QString &kind, const QString &description)
{
    const QString label = accountEntryLabel(kind);
    return description.isEmpty() ? label : label + QStringLiteral(" · ") + description;
}

QString moneyAccountSubtitle(const MoneyAccount &account, bool withUpiId)
{
    QStringList parts;
    // Skips null and empty parts alike, so the join leaves no stray separator, and the prefix is
    // added only to a part that exists.
    const auto add = [&parts](const std::optional<QString> &part, const QString &prefix) {
        if (part && !part->isEmpty())
            parts.append(prefix + *part);
    };
    add(account.bankName, QString());
    add(account.accountNumberLast4, QStringLiteral("••"));
    if (withUpiId)
        add(account.upiId, QString());
    return parts.join(QStringLiteral("  ·  "));
}

CashBankTotals cashBankTotalsOf(const std::vector<AccountWithBalance> &accounts)
{
    CashBankTotals totals;
    for (const AccountWithBalance &entry : accounts) {
        // Balances are added with their sign: cash accounts of 500 and -200 give a cash total of
        // 300.
        if (entry.account.kind == QLatin1StringView("cash"))
            totals.cash += entry.balance;
        else if (entry.account.kind == QLatin1StringView("bank"))
            totals.bank += entry.balance;
    }
    return totals;
}

} // namespace tarsin
