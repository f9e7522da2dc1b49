#pragma once

#include "database/dao_base.h"
#include "database/tables/money_tables.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

// Data access to expenses and expense_categories. Expenses and other income share both
// tables, told apart by kind; neither ever names a money account.
class ExpensesDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // Live categories of the kind by name.
    std::vector<ExpenseCategory> categoriesByKind(const QString &kind);
    std::optional<ExpenseCategory> getExpenseCategoryById(std::int64_t id); // deleted too
    std::optional<ExpenseCategory> getLiveExpenseCategoryById(std::int64_t id);
    // A live category of the kind whose trimmed name equals the trimmed name in any case.
    std::optional<ExpenseCategory> findExpenseCategoryByName(const QString &name,
                                                             const QString &kind);
    std::int64_t insertExpenseCategory(const ExpenseCategoriesCompanion &changes);
    bool updateExpenseCategory(std::int64_t id, const ExpenseCategoriesCompanion &changes);
    bool softDeleteExpenseCategory(std::int64_t id);
    std::int64_t countExpensesInCategory(std::int64_t categoryId, const QString &kind);

    // Live rows of the kind with from <= expense_date < toExclusive, newest first.
    std::vector<Expense> expensesInRange(const QString &kind, std::int64_t from,
                                         std::int64_t toExclusive);
    std::optional<Expense> getExpenseById(std::int64_t id);
    std::int64_t insertExpense(const ExpensesCompanion &changes);
    bool updateExpenseRow(std::int64_t id, const ExpensesCompanion &changes);
    bool softDeleteExpense(std::int64_t id);
    bool restoreExpense(std::int64_t id);
    bool purgeExpense(std::int64_t id);

private:
    // Copies the category's uuid (a deleted category's too) next to its id.
    ExpensesCompanion withCategoryUuid(const ExpensesCompanion &changes);
};

} // namespace tarsin
