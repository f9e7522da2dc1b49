#pragma once

#include "database/tables/money_tables.h"
#include "money/money_account_balances.h"

#include <QString>

#include <vector>

namespace tarsin {

// "Payment received", "Transfer out", ...; the kind text itself for a kind it does not know.
QString accountEntryLabel(const QString &kind);

// The label, then " · " and the description when there is one.
QString accountEntryParticulars(const QString &kind, const QString &description);

// The account's present details joined by "  ·  ": the bank name, "••" and the last four
// digits, and (when asked) the UPI id. Empty when none is present.
QString moneyAccountSubtitle(const MoneyAccount &account, bool withUpiId);

// The cash and the bank balances of the listed accounts; other kinds count in neither.
CashBankTotals cashBankTotalsOf(const std::vector<AccountWithBalance> &accounts);

} // namespace tarsin
