#include "money/expenses_dao.h"

#include "database/change_set_writer.h"
#include "shared/clock.h"

namespace tarsin {

namespace {

template <class Row> std::optional<Row> firstOf(std::vector<Row> rows)
{
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

} // namespace

std::vector<ExpenseCategory> ExpensesDao::categoriesByKind(const QString &kind)
{
    return connection().select<ExpenseCategoriesTable>(
        QStringLiteral("SELECT * FROM expense_categories WHERE kind = ? AND deleted_at IS NULL "
                       "ORDER BY name"),
        {kind});
}

std::optional<ExpenseCategory> ExpensesDao::getExpenseCategoryById(std::int64_t id)
{
    return firstOf(connection().select<ExpenseCategoriesTable>(
        QStringLiteral("SELECT * FROM expense_categories WHERE id = ?"), {id}));
}

std::optional<ExpenseCategory> ExpensesDao::getLiveExpenseCategoryById(std::int64_t id)
{
    return firstOf(connection().select<ExpenseCategoriesTable>(
        QStringLiteral("SELECT * FROM expense_categories WHERE id = ? AND deleted_at IS NULL"),
        {id}));
}

std::optional<ExpenseCategory> ExpensesDao::findExpenseCategoryByName(const QString &name,
                                                                      const QString &kind)
{
    // Compared here rather than with SQL lower(), which folds ASCII letters only.
    const QString wanted = name.trimmed();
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
    ExpenseCategoriesCompanion stamped;
    stamped.updatedAt = nowUtcMillis();
    return update(connection(), changes.copyWith(stamped),
                  QStringLiteral("id = ? AND deleted_at IS NULL"), {id})
           > 0;
}

bool ExpensesDao::softDeleteExpenseCategory(std::int64_t id)
{
    const std::int64_t now = nowUtcMillis();
    return connection().execute(QStringLiteral("UPDATE expense_categories SET updated_at = ?, "
                                               "deleted_at = ? WHERE id = ? AND deleted_at IS NULL"),
                                {now, now, id})
           > 0;
}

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
    return firstOf(connection().select<ExpensesTable>(
        QStringLiteral("SELECT * FROM expenses WHERE id = ? AND deleted_at IS NULL"), {id}));
}

ExpensesCompanion ExpensesDao::withCategoryUuid(const ExpensesCompanion &changes)
{
    if (!changes.categoryId.isPresent())
        return changes;
    const auto row = connection().queryOne(
        QStringLiteral("SELECT uuid FROM expense_categories WHERE id = ? LIMIT 1"),
        {changes.categoryId.value()});
    ExpensesCompanion replacement;
    replacement.categoryUuid = row ? row->optText("uuid") : std::nullopt;
    return changes.copyWith(replacement);
}

std::int64_t ExpensesDao::insertExpense(const ExpensesCompanion &changes)
{
    return insert(connection(), withCategoryUuid(changes));
}

bool ExpensesDao::updateExpenseRow(std::int64_t id, const ExpensesCompanion &changes)
{
    ExpensesCompanion stamped;
    stamped.updatedAt = nowUtcMillis();
    return update(connection(), withCategoryUuid(changes).copyWith(stamped),
                  QStringLiteral("id = ? AND deleted_at IS NULL"), {id})
           > 0;
}

bool ExpensesDao::softDeleteExpense(std::int64_t id)
{
    const std::int64_t now = nowUtcMillis();
    return connection().execute(QStringLiteral("UPDATE expenses SET updated_at = ?, deleted_at = ? "
                                               "WHERE id = ? AND deleted_at IS NULL"),
                                {now, now, id})
           > 0;
}

bool ExpensesDao::restoreExpense(std::int64_t id)
{
    return connection().execute(QStringLiteral("UPDATE expenses SET deleted_at = NULL, "
                                               "updated_at = ? WHERE id = ? "
                                               "AND deleted_at IS NOT NULL"),
                                {nowUtcMillis(), id})
           > 0;
}

bool ExpensesDao::purgeExpense(std::int64_t id)
{
    return connection().execute(
               QStringLiteral("DELETE FROM expenses WHERE id = ? AND deleted_at IS NOT NULL"), {id})
           > 0;
}

} // namespace tarsin
