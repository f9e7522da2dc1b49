#pragma once

#include "database/tables/money_tables.h"
#include "money/cash_bank_repository.h"
#include "money/cheque_register_entry.h"
#include "money/expense_repository.h"
#include "money/payment_repository.h"
#include "shared/list_rows.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace tarsin {

class ProviderContainer;

extern const Provider<PaymentRepository> paymentRepositoryProvider;
extern const Provider<CashBankRepository> cashBankRepositoryProvider;

// Live over money_accounts, account_transactions and payments.
extern const Provider<LiveValue<std::vector<AccountWithBalance>>> accountsWithBalancesProvider;
extern const Provider<LiveValue<CashBankTotals>> cashBankTotalsProvider;
// Read once per uuid.
extern const FamilyProvider<LiveValue<std::optional<MoneyAccount>>, QString>
    moneyAccountByUuidProvider;
// Live over account_transactions and payments, per account uuid.
extern const FamilyProvider<LiveValue<std::vector<AccountLedgerEntry>>, QString>
    accountLedgerProvider;
// Live over payments, invoices, parties and money accounts: open cheques first, then the
// cleared and bounced ones, each newest first.
extern const Provider<LiveValue<ListRows<ChequeRegisterEntry>>> chequeRegisterProvider;
// The register's first `count` rows, read once: what its screen shows before the whole list.
QFuture<ListRows<ChequeRegisterEntry>> readChequeRegisterHead(ProviderContainer &container,
                                                              int count);

extern const Provider<ExpenseRepository> expenseRepositoryProvider;
extern const Provider<ExpenseRepository> otherIncomeRepositoryProvider;
// Live categories of one kind.
extern const FamilyProvider<LiveValue<std::vector<ExpenseCategory>>, QString>
    categoriesByKindProvider;

// One kind's entries of one period; members with equal keys share one query.
struct ExpenseMonthKey
{
    QString kind;
    std::int64_t from = 0;
    std::int64_t toExclusive = 0;

    friend bool operator<(const ExpenseMonthKey &a, const ExpenseMonthKey &b)
    {
        return std::tie(a.kind, a.from, a.toExclusive) < std::tie(b.kind, b.from, b.toExclusive);
    }
};
QString providerArgumentText(const ExpenseMonthKey &key);

extern const FamilyProvider<LiveValue<std::vector<Expense>>, ExpenseMonthKey>
    expensesByKindInMonthProvider;
// The expenses (never other income) of the month current when it is first read.
extern const Provider<LiveValue<std::int64_t>> thisMonthExpensesPaiseProvider;

} // namespace tarsin
