/*
 * Reads and writes the entries and categories of one kind, each job building its own ExpensesDao
 * on the connection it is handed. For an add or update, the editor's values become a change set
 * before the job is queued; the job then checks the category and the year lock, works out the
 * split tax, writes, and reads the row back. Category writes test the name or the usage before
 * they change anything. Jobs capture copies of the kind and their arguments, not the repository,
 * and report a broken rule by throwing.
 */
#include "money/expense_repository.h"

#include "database/app_database.h"
#include "database/connection.h"
#include "money/duplicate_expense_category_exception.h"
#include "money/expenses_dao.h"
#include "safety/fy_lock_guard.h"
#include "shared/gst_heads.h"
#include "shared/invalid_argument_error.h"
#include "shared/ist_date.h"
#include "shared/single_line_text.h"
#include "shared/user_facing_error.h"

namespace tarsin {

namespace {

QString requireName(const QString &name)
{
    // Callers use the returned text for both the duplicate lookup and the write, so the name that
    // is compared is the name that is stored. The error carries the name as it was typed.
    const QString trimmed = storedName(name, QStringLiteral("Category name"));
    if (trimmed.isEmpty()) {
        throw InvalidArgumentError(QStringLiteral("name"), name,
                                   QStringLiteral("A category name cannot be empty."));
    }
    return trimmed;
}

// A missing category would surface as the engine's foreign key failure, and one of the other
// kind would file income among expenses; a deleted category of the kind stays allowed, since an
// entry keeps its category after the category is deleted.
void requireCategoryOfKind(ExpensesDao &dao, std::int64_t categoryId, const QString &kind)
{
    const auto category = dao.getExpenseCategoryById(categoryId);
    if (!category)
        throw InvalidStateError(QStringLiteral("This category was deleted or does not exist."));
    if (category->kind != kind) {
        throw InvalidArgumentError(QStringLiteral("categoryId"), QString::number(categoryId),
                                   kind == ExpenseRepository::otherIncomeKind
                                       ? QStringLiteral("Choose an other-income category.")
                                       : QStringLiteral("Choose an expense category."));
    }
}

// The input tax of a claimed expense, split as a bill line of an inclusive price is (IGST
// for a vendor of another state), so the stored figure equals the heads the return and Tally
// claim.
ExpensesCompanion withSplitTax(ExpensesCompanion changes, Connection &c)
{
    const bool claimed = changes.itcClaimed.isPresent() && changes.itcClaimed.value();
    const std::optional<QString> gstin =
        changes.vendorGstin.isPresent() ? changes.vendorGstin.value() : std::nullopt;
    // An unclaimed expense leaves here as it came, with the empty tax figure that
    // expenseToCompanion gave it. Without an amount there is nothing to split.
    if (!claimed || !changes.amountPaise.isPresent())
        return changes;
    const std::int64_t rate =
        changes.gstRateBps.isPresent() ? changes.gstRateBps.value().value_or(0) : 0;
    // A scalar subquery without a row yields null, so the outer IFNULL covers both a missing
    // company profile and a profile whose state code is null.
    const SqlValue state = c.queryValue(QStringLiteral(
        "SELECT IFNULL((SELECT state_code FROM company_profile WHERE deleted_at IS NULL "
        "ORDER BY id LIMIT 1), '')"));
    const auto *code = std::get_if<QString>(&state);
    // This replaces the figure expenseToCompanion computed with gstIncludedPaise, which knows
    // neither the shop's state nor the split into heads.
    changes.gstPaise = std::optional<std::int64_t>(
        splitGstInclusive(changes.amountPaise.value(), rate,
                          isInterStateGstin(gstin, code ? *code : QString()))
            .tax());
    return changes;
}

} // namespace

// Only the address of the database is kept, so it must outlive this object.
ExpenseRepository::ExpenseRepository(AppDatabase &db, QString kind)
    : m_db(&db)
    , m_kind(std::move(kind))
{
}

ExpensesCompanion ExpenseRepository::expenseToCompanion(const ExpenseInput &input,
                                                        bool isInsert) const
{
    // Other income never claims input tax, whatever the editor sent. This one flag then governs
    // the rate, tax, GSTIN and bill number; when it is off they are assigned none rather than left
    // out, so that an update which withdraws the claim also clears the old values.
    const bool itc = input.itcClaimed && m_kind != otherIncomeKind;
    const std::int64_t rate = input.gstRateBps.value_or(0);
    ExpensesCompanion changes;
    changes.categoryId = input.categoryId;
    changes.expenseDate = input.expenseDate;
    changes.amountPaise = input.amountPaise;
    changes.itcClaimed = itc;
    changes.gstRateBps = itc ? std::optional<std::int64_t>(rate) : std::nullopt;
    // An amount of 11800 at 1800 basis points contains 1800 of tax. A claim without a rate counts
    // as rate 0 and gives 0. Both write paths pass the result through withSplitTax, which has the
    // final say on this field.
    changes.gstPaise =
        itc ? std::optional<std::int64_t>(gstIncludedPaise(input.amountPaise, rate)) : std::nullopt;
    changes.vendorGstin = itc ? input.vendorGstin : std::nullopt;
    changes.billNumber = itc ? storedLine(input.billNumber) : std::nullopt;
    changes.paymentMethod = input.paymentMethod;
    changes.notes = storedNote(input.notes);
    // The kind is set on insert only, so an update cannot move a row between expenses and other
    // income.
    if (isInsert)
        changes.kind = m_kind;
    return changes;
}

QFuture<Expense> ExpenseRepository::addExpense(const ExpenseInput &input) const
{
    // The change set is built before the job is queued and captured by value, so the job does not
    // depend on the caller's input still existing.
    return m_db->run([changes = expenseToCompanion(input, true), date = input.expenseDate,
                      kind = m_kind](Connection &c) {
        FyLockGuard::assertDateOpen(c, date);
        ExpensesDao dao(c);
        requireCategoryOfKind(dao, changes.categoryId.value(), kind);
        // Reading the new row back gives the caller what was stored, including the id. The
        // dereference relies on the insert and the read sharing this job's connection.
        return *dao.getExpenseById(dao.insertExpense(withSplitTax(changes, c)));
    });
}

QFuture<Expense> ExpenseRepository::updateExpense(std::int64_t id, const ExpenseInput &input) const
{
    return m_db->transaction([id, changes = expenseToCompanion(input, false),
                              date = input.expenseDate, kind = m_kind](Connection &c) {
        ExpensesDao dao(c);
        requireCategoryOfKind(dao, changes.categoryId.value(), kind);
        // A row may neither leave a closed year nor enter one.
        if (const auto stored = dao.getExpenseById(id))
            FyLockGuard::assertDateOpen(c, stored->expenseDate);
        FyLockGuard::assertDateOpen(c, date);
        dao.updateExpenseRow(id, withSplitTax(changes, c));
        // An id without a live row is noticed here: the lock test on the stored date is skipped
        // for it, and this read then finds nothing to return.
        const auto saved = dao.getExpenseById(id);
        if (!saved)
            throw InvalidStateError(QStringLiteral("This entry was deleted or does not exist."));
        return *saved;
    });
}

QFuture<bool> ExpenseRepository::deleteExpense(std::int64_t id) const
{
    return m_db->run([id](Connection &c) {
        ExpensesDao dao(c);
        // A row that is not found has no date to test against the lock; the result of
        // softDeleteExpense then tells the caller whether anything was deleted.
        if (const auto stored = dao.getExpenseById(id))
            FyLockGuard::assertDateOpen(c, stored->expenseDate);
        return dao.softDeleteExpense(id);
    });
}

QFuture<ExpenseCategory> ExpenseRepository::addCategory(const QString &name) const
{
    return m_db->transaction([name, kind = m_kind](Connection &c) {
        const QString trimmed = requireName(name);
        ExpensesDao dao(c);
        // The lookup and the insert share a transaction, so the name cannot be taken between them.
        // The search is limited to this kind, which lets an expense category and an income
        // category have the same name.
        if (dao.findExpenseCategoryByName(trimmed, kind))
            throw DuplicateExpenseCategoryException(trimmed);
        ExpenseCategoriesCompanion changes;
        changes.kind = kind;
        changes.name = trimmed;
        return *dao.getLiveExpenseCategoryById(dao.insertExpenseCategory(changes));
    });
}

QFuture<ExpenseCategory> ExpenseRepository::renameCategory(std::int64_t id,
                                                           const QString &name) const
{
    return m_db->transaction([id, name, kind = m_kind](Connection &c) {
        const QString trimmed = requireName(name);
        ExpensesDao dao(c);
        const auto clash = dao.findExpenseCategoryByName(trimmed, kind);
        // The lookup ignores case and can find the very category being renamed; comparing ids lets
        // "rent" become "Rent" without a clash.
        if (clash && clash->id != id)
            throw DuplicateExpenseCategoryException(trimmed);
        ExpenseCategoriesCompanion changes;
        changes.name = trimmed;
        dao.updateExpenseCategory(id, changes);
        const auto saved = dao.getLiveExpenseCategoryById(id);
        if (!saved)
            throw InvalidStateError(QStringLiteral("This category was deleted or does not exist."));
        return *saved;
    });
}

QFuture<CategoryDeleteOutcome> ExpenseRepository::deleteCategory(std::int64_t id) const
{
    return m_db->transaction([id, kind = m_kind](Connection &c) {
        ExpensesDao dao(c);
        // Existence is tested before usage, so a category already deleted is reported as notFound
        // even if old entries are still filed under it.
        if (!dao.getLiveExpenseCategoryById(id))
            return CategoryDeleteOutcome::notFound;
        if (dao.countExpensesInCategory(id, kind) > 0)
            return CategoryDeleteOutcome::inUse;
        return dao.softDeleteExpenseCategory(id) ? CategoryDeleteOutcome::deleted
                                                 : CategoryDeleteOutcome::notFound;
    });
}

QFuture<std::int64_t> ExpenseRepository::countCategoryUsage(std::int64_t categoryId) const
{
    // This count is only a snapshot for display; deleteCategory counts again in its own
    // transaction, because an entry may be added in between.
    return m_db->run([categoryId, kind = m_kind](Connection &c) {
        return ExpensesDao(c).countExpensesInCategory(categoryId, kind);
    });
}

QFuture<std::optional<ExpenseCategory>> ExpenseRepository::getCategoryById(std::int64_t id) const
{
    // Unlike the live lookup used by the category writes, this one also finds deleted categories,
    // so an old entry can still show its category's name.
    return m_db->run([id](Connection &c) { return ExpensesDao(c).getExpenseCategoryById(id); });
}

LiveQuery<std::vector<ExpenseCategory>> *ExpenseRepository::watchCategories(QObject *parent) const
{
    // The query holds its own copy of the kind, so running it again later does not touch this
    // repository.
    return m_db->watch(
        [kind = m_kind](Connection &c) { return ExpensesDao(c).categoriesByKind(kind); }, parent);
}

LiveQuery<std::vector<Expense>> *ExpenseRepository::watchExpensesInRange(std::int64_t from,
                                                                         std::int64_t toExclusive,
                                                                         QObject *parent) const
{
    return m_db->watch(
        [kind = m_kind, from, toExclusive](Connection &c) {
            return ExpensesDao(c).expensesInRange(kind, from, toExclusive);
        },
        parent);
}

LiveQuery<std::int64_t> *ExpenseRepository::watchTotalInRange(std::int64_t from,
                                                              std::int64_t toExclusive,
                                                              QObject *parent) const
{
    return m_db->watch(
        [kind = m_kind, from, toExclusive](Connection &c) {
            // The total is added up from the same query that feeds the list, so both follow one
            // rule on which rows count. A range without entries gives 0.
            std::int64_t total = 0;
            for (const Expense &expense : ExpensesDao(c).expensesInRange(kind, from, toExclusive))
                total += expense.amountPaise;
            return total;
        },
        parent);
}

// The month is taken from the IST calendar, not UTC: 20:00 UTC on 31 March is 01:30 IST on 1 April
// and therefore belongs to April.
std::pair<std::int64_t, std::int64_t> ExpenseRepository::monthRange(std::int64_t utcMillis)
{
    const IstDateTime now = istDateTimeFromMillis(utcMillis);
    const int year = static_cast<int>(now.year);
    return {istMidnightMillis(year, now.month, 1), istMidnightMillis(year, now.month + 1, 1)};
}

} // namespace tarsin
