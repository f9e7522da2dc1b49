/*
 * Inserts small live rows and returns their ids, which a test hands to the delete functions and
 * then checks with a count. Everything works on the caller's Connection, and nothing here opens a
 * transaction.
 */
#pragma once

#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "invoicing/invoice_repository.h"
#include "money/books_fixture.h"

#include <QString>

#include <cstdint>

// Records of each kind written and then deleted the way the program deletes them, for the
// recycle bin's tests. Every function runs on the worker.
namespace tarsin::test::bin {

// Makes a category of its own on each call, named after the amount: 500 gives "Rent 500". The
// category goes in first because the expense stores its id.
inline std::int64_t addExpense(Connection &c, std::int64_t amount, std::int64_t date,
                               const QString &kind = QStringLiteral("expense"))
{
    ExpenseCategoriesCompanion category;
    category.kind = kind;
    category.name = QStringLiteral("Rent ") + QString::number(amount);
    const std::int64_t categoryId = insert(c, category);
    ExpensesCompanion expense;
    expense.kind = kind;
    expense.categoryId = categoryId;
    expense.expenseDate = date;
    expense.amountPaise = amount;
    return insert(c, expense);
}

inline std::int64_t addTemplate(Connection &c, const QString &name)
{
    InvoiceTemplatesCompanion row;
    row.name = name;
    row.frequency = QStringLiteral("monthly");
    // Due at the epoch, so long overdue by a present-day clock.
    row.nextDueUtcMillis = std::int64_t{0};
    return insert(c, row);
}

inline void remove(Connection &c, const TableInfo &table, std::int64_t id)
{
    softDelete(c, table, id);
}

inline void removeInvoice(Connection &c, std::int64_t id)
{
    InvoiceRepository::deleteInvoice(c, id);
}

inline std::int64_t count(Connection &c, const char *sql)
{
    return books::count(c, QString::fromUtf8(sql));
}

} // namespace tarsin::test::bin
