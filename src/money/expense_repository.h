#pragma once

#include "database/live_query.h"
#include "database/tables/money_tables.h"
#include "money/expense_input.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tarsin {

class AppDatabase;

enum class CategoryDeleteOutcome {
    deleted,
    inUse,    // live entries of the kind are filed under it
    notFound, // it was already deleted, or never existed
};

// Expenses or other income (one instance per kind): the editor's writes with their input-tax
// rule behind the financial-year lock, the category rules and the live lists. The lock is
// tested in the same worker job as the write, so no close can slip in between.
class ExpenseRepository final
{
public:
    static inline const QString expenseKind = QStringLiteral("expense");
    static inline const QString otherIncomeKind = QStringLiteral("other_income");

    ExpenseRepository(AppDatabase &db, QString kind);

    const QString &kind() const { return m_kind; }

    QFuture<Expense> addExpense(const ExpenseInput &input) const;
    QFuture<Expense> updateExpense(std::int64_t id, const ExpenseInput &input) const;
    QFuture<bool> deleteExpense(std::int64_t id) const;

    QFuture<ExpenseCategory> addCategory(const QString &name) const;
    QFuture<ExpenseCategory> renameCategory(std::int64_t id, const QString &name) const;
    // The usage count and the delete run in one transaction.
    QFuture<CategoryDeleteOutcome> deleteCategory(std::int64_t id) const;
    QFuture<std::int64_t> countCategoryUsage(std::int64_t categoryId) const;
    QFuture<std::optional<ExpenseCategory>> getCategoryById(std::int64_t id) const;

    LiveQuery<std::vector<ExpenseCategory>> *watchCategories(QObject *parent = nullptr) const;
    LiveQuery<std::vector<Expense>> *watchExpensesInRange(std::int64_t from,
                                                          std::int64_t toExclusive,
                                                          QObject *parent = nullptr) const;
    // The sum of the kind's live amounts in the range.
    LiveQuery<std::int64_t> *watchTotalInRange(std::int64_t from, std::int64_t toExclusive,
                                               QObject *parent = nullptr) const;

    // [1st of the IST month holding the instant, 1st of the next month).
    static std::pair<std::int64_t, std::int64_t> monthRange(std::int64_t utcMillis);

    // The change set the editor's values make for this kind; public for its rules' tests.
    ExpensesCompanion expenseToCompanion(const ExpenseInput &input, bool isInsert) const;

private:
    AppDatabase *m_db;
    QString m_kind;
};

} // namespace tarsin
