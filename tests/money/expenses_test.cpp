/*
 * Tests expenses and other income, which share one table and one repository class told apart by
 * kind. Entries go in through the repository, which checks the category and the financial year and
 * works out the claimed tax; a few rows are written through the DAO or plain SQL to reach states
 * the repository refuses. Later tests cover month lists with live totals, and categories from
 * naming to deletion and reuse of the name. Each database test starts from a new database that
 * already holds a Rent category.
 */
#include "money/duplicate_expense_category_exception.h"
#include "money/expense_repository.h"
#include "money/expenses_dao.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/user_facing_error.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include "books_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// The default amount is 10000 plus 18 % tax, so the tax contained in it is exactly 1800.
ExpenseInput entry(std::int64_t category, std::int64_t date, std::int64_t amount = 11800)
{
    ExpenseInput in;
    in.amountPaise = amount;
    in.categoryId = category;
    in.expenseDate = date;
    return in;
}

// The helper books::count serves here to read a single integer, the id, and not to count rows.
std::int64_t rentCategory(TestDatabase &t)
{
    return t.run([](Connection &c) {
        return books::count(
            c, QStringLiteral("SELECT id FROM expense_categories WHERE name = 'Rent'"));
    });
}

} // namespace

// The tax inside an amount is amount * rate / (10000 + rate), rounded to the nearest paisa: 16 at
// 2800 is 44800 / 12800 = 3.5, which gives 4. Zero and negative amounts give 0. In the last case
// the plain product would overflow 64 bits, so the multiplication cannot be done directly in that
// type.
TEST(Expenses, InputTaxIsTheGstContainedInTheAmount)
{
    struct Case
    {
        std::int64_t amount;
        std::int64_t rate;
        std::int64_t gst;
    } cases[] = {{11800, 1800, 1800},
                 {16, 2800, 4},
                 {1000, 50, 5},
                 {1000, 0, 0},
                 {0, 1800, 0},
                 {-500, 1800, 0},
                 {INT64_C(9000000000000000000), 2800, INT64_C(1968750000000000000)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(gstIncludedPaise(c.amount, c.rate), c.gst);
    }
}

// One fully filled input is stored in four ways, to show which tax fields survive: all of them
// with a claim, none without a claim or for other income.
TEST(Expenses, WhatEachKindStores)
{
    TestDatabase t;
    const std::int64_t rent = rentCategory(t);
    ExpenseInput withItc = entry(rent, day(2024, 6, 1));
    withItc.itcClaimed = true;
    withItc.gstRateBps = 1800;
    withItc.vendorGstin = QStringLiteral("29ABCDE1234F1Z5");
    withItc.billNumber = QStringLiteral("B-9");
    withItc.paymentMethod = QStringLiteral("upi");

    const Expense expense =
        await(ExpenseRepository(t.db(), ExpenseRepository::expenseKind).addExpense(withItc));
    EXPECT_TRUE(expense.itcClaimed);
    EXPECT_EQ(expense.gstPaise, 1800);
    EXPECT_EQ(expense.vendorGstin, QStringLiteral("29ABCDE1234F1Z5"));
    EXPECT_EQ(expense.accountUuid, std::nullopt);
    EXPECT_FALSE(expense.categoryUuid.value_or(QString()).isEmpty());

    // A claim without a rate is still a claim. It is stored with rate 0 and tax 0, not with empty
    // fields as for an entry that claims nothing.
    ExpenseInput exempt = withItc;
    exempt.gstRateBps.reset();
    const Expense zero =
        await(ExpenseRepository(t.db(), ExpenseRepository::expenseKind).addExpense(exempt));
    EXPECT_TRUE(zero.itcClaimed);
    EXPECT_EQ(zero.gstRateBps, 0);
    EXPECT_EQ(zero.gstPaise, 0);

    ExpenseInput noItc = withItc;
    noItc.itcClaimed = false;
    const Expense plain =
        await(ExpenseRepository(t.db(), ExpenseRepository::expenseKind).addExpense(noItc));
    ExpenseRepository incomes(t.db(), ExpenseRepository::otherIncomeKind);
    // Other income keeps no tax details even though the input asks for the claim.
    ExpenseInput interest = withItc;
    interest.categoryId = await(incomes.addCategory(QStringLiteral("Interest"))).id;
    const Expense income = await(incomes.addExpense(interest));
    for (const Expense &row : {plain, income}) {
        EXPECT_FALSE(row.itcClaimed);
        EXPECT_EQ(row.gstRateBps, std::nullopt);
        EXPECT_EQ(row.gstPaise, std::nullopt);
        EXPECT_EQ(row.vendorGstin, std::nullopt);
        EXPECT_EQ(row.billNumber, std::nullopt);
    }
    EXPECT_EQ(income.kind, QStringLiteral("other_income"));
    // Expenses never touch a money account.
    EXPECT_EQ(t.run([](Connection &c) {
        return books::count(c, QStringLiteral("SELECT COUNT(*) FROM payments")) +
               books::count(c, QStringLiteral("SELECT COUNT(*) FROM account_transactions"));
    }),
              0);
}

// Claimed tax is split as a bill line of an inclusive price: each head of an intra-state
// expense rounded on its own, IGST for a vendor of another state.
TEST(Expenses, ClaimedTaxIsStoredAsTheHeadsOfABillLine)
{
    TestDatabase t;
    // The company's state, 29, has to be in place before the expenses are added, as it decides
    // between two heads and one. A vendor's state is read from the first two characters of the
    // GSTIN.
    t.run([](Connection &c) {
        CompanyProfileCompanion profile;
        profile.name = QStringLiteral("Kaveri Stores");
        profile.stateCode = QStringLiteral("29");
        profile.gstEnabled = true;
        insert(c, profile);
    });
    const std::int64_t rent = rentCategory(t);
    ExpenseRepository expenses(t.db(), ExpenseRepository::expenseKind);
    struct Case
    {
        const char *vendor;
        std::int64_t gst; // Rs 100 at 18 %
    };
    for (const Case &c : {Case{"29ABCDE1234F1Z5", 2 * 763}, Case{"07BBBPB5678C1Z2", 1526}}) {
        SCOPED_TRACE(c.vendor);
        ExpenseInput in = entry(rent, day(2024, 6, 1), 10000);
        in.itcClaimed = true;
        in.gstRateBps = 1800;
        in.vendorGstin = QString::fromUtf8(c.vendor);
        const Expense saved = await(expenses.addExpense(in));
        // Plain SQL: the amount divided back, then the heads.
        const std::int64_t expected = t.run([&c](Connection &db) {
            return books::count(
                db, QString::fromUtf8(c.vendor).startsWith(QStringLiteral("29"))
                        ? QStringLiteral("SELECT 2 * ((d * 1800 + 10000) / 20000) FROM "
                                         "(SELECT (10000 * 10000 + 5900) / 11800 AS d)")
                        : QStringLiteral("SELECT (d * 1800 + 5000) / 10000 FROM "
                                         "(SELECT (10000 * 10000 + 5900) / 11800 AS d)"));
        });
        EXPECT_EQ(saved.gstPaise, expected);
        EXPECT_EQ(saved.gstPaise, c.gst);
    }
}

// The category must exist and be of the repository's own kind, on adding and on editing alike. The
// message names the kind that the repository expects.
TEST(Expenses, AnEntryNeedsAnExistingCategoryOfItsKind)
{
    TestDatabase t;
    ExpenseRepository expenses(t.db(), ExpenseRepository::expenseKind);
    ExpenseRepository incomes(t.db(), ExpenseRepository::otherIncomeKind);
    const std::int64_t rent = rentCategory(t);
    const std::int64_t interest = await(incomes.addCategory(QStringLiteral("Interest"))).id;
    const std::int64_t stored = await(expenses.addExpense(entry(rent, day(2024, 6, 1)))).id;

    struct Case
    {
        const ExpenseRepository *repository;
        std::int64_t category;
        const char *message;
    } cases[] = {
        {&expenses, 987654, "This category was deleted or does not exist."},
        {&expenses, interest, "Choose an expense category."},
        {&incomes, rent, "Choose an other-income category."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // Reaching the line after this call means nothing was thrown. ADD_FAILURE records that
            // and lets the remaining cases run.
            await(c.repository->addExpense(entry(c.category, day(2024, 6, 2))));
            ADD_FAILURE() << "added";
        } catch (const UserFacingError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    try {
        await(expenses.updateExpense(stored, entry(interest, day(2024, 6, 3))));
        ADD_FAILURE() << "updated";
    } catch (const UserFacingError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Choose an expense category."));
    }
    // Only the entry stored at the start is there, so no refused call left a row behind.
    EXPECT_EQ(t.run([](Connection &c) {
        return books::count(c, QStringLiteral("SELECT COUNT(*) FROM expenses"));
    }),
              1);

    // An entry keeps its category after the category is deleted, and can still be edited.
    t.run([rent](Connection &c) {
        c.execute(QStringLiteral("UPDATE expense_categories SET deleted_at = 1 WHERE id = ?"),
                  {rent});
    });
    EXPECT_EQ(await(expenses.updateExpense(stored, entry(rent, day(2024, 6, 5), 500))).amountPaise,
              500);
}

// A write is refused if either the entry's old date or its new date lies in a closed year, so
// moving an entry is checked in both directions.
TEST(Expenses, NoEntryEntersLeavesOrIsDeletedFromAClosedYear)
{
    TestDatabase t;
    const std::int64_t rent = rentCategory(t);
    ExpenseRepository repository(t.db(), ExpenseRepository::expenseKind);
    const Expense open = await(repository.addExpense(entry(rent, day(2024, 6, 1))));
    t.run([](Connection &c) { books::closeYear(c, QStringLiteral("2023-24")); });
    // The repository would refuse this date once the year is closed, so the row goes in through
    // the DAO, which does not check.
    const Expense closed = t.run([rent](Connection &c) {
        ExpensesCompanion row;
        row.categoryId = rent;
        row.expenseDate = day(2023, 6, 1);
        row.amountPaise = std::int64_t{100};
        ExpensesDao dao(c);
        return *dao.getExpenseById(dao.insertExpense(row));
    });
    struct Case
    {
        const char *what;
        std::function<void()> write;
    } cases[] = {
        {"add", [&] { await(repository.addExpense(entry(rent, day(2023, 12, 1)))); }},
        {"move in",
         [&] { await(repository.updateExpense(open.id, entry(rent, day(2024, 3, 31)))); }},
        {"move out",
         [&] { await(repository.updateExpense(closed.id, entry(rent, day(2024, 6, 1)))); }},
        {"delete", [&] { await(repository.deleteExpense(closed.id)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.write(), ClosedFinancialYearException);
    }
    const auto [openRow, closedRow] = t.run([&](Connection &c) {
        ExpensesDao dao(c);
        return std::pair{*dao.getExpenseById(open.id), *dao.getExpenseById(closed.id)};
    });
    // Whole rows are compared, so a refused write must not have changed even one field.
    EXPECT_EQ(openRow, open);
    EXPECT_EQ(closedRow, closed);
    // Both dates are clear of the closed year here; an unknown id is an error of its own kind.
    EXPECT_THROW(await(repository.updateExpense(4242, entry(rent, day(2024, 6, 1)))),
                 InvalidStateError);
}

TEST(Expenses, MonthListsAndTotals)
{
    TestDatabase t;
    const std::int64_t rent = rentCategory(t);
    ExpenseRepository expenses(t.db(), ExpenseRepository::expenseKind);
    ExpenseRepository income(t.db(), ExpenseRepository::otherIncomeKind);
    // The range runs from the first of the month up to, but not including, the first of the next,
    // and December has to roll over into January of the next year.
    const auto [from, to] = ExpenseRepository::monthRange(day(2024, 12, 15) + 1000);
    EXPECT_EQ(from, day(2024, 12, 1));
    EXPECT_EQ(to, day(2025, 1, 1));
    // The amounts double, so a wrong total shows what slipped in. Only 100 and 200 belong: 400
    // falls on the excluded end, 800 is deleted and 1600 is other income.
    const Expense first = await(expenses.addExpense(entry(rent, day(2024, 12, 31), 100)));
    const Expense second = await(expenses.addExpense(entry(rent, day(2024, 12, 31), 200)));
    await(expenses.addExpense(entry(rent, day(2025, 1, 1), 400)));
    const Expense deleted = await(expenses.addExpense(entry(rent, day(2024, 12, 2), 800)));
    await(expenses.deleteExpense(deleted.id));
    const std::int64_t interest = await(income.addCategory(QStringLiteral("Interest"))).id;
    await(income.addExpense(entry(interest, day(2024, 12, 3), 1600)));

    std::unique_ptr<LiveQuery<std::vector<Expense>>> list(expenses.watchExpensesInRange(from, to));
    std::unique_ptr<LiveQuery<std::int64_t>> total(expenses.watchTotalInRange(from, to));
    // Both queries are empty until their first result arrives, so their values must not be read
    // before this wait.
    ASSERT_TRUE(spinUntil([&] { return list->value() && total->value(); }));
    ASSERT_EQ(list->value()->size(), 2u);
    // On the same date the entry added later comes first.
    EXPECT_EQ(list->value()->at(0).id, second.id);
    EXPECT_EQ(list->value()->at(1).id, first.id);
    EXPECT_EQ(*total->value(), 300);

    // An entry on the very first day counts, as the start is inclusive: 300 + 1000 = 1300.
    await(expenses.addExpense(entry(rent, day(2024, 12, 1), 1000)));
    EXPECT_TRUE(spinUntil([&] { return *total->value() == 1300; }));
}

// Names are trimmed and compared without regard to case, separately for each kind.
TEST(ExpenseCategories, NamesAreUniquePerKindInAnyCase)
{
    TestDatabase t;
    ExpenseRepository expenses(t.db(), ExpenseRepository::expenseKind);
    ExpenseRepository income(t.db(), ExpenseRepository::otherIncomeKind);
    try {
        await(expenses.addCategory(QStringLiteral("  rENT ")));
        FAIL() << "a duplicate name was accepted";
    } catch (const DuplicateExpenseCategoryException &e) {
        // The exception carries the name as typed, trimmed but with its case kept.
        EXPECT_EQ(e.name(), QStringLiteral("rENT"));
        EXPECT_EQ(e.message(), QStringLiteral("A category named \"rENT\" already exists."));
    }
    // The same name is free under the other kind, and it is stored trimmed.
    const ExpenseCategory interest = await(income.addCategory(QStringLiteral(" Rent ")));
    EXPECT_EQ(interest.name, QStringLiteral("Rent"));
    EXPECT_EQ(interest.kind, QStringLiteral("other_income"));

    const std::int64_t rent = rentCategory(t);
    // A category may take its own name in another case, so the duplicate check must leave out the
    // row being renamed.
    EXPECT_EQ(await(expenses.renameCategory(rent, QStringLiteral("RENT"))).name,
              QStringLiteral("RENT"));
    EXPECT_THROW(await(expenses.renameCategory(rent, QStringLiteral("electricity"))),
                 DuplicateExpenseCategoryException);
    EXPECT_THROW(await(expenses.addCategory(QStringLiteral("   "))), UserFacingError);
}

// Deletion has three outcomes: refused while live entries of the repository's kind use the
// category, done, or nothing left to delete.
TEST(ExpenseCategories, DeleteTellsInUseFromAlreadyGone)
{
    TestDatabase t;
    ExpenseRepository expenses(t.db(), ExpenseRepository::expenseKind);
    const std::int64_t rent = rentCategory(t);
    const Expense used = await(expenses.addExpense(entry(rent, day(2024, 6, 1))));
    // An other-income row filed under it (an older file may hold one) does not count for the
    // expense kind.
    t.run([rent](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO expenses (uuid, kind, category_id, "
                                 "expense_date, amount_paise, created_at, updated_at) VALUES "
                                 "('cross-kind', 'other_income', ?, 0, 1, 0, 0)"),
                  {rent});
    });
    // Two rows point at the category, but only the expense counts.
    EXPECT_EQ(await(expenses.countCategoryUsage(rent)), 1);
    EXPECT_EQ(await(expenses.deleteCategory(rent)), CategoryDeleteOutcome::inUse);
    // Once its only expense is deleted the category can go, although the other-income row still
    // refers to it.
    await(expenses.deleteExpense(used.id));
    EXPECT_EQ(await(expenses.deleteCategory(rent)), CategoryDeleteOutcome::deleted);
    EXPECT_EQ(await(expenses.deleteCategory(rent)), CategoryDeleteOutcome::notFound);
    // A deleted category can still be fetched by id, so entries filed under it can show their
    // category.
    EXPECT_TRUE(await(expenses.getCategoryById(rent)).has_value());

    // The deleted category's entry comes back from the recycle bin as it was.
    EXPECT_TRUE(t.run([&](Connection &c) { return ExpensesDao(c).restoreExpense(used.id); }));
    EXPECT_FALSE(t.run([&](Connection &c) { return ExpensesDao(c).restoreExpense(used.id); }));
    EXPECT_FALSE(t.run([&](Connection &c) { return ExpensesDao(c).purgeExpense(used.id); }));
    // A deleted category no longer holds its name, so the name can be used again.
    EXPECT_EQ(await(expenses.addCategory(QStringLiteral("Rent"))).name, QStringLiteral("Rent"));
}
