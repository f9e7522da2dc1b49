/*
 * Prepares what the expense and other-income screens display and checks what their editor submits,
 * without touching the database. ShownMonth supplies the instants that bound a month, and
 * categoryTotals folds the entries into sorted chips. checkExpenseEditor turns the raw texts into
 * an ExpenseInput or stops at the first complaint. The GST preview reads the amount with the same
 * parser as that check, so both understand a typed figure alike.
 */
#include "money/expense_screen_view.h"

#include "money/invoice_payment_form.h"
#include "shared/gst_heads.h"
#include "shared/gstin.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/validators.h"

#include <QLocale>

#include <algorithm>

namespace tarsin {

const ExpenseKindConfig &expensesConfig()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The kind must match ExpenseRepository::expenseKind, since rows are selected by that text.
    static const ExpenseKindConfig config{
        QStringLiteral("expense"), QStringLiteral("Expenses"),
        QStringLiteral("Record rent, electricity, salaries and more to track your outgoings.")};
    return config;
}

const ExpenseKindConfig &otherIncomeConfig()
{
    static const ExpenseKindConfig config{
        QStringLiteral("other_income"), QStringLiteral("Other Income"),
        QStringLiteral("Record interest, dividends, rental income and more.")};
    return config;
}

QString expenseKindWord(const QString &kind)
{
    return kind == QLatin1StringView("other_income") ? QStringLiteral("income")
                                                     : QStringLiteral("expense");
}

ShownMonth ShownMonth::previous() const
{
    // January steps back into the year before: month 1 of 2025 gives month 12 of 2024.
    return month == 1 ? ShownMonth{year - 1, 12} : ShownMonth{year, month - 1};
}

ShownMonth ShownMonth::next() const
{
    return month == 12 ? ShownMonth{year + 1, 1} : ShownMonth{year, month + 1};
}

QString ShownMonth::label() const
{
    // The name is English whatever the system locale is, in the form used for a month standing
    // without a day.
    return QLocale(QLocale::English).standaloneMonthName(month) + QLatin1Char(' ') +
           QString::number(year);
}

std::int64_t ShownMonth::fromMillis() const
{
    return istMidnightMillis(year, month, 1);
}

std::int64_t ShownMonth::toMillis() const
{
    // Going through next() carries December into January of the following year, and makes the end
    // of one month exactly the start of the next, so no instant falls between two months or into
    // both.
    const ShownMonth after = next();
    return istMidnightMillis(after.year, after.month, 1);
}

ShownMonth shownMonthAt(std::int64_t utcMillis)
{
    const IstDateTime now = istDateTimeFromMillis(utcMillis);
    return {int(now.year), now.month};
}

const QList<std::pair<QString, QString>> &expensePaymentMethods()
{
    static const QList<std::pair<QString, QString>> methods = {
        {QStringLiteral("cash"), QStringLiteral("Cash")},
        {QStringLiteral("upi"), QStringLiteral("UPI")},
        {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("bank"), QStringLiteral("Bank")},
        {QStringLiteral("cheque"), QStringLiteral("Cheque")},
        {QStringLiteral("other"), QStringLiteral("Other")}};
    return methods;
}

QString expenseMethodLabel(const QString &code)
{
    for (const auto &[stored, label] : expensePaymentMethods()) {
        if (stored == code)
            return label;
    }
    return code;
}

const QList<std::pair<int, QString>> &expenseGstRates()
{
    static const QList<std::pair<int, QString>> rates = {
        {0, QStringLiteral("Exempt (0%)")}, {50, QStringLiteral("0.25%")},
        {100, QStringLiteral("1%")},        {250, QStringLiteral("2.5%")},
        {500, QStringLiteral("5%")},        {1200, QStringLiteral("12%")},
        {1800, QStringLiteral("18%")},      {2800, QStringLiteral("28%")}};
    return rates;
}

std::vector<CategoryTotal> categoryTotals(const std::vector<Expense> &entries,
                                          const QMap<std::int64_t, QString> &names)
{
    QMap<std::int64_t, std::int64_t> totals;
    // QMap's operator[] inserts a zero for an id not seen before, so the first entry of a category
    // needs no special case.
    for (const Expense &entry : entries)
        totals[entry.categoryId] += entry.amountPaise;
    std::vector<CategoryTotal> chips;
    // Grouping is by id, not by name: two ids that are both missing from the names give two
    // separate "Uncategorised" chips.
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        chips.push_back({names.value(it.key(), QStringLiteral("Uncategorised")), it.value()});
    // The map yields ids in ascending order and the stable sort keeps that order for equal totals,
    // so chips do not swap places between refreshes. Totals of 900 for id 7 and 500 each for ids 2
    // and 4 come out as 7, 2, 4.
    std::stable_sort(
        chips.begin(), chips.end(),
        [](const CategoryTotal &a, const CategoryTotal &b) { return a.totalPaise > b.totalPaise; });
    return chips;
}

std::variant<QString, ExpenseInput> checkExpenseEditor(const ExpenseEditorValues &values)
{
    const std::optional<std::int64_t> amount = readAmountToPaise(values.amountText);
    // The order of these tests is the order of the complaints: a missing category is reported
    // first even when the amount is unreadable too.
    if (!values.categoryId)
        return QStringLiteral("Pick a category first.");
    // Text that cannot be read gets a message quoting it, while a blank field falls through to the
    // request for an amount below.
    if (!amount && !values.amountText.trimmed().isEmpty())
        return unreadableFigureMessage(QStringLiteral("Amount"), values.amountText);
    if (!amount || *amount < 1)
        return QStringLiteral("Enter an amount greater than zero.");
    ExpenseInput input;
    // Tax fields are examined only for a claim, so a half-typed GSTIN left behind after the claim
    // is switched off does not block saving.
    if (values.itcClaimed) {
        const QString gstin = values.vendorGstin.trimmed();
        // A claim may go without a GSTIN; a blank one is passed on as none instead of failing
        // validation.
        if (!gstin.isEmpty()) {
            const GstinValidation checked = validateGstin(gstin);
            if (!checked.valid)
                return gstinErrorMessage(*checked.error);
            // The validator's own form of the GSTIN is kept, not the text as typed.
            input.vendorGstin = checked.gstin;
        }
        input.gstRateBps = values.gstRateBps;
        input.billNumber = trimToNull(values.billNumber);
    }
    input.amountPaise = *amount;
    input.categoryId = *values.categoryId;
    input.expenseDate = values.expenseDate;
    input.paymentMethod = values.paymentMethod;
    input.itcClaimed = values.itcClaimed;
    input.notes = trimToNull(values.notes);
    return input;
}

std::pair<std::int64_t, std::int64_t> gstSplitPreview(const QString &amountText, int rateBps)
{
    // The preview runs on unfinished input, so unreadable text counts as 0 and a negative amount
    // is raised to 0 before the split. An amount of 118 rupees at 1800 basis points shows 10000
    // taxable and 1800 tax, in paise.
    const std::int64_t amount = readAmountToPaise(amountText).value_or(0);
    // As the store splits it for a vendor of the shop's state.
    const GstHeadSplit split = splitGstInclusive(std::max<std::int64_t>(amount, 0), rateBps, false);
    return {split.taxablePaise, split.tax()};
}

} // namespace tarsin
