/*
 * Checks that providers already being watched pick up payments written later through the
 * repositories. The container gets a database in a temporary folder, the live providers are read
 * first, and the writes follow. Their values arrive asynchronously, so the test polls with
 * spinUntil before it looks at them.
 */
#include "database/app_database_provider.h"
#include "money/money_providers.h"
#include "parties/party_providers.h"
#include "safety/fy_lock_guard.h"
#include "shared/providers/provider_container.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include "books_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

TEST(MoneyProviders, LiveProvidersFollowTheRepositoriesWrites)
{
    // Declared before the container and so destroyed after it, which keeps the folder in place
    // while the container still exists.
    TempAppFolder folder;
    ProviderContainer container(
        {appDatabaseProvider.overrideWith([path = folder.path()](ProviderContainer &) {
            return std::make_unique<AppDatabase>([path] { return path; });
        })});
    auto &totals = container.read(cashBankTotalsProvider);
    auto &cheques = container.read(chequeRegisterProvider);
    auto &outstanding = container.read(livePartyOutstandingProvider);
    // Waits for the first values, because the checks further down dereference them without testing
    // for emptiness.
    ASSERT_TRUE(
        spinUntil([&] { return totals.value() && cheques.value() && outstanding.value(); }));
    EXPECT_EQ(*totals.value(), (CashBankTotals{0, 0}));

    PartyInput asha;
    asha.name = QStringLiteral("Asha");
    const Party party = await(container.read(partyRepositoryProvider).createParty(asha));
    const MoneyAccount cash =
        *await(container.read(cashBankRepositoryProvider).getDefaultMoneyAccount());
    PaymentInput in;
    in.amountPaise = 700;
    in.paymentDate = day(2024, 6, 1);
    in.accountUuid = cash.uuid;
    await(container.read(paymentRepositoryProvider).recordOnAccountPayment(party.id, in));
    in.method = QStringLiteral("cheque");
    await(container.read(paymentRepositoryProvider).recordOnAccountPayment(party.id, in));

    EXPECT_TRUE(spinUntil([&] { return totals.value()->cash == 700; }));
    EXPECT_TRUE(spinUntil([&] { return (*cheques.value())->size() == 1; }));
    // Both payments lower what the party owes, 0 - 700 - 700 = -1400, while the cash total stays
    // at 700 because the cheque has not been cleared.
    EXPECT_TRUE(spinUntil([&] { return outstanding.value()->value(party.id) == -1400; }));

    // Family members with equal arguments are one provider.
    EXPECT_EQ(&moneyAccountByUuidProvider(cash.uuid), &moneyAccountByUuidProvider(cash.uuid));
    auto &account = container.read(moneyAccountByUuidProvider(cash.uuid));
    ASSERT_TRUE(spinUntil([&] { return account.value().has_value(); }));
    EXPECT_EQ((*account.value())->displayName, QStringLiteral("Cash"));
    EXPECT_NO_THROW(await(container.read(fyLockGuardProvider).assertDateOpen(day(2024, 6, 1))));

    // The month runs from 1 June up to, but not including, 1 July.
    const auto key =
        ExpenseMonthKey{ExpenseRepository::expenseKind, day(2024, 6, 1), day(2024, 7, 1)};
    auto &june = container.read(expensesByKindInMonthProvider(key));
    ASSERT_TRUE(spinUntil([&] { return june.value().has_value(); }));
    EXPECT_TRUE(june.value()->empty());
    EXPECT_EQ(expensesByKindInMonthProvider(key).name(),
              QStringLiteral("expensesByKindInMonthProvider(expense,") + QString::number(key.from) +
                  QLatin1Char(',') + QString::number(key.toExclusive) + QLatin1Char(')'));
}
