/*
 * Reads and writes the expense and category tables through the shared table helpers, passing along
 * the connection that the base class holds. Ordinary reads see live rows only, while one category
 * lookup also finds deleted rows. Both expense writes first pass through withCategoryUuid, so the
 * stored category uuid follows the category id. Callers pass the kind to keep expenses apart from
 * other income.
 */
#include "money/expenses_dao.h"

#include "database/change_set_writer.h"
#include "database/table_ops.h"

namespace tarsin {

std::vector<ExpenseCategory> ExpensesDao::categoriesByKind(const QString &kind)
{
    return connection().select<ExpenseCategoriesTable>(
        QStringLiteral("SELECT * FROM expense_categories WHERE kind = ? AND deleted_at IS NULL "
                       "ORDER BY name"),
        {kind});
}

std::optional<ExpenseCategory> ExpensesDao::getExpenseCategoryById(std::int64_t id)
{
    return fetchIncludingHidden<ExpenseCategoriesTable>(connection(), id);
}

std::optional<ExpenseCategory> ExpensesDao::getLiveExpenseCategoryById(std::int64_t id)
{
    return fetchLive<ExpenseCategoriesTable>(connection(), id);
}

std::optional<ExpenseCategory> ExpensesDao::findExpenseCategoryByName(const QString &name,
                                                                      const QString &kind)
{
    // Compared here rather than with SQL lower(), which folds ASCII letters only.
    const QString wanted = name.trimmed();
    // The reference is not const because the match is moved out of the temporary list, which lives
    // until the loop ends. With two names that differ only in case, the first in the query's name
    // order wins.
    for (ExpenseCategory &category : categoriesByKind(kind)) {
        if (category.name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return std::move(category);
    }
    return std::nullopt;
}

std::int64_t ExpensesDao::insertExpenseCategory(const ExpenseCategoriesCompanion &changes)
{
    return insert(connection(), changes);
}

bool ExpensesDao::updateExpenseCategory(std::int64_t id, const ExpenseCategoriesCompanion &changes)
{
    return updateLive(connection(), id, changes);
}

bool ExpensesDao::softDeleteExpenseCategory(std::int64_t id)
{
    return softDelete(connection(), ExpenseCategoriesTable::info(), id);
}

// Deleted expenses are not counted, so a category whose expenses are all deleted gives 0.
std::int64_t ExpensesDao::countExpensesInCategory(std::int64_t categoryId, const QString &kind)
{
    return std::get<std::int64_t>(connection().queryValue(
        QStringLiteral("SELECT COUNT(*) AS n FROM expenses WHERE category_id = ? AND kind = ? "
                       "AND deleted_at IS NULL"),
        {categoryId, kind}));
}

std::vector<Expense> ExpensesDao::expensesInRange(const QString &kind, std::int64_t from,
                                                  std::int64_t toExclusive)
{
    return connection().select<ExpensesTable>(
        QStringLiteral("SELECT * FROM expenses WHERE kind = ? AND deleted_at IS NULL "
                       "AND expense_date >= ? AND expense_date < ? "
                       "ORDER BY expense_date DESC, id DESC"),
        {kind, from, toExclusive});
}

std::optional<Expense> ExpensesDao::getExpenseById(std::int64_t id)
{
    return fetchLive<ExpensesTable>(connection(), id);
}

// Changes without a category id come back as they were, so an edit of the amount alone leaves the
// stored uuid untouched.
ExpensesCompanion ExpensesDao::withCategoryUuid(const ExpensesCompanion &changes)
{
    if (!changes.categoryId.isPresent())
        return changes;
    // The lookup includes deleted categories, so an old expense can be edited after its category
    // was deleted without losing the uuid.
    const auto category = getExpenseCategoryById(changes.categoryId.value());
    ExpensesCompanion replacement;
    // An id that matches no category row sets the uuid to null, so that no uuid of an earlier
    // category stays beside the new id.
    replacement.categoryUuid = category ? std::optional<QString>(category->uuid) : std::nullopt;
    return changes.copyWith(replacement);
}

std::int64_t ExpensesDao::insertExpense(const ExpensesCompanion &changes)
{
    return insert(connection(), withCategoryUuid(changes));
}

bool ExpensesDao::updateExpenseRow(std::int64_t id, const ExpensesCompanion &changes)
{
    return updateLive(connection(), id, withCategoryUuid(changes));
}

bool ExpensesDao::softDeleteExpense(std::int64_t id)
{
    return softDelete(connection(), ExpensesTable::info(), id);
}

bool ExpensesDao::restoreExpense(std::int64_t id)
{
    return restore(connection(), ExpensesTable::info(), id);
}

bool ExpensesDao::purgeExpense(std::int64_t id)
{
    return purgeIfUnreferenced(connection(), ExpensesTable::info(), id);
}

} // namespace tarsin
