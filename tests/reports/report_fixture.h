/*
 * Fills a test database with parties, bills, payments, expenses, items and stock movements, then
 * runs reports over them and turns the results into text to compare. The add functions store the
 * figures they are given and check none of them against each other. Those that insert through a
 * companion return the new row's id, which later calls take as their link, so parties, categories
 * and items go in before the rows that point at them. For reading, findReport picks a definition
 * by id, runReport builds its table for a set of filters, and cellsOf flattens that table into
 * strings.
 */
#pragma once

#include "database/change_set_writer.h"
#include "database/connection.h"
#include "database/tables/all_tables.h"
#include "reports/report_model.h"
#include "shared/ist_date.h"
#include "support/test_database.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

// A small shop written straight through the tables, with figures the tests work out by hand.
namespace tarsin::test::reports {

// Gives the IST midnight that starts the day, in milliseconds. One less than this falls on the day
// before, which is how tests reach the edge of a period.
inline std::int64_t day(int year, int month, int dayOfMonth)
{
    return istMidnightMillis(year, month, dayOfMonth);
}

// The end is the midnight that starts 1 April, one day past the last day meant, and the other
// filters stay at their defaults.
inline ReportFilters march2025()
{
    return {DateRange{QStringLiteral("Custom"), day(2025, 3, 1), day(2025, 4, 1)}, {}, {}, {}, {}};
}

inline std::int64_t addParty(Connection &c, const QString &name,
                             const QString &type = QStringLiteral("customer"))
{
    PartiesCompanion party;
    party.name = name;
    party.type = type;
    return insert(c, party);
}

// Amounts are in paise and nothing is derived from them: a test that sets subtotal and cgst must
// set a matching total itself, and a paid amount does not change status.
struct InvoiceSpec
{
    QString type = QStringLiteral("sales");
    QString number;
    std::int64_t date = 0;
    std::optional<std::int64_t> partyId;
    std::int64_t subtotal = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
    std::int64_t total = 0;
    std::int64_t paid = 0;
    QString status = QStringLiteral("unpaid");
};

inline std::int64_t addInvoice(Connection &c, const InvoiceSpec &spec)
{
    InvoicesCompanion invoice;
    invoice.invoiceType = spec.type;
    invoice.invoiceNumber = spec.number;
    invoice.invoiceDate = spec.date;
    invoice.partyId = spec.partyId;
    invoice.subtotalPaise = spec.subtotal;
    invoice.cgstPaise = spec.cgst;
    invoice.sgstPaise = spec.sgst;
    invoice.igstPaise = spec.igst;
    invoice.cessPaise = spec.cess;
    invoice.totalPaise = spec.total;
    invoice.paidPaise = spec.paid;
    invoice.status = spec.status;
    return insert(c, invoice);
}

// Without an invoiceId the payment is tied to no bill, and setting one does not raise the paid
// amount of that bill here; a test that needs both sets both.
struct PaymentSpec
{
    QString direction = QStringLiteral("in");
    std::int64_t amount = 0;
    std::int64_t date = 0;
    QString method = QStringLiteral("cash");
    std::optional<std::int64_t> invoiceId;
    std::optional<std::int64_t> partyId;
    std::optional<QString> chequeStatus;
};

inline std::int64_t addPayment(Connection &c, const PaymentSpec &spec)
{
    PaymentsCompanion payment;
    payment.direction = spec.direction;
    payment.amountPaise = spec.amount;
    payment.paymentDate = spec.date;
    payment.method = spec.method;
    payment.invoiceId = spec.invoiceId;
    payment.partyId = spec.partyId;
    payment.chequeStatus = spec.chequeStatus;
    return insert(c, payment);
}

inline std::int64_t addExpenseCategory(Connection &c, const QString &name,
                                       const QString &kind = QStringLiteral("expense"))
{
    ExpenseCategoriesCompanion category;
    category.name = name;
    category.kind = kind;
    return insert(c, category);
}

struct ExpenseSpec
{
    QString kind = QStringLiteral("expense");
    std::int64_t categoryId = 0; // 0: a category row that does not exist
    std::int64_t date = 0;
    std::int64_t amount = 0;
    bool itcClaimed = false;
    std::optional<std::int64_t> gst;
    QString method = QStringLiteral("cash");
    std::optional<QString> billNumber;
    std::optional<QString> notes;
};

// The caller changes only the fields it cares about on a spec that already holds the defaults.
inline std::int64_t addExpense(Connection &c, const std::function<void(ExpenseSpec &)> &fill)
{
    ExpenseSpec spec;
    fill(spec);
    ExpensesCompanion expense;
    expense.kind = spec.kind;
    // The id 999'999 stands for a category with no row, so the insert below goes through only
    // while the foreign key check is off.
    expense.categoryId = spec.categoryId == 0 ? std::int64_t{999'999} : spec.categoryId;
    expense.expenseDate = spec.date;
    expense.amountPaise = spec.amount;
    expense.itcClaimed = spec.itcClaimed;
    expense.gstPaise = spec.gst;
    expense.paymentMethod = spec.method;
    expense.billNumber = spec.billNumber;
    expense.notes = spec.notes;
    // A missing category can only come from an older file; the key check would refuse it now.
    if (spec.categoryId == 0)
        c.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    const std::int64_t id = insert(c, expense);
    if (spec.categoryId == 0)
        c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    return id;
}

struct ItemSpec
{
    QString name;
    QString unit = QStringLiteral("pcs");
    std::int64_t purchasePrice = 0;
    std::int64_t salePrice = 0;
    std::int64_t openingMilli = 0;
    std::int64_t currentMilli = 0;
    std::int64_t thresholdMilli = 0;
    bool isService = false;
    std::optional<QString> hsn;
    std::int64_t taxRateBps = 0;
};

// The name is set before fill runs, so fill may still replace it.
inline std::int64_t addItem(Connection &c, const QString &name,
                            const std::function<void(ItemSpec &)> &fill = {})
{
    ItemSpec spec;
    spec.name = name;
    if (fill)
        fill(spec);
    ItemsCompanion item;
    item.name = spec.name;
    item.unit = spec.unit;
    item.purchasePricePaise = spec.purchasePrice;
    item.salePricePaise = spec.salePrice;
    item.openingStockMilli = spec.openingMilli;
    item.lowStockThresholdMilli = spec.thresholdMilli;
    item.isService = spec.isService;
    item.hsnCode = spec.hsn;
    item.taxRateBps = spec.taxRateBps;
    const std::int64_t id = insert(c, item);
    // Current stock is written after the insert, so a test can give an item a current figure that
    // does not follow from its opening stock.
    c.execute(QStringLiteral("UPDATE items SET current_stock_milli = ? WHERE id = ?"),
              {spec.currentMilli, id});
    return id;
}

// One line of a bill: the item (none for a free-text line), base quantity and amounts.
inline std::int64_t addLine(Connection &c, std::int64_t invoiceId,
                            std::optional<std::int64_t> itemId, std::int64_t baseQuantityMilli,
                            std::int64_t taxable, std::int64_t lineTotal = 0)
{
    InvoiceLinesCompanion line;
    line.invoiceId = invoiceId;
    line.itemId = itemId;
    line.description = QStringLiteral("line");
    line.quantityMilli = baseQuantityMilli;
    line.baseQuantityMilli = baseQuantityMilli;
    line.ratePaise = std::int64_t{0};
    line.taxablePaise = taxable;
    // Zero means no separate total: taxable 10000 alone stores 10000, while a line with 1800 of
    // tax must pass 11800.
    line.lineTotalPaise = lineTotal == 0 ? taxable : lineTotal;
    return insert(c, line);
}

// Movements refer to items by uuid rather than by row id, so the uuid is looked up first. The
// statement writes only the movement; setStock is the separate call for the figure kept on the
// item.
inline void addMovement(Connection &c, std::int64_t itemId, const QString &type,
                        std::int64_t quantityMilli, std::int64_t createdAt)
{
    const QString uuid = std::get<QString>(
        c.queryValue(QStringLiteral("SELECT uuid FROM items WHERE id = ?"), {itemId}));
    c.execute(QStringLiteral("INSERT INTO stock_movements (created_at, updated_at, uuid, "
                             "item_uuid, base_quantity_milli, movement_type) "
                             "VALUES (?, ?, lower(hex(randomblob(16))), ?, ?, ?)"),
              {createdAt, createdAt, uuid, quantityMilli, type});
}

inline void setStock(Connection &c, std::int64_t itemId, std::int64_t currentMilli)
{
    c.execute(QStringLiteral("UPDATE items SET current_stock_milli = ? WHERE id = ?"),
              {currentMilli, itemId});
}

// The table name is joined into the text because SQL cannot bind an identifier, so pass a fixed
// name. The row stays in place with a non-null deleted_at.
inline void softDelete(Connection &c, const char *table, std::int64_t id)
{
    c.execute(QStringLiteral("UPDATE ") + QLatin1StringView(table) +
                  QStringLiteral(" SET deleted_at = 1 WHERE id = ?"),
              {id});
}

// The table of a registered report, built as the viewer builds it.
inline ReportTable runReport(TestDatabase &t, const ReportDefinition &definition,
                             const ReportFilters &filters)
{
    return await(definition.builder(t.db(), filters));
}

// The cells of a row as the CSV writes them, for comparing whole rows at once.
inline QList<QStringList> cellsOf(const ReportTable &table);

// The columns decide how each cell is written, so a row needs at least as many cells as the table
// has columns, in the same order.
inline QStringList exportRow(const ReportTable &table, const ReportRow &row)
{
    QStringList cells;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        cells << formatReportCellForExport(table.columns[i].type, row.cells.at(i));
    return cells;
}

// Every row and then the totals row as exported cells.
inline QList<QStringList> cellsOf(const ReportTable &table)
{
    QList<QStringList> rows;
    for (const ReportRow &row : table.rows)
        rows << exportRow(table, row);
    // A table with totals gives one row more than it has data rows, and that row is last.
    if (table.totals)
        rows << exportRow(table, *table.totals);
    return rows;
}

// The result refers into the caller's vector, which must outlive it; do not pass a temporary and
// keep the reference. An unknown id throws with the id as its message.
inline const ReportDefinition &findReport(const std::vector<ReportDefinition> &reports,
                                          const char *id)
{
    for (const ReportDefinition &definition : reports) {
        if (definition.id == QLatin1StringView(id))
            return definition;
    }
    throw std::logic_error(id);
}

// As in march2025, to is the midnight after the last day covered.
inline ReportFilters period(std::int64_t from, std::int64_t to)
{
    return {DateRange{QStringLiteral("Custom"), from, to}, {}, {}, {}, {}};
}

} // namespace tarsin::test::reports
