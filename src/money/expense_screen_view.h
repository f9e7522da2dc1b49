#pragma once

#include "database/tables/money_tables.h"
#include "money/expense_input.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tarsin {

// What a route makes of the expenses screen: the kind of its rows and its texts.
struct ExpenseKindConfig
{
    QString kind;
    QString title;
    QString subtitle;
};
const ExpenseKindConfig &expensesConfig();
const ExpenseKindConfig &otherIncomeConfig();

// "income" for other income, else "expense".
QString expenseKindWord(const QString &kind);

// The calendar month the screen shows.
struct ShownMonth
{
    int year = 2000;
    int month = 1;

    ShownMonth previous() const;
    ShownMonth next() const;
    // "April 2025".
    QString label() const;
    // [00:00 IST of the 1st, 00:00 IST of the 1st of the next month).
    std::int64_t fromMillis() const;
    std::int64_t toMillis() const;
    bool operator==(const ShownMonth &) const = default;
};
// The IST month of the instant.
ShownMonth shownMonthAt(std::int64_t utcMillis);

// The payment methods (code, label) in their order, and the label of a stored code (the code
// itself when it is none of them).
const QList<std::pair<QString, QString>> &expensePaymentMethods();
QString expenseMethodLabel(const QString &code);

// The GST rate choices of the editor (basis points, label), in their order.
const QList<std::pair<int, QString>> &expenseGstRates();

// One chip of the month card: a category and the month's total under it.
struct CategoryTotal
{
    QString name;
    std::int64_t totalPaise = 0;
};
// Per category id found among the entries, largest total first; an id that is not in the
// names is "Uncategorised".
std::vector<CategoryTotal> categoryTotals(const std::vector<Expense> &entries,
                                          const QMap<std::int64_t, QString> &names);

// What the editor holds when it saves.
struct ExpenseEditorValues
{
    QString amountText;
    std::optional<std::int64_t> categoryId;
    std::int64_t expenseDate = 0;
    QString paymentMethod;
    bool itcClaimed = false;
    int gstRateBps = 1800;
    QString vendorGstin;
    QString billNumber;
    QString notes;
};
// The first complaint ("Pick a category first.", "Enter an amount greater than zero.", a GSTIN
// message) or what to save. The GSTIN and bill number count only while ITC is claimed.
std::variant<QString, ExpenseInput> checkExpenseEditor(const ExpenseEditorValues &values);

// The preview of the GST inside the amount text at the rate: (taxable, gst) in paise.
std::pair<std::int64_t, std::int64_t> gstSplitPreview(const QString &amountText, int rateBps);

} // namespace tarsin
