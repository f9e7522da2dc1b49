/*
 * Defines the constants through which other code reaches the money repositories and query results.
 * The repositories are built over the shared AppDatabase. The live lists skip them and run a DAO
 * query directly on the Connection they are given, while the single account and the month's total
 * go through a repository. The lambdas run when a container is read, not when these constants are
 * initialised, so the order in which the constants are set up does not matter to them.
 */
#include "money/money_providers.h"

#include "database/app_database_provider.h"
#include "database/live_list_provider.h"
#include "database/live_provider.h"
#include "money/cheque_register_view.h"
#include "money/expenses_dao.h"
#include "money/money_accounts_dao.h"
#include "money/payments_dao.h"
#include "shared/clock.h"
#include "shared/providers/provider_container.h"

namespace tarsin {

// Holds the same three fields that operator< compares, so keys that differ give different texts:
// kind "a" from 100 to 200 gives "a,100,200".
QString providerArgumentText(const ExpenseMonthKey &key)
{
    return key.kind + QLatin1Char(',') + QString::number(key.from) + QLatin1Char(',') +
           QString::number(key.toExclusive);
}

const Provider<PaymentRepository> paymentRepositoryProvider(
    QStringLiteral("paymentRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<PaymentRepository>(c.read(appDatabaseProvider));
    });

const Provider<CashBankRepository> cashBankRepositoryProvider(
    QStringLiteral("cashBankRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<CashBankRepository>(c.read(appDatabaseProvider));
    });

// The DAO is made afresh for each run of the query, so nothing is kept in it between runs.
const Provider<LiveValue<std::vector<AccountWithBalance>>> accountsWithBalancesProvider =
    liveProvider<std::vector<AccountWithBalance>>(
        QStringLiteral("accountsWithBalancesProvider"),
        [](Connection &c) { return MoneyAccountsDao(c).getAccountsWithBalances(); });

const Provider<LiveValue<CashBankTotals>> cashBankTotalsProvider =
    liveProvider<CashBankTotals>(QStringLiteral("cashBankTotalsProvider"), [](Connection &c) {
        return MoneyAccountsDao(c).cashBankTotals();
    });

const FamilyProvider<LiveValue<std::optional<MoneyAccount>>, QString> moneyAccountByUuidProvider(
    QStringLiteral("moneyAccountByUuidProvider"), [](ProviderContainer &c, const QString &uuid) {
        // bindFuture gets a reference to the LiveValue on the heap. Returning the unique_ptr moves
        // the pointer and not the object, so that reference still holds after the return.
        auto value = std::make_unique<LiveValue<std::optional<MoneyAccount>>>();
        bindFuture(*value, c.read(paymentRepositoryProvider).getMoneyAccountByUuid(uuid));
        return value;
    });

const FamilyProvider<LiveValue<std::vector<AccountLedgerEntry>>, QString> accountLedgerProvider =
    liveFamilyProvider<std::vector<AccountLedgerEntry>, QString>(
        QStringLiteral("accountLedgerProvider"), [](Connection &c, QString uuid) {
            return MoneyAccountsDao(c).getAccountLedgerEntries(uuid);
        });

const Provider<LiveValue<ListRows<ChequeRegisterEntry>>> chequeRegisterProvider =
    liveListProvider<ChequeRegisterEntry>(QStringLiteral("chequeRegisterProvider"),
                                          [](Connection &c) {
                                              auto entries = PaymentsDao(c).getChequeRegister();
                                              // Reorders the entries in place, so it has to come
                                              // before they are returned as the new rows.
                                              chequeRegisterView::openFirst(entries);
                                              return entries;
                                          });

// No openFirst here: the rows keep the order getChequeRegisterHead gives them. The count is copied
// into the job, which may outlive this call.
QFuture<ListRows<ChequeRegisterEntry>> readChequeRegisterHead(ProviderContainer &container,
                                                              int count)
{
    return container.read(appDatabaseProvider).run([count](Connection &c) {
        return ListRows<ChequeRegisterEntry>(
            std::make_shared<const std::vector<ChequeRegisterEntry>>(
                PaymentsDao(c).getChequeRegisterHead(count)));
    });
}

const Provider<ExpenseRepository> expenseRepositoryProvider(
    QStringLiteral("expenseRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<ExpenseRepository>(c.read(appDatabaseProvider),
                                                   ExpenseRepository::expenseKind);
    });

// Same class and database as expenseRepositoryProvider; the kind passed in is what tells the two
// apart.
const Provider<ExpenseRepository> otherIncomeRepositoryProvider(
    QStringLiteral("otherIncomeRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<ExpenseRepository>(c.read(appDatabaseProvider),
                                                   ExpenseRepository::otherIncomeKind);
    });

const FamilyProvider<LiveValue<std::vector<ExpenseCategory>>, QString> categoriesByKindProvider =
    liveFamilyProvider<std::vector<ExpenseCategory>, QString>(
        QStringLiteral("categoriesByKindProvider"),
        [](Connection &c, QString kind) { return ExpensesDao(c).categoriesByKind(kind); });

// The key is taken by value, so the query works on its own kind and bounds.
const FamilyProvider<LiveValue<std::vector<Expense>>, ExpenseMonthKey>
    expensesByKindInMonthProvider = liveFamilyProvider<std::vector<Expense>, ExpenseMonthKey>(
        QStringLiteral("expensesByKindInMonthProvider"), [](Connection &c, ExpenseMonthKey key) {
            return ExpensesDao(c).expensesInRange(key.kind, key.from, key.toExclusive);
        });

const Provider<LiveValue<std::int64_t>> thisMonthExpensesPaiseProvider(
    QStringLiteral("thisMonthExpensesPaiseProvider"), [](ProviderContainer &c) {
        // The bounds are fixed when the value is built; after that only the total between them is
        // watched.
        const auto [from, to] = ExpenseRepository::monthRange(nowUtcMillis());
        return liveValueOf(c.read(expenseRepositoryProvider).watchTotalInRange(from, to));
    });

} // namespace tarsin
