/*
 * Declares the steps behind the expense and cash flow reports. The load and sum functions read
 * rows and totals of a period through a Connection; the build functions take only those values and
 * make a ReportTable. A caller therefore loads first, and must give the same period to each loader
 * that feeds one table, since the builders cannot notice a mismatch.
 */
#pragma once

#include "reports/report_model.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

// categoryId, gstPaise and notes are optional, so an absent value stays apart from 0 or an empty
// text.
struct ExpenseReportRow
{
    std::int64_t id = 0;
    std::int64_t date = 0;
    std::optional<std::int64_t> categoryId;
    QString categoryName;
    std::int64_t amount = 0;
    bool itcClaimed = false;
    std::optional<std::int64_t> gstPaise;
    QString paymentMethod;
    std::optional<QString> notes;
};

struct PaymentMethodTotal
{
    QString direction;
    QString method;
    std::int64_t total = 0;
};

// The expense report by category and the cash-basis cash flow.
std::vector<ReportDefinition> expenseReportDefinitions();

std::vector<ExpenseReportRow> loadExpenseReportRows(Connection &c, std::int64_t fromMillis,
                                                    std::int64_t toMillis);
std::vector<PaymentMethodTotal> loadPaymentTotalsByMethod(Connection &c, std::int64_t fromMillis,
                                                          std::int64_t toMillis);
// Σ amount of the live expenses rows of one kind in [from, to), 0 when there are none.
std::int64_t sumExpenseAmountByKind(Connection &c, const QString &kind, std::int64_t fromMillis,
                                    std::int64_t toMillis);

ReportTable buildExpenseReportTable(const std::vector<ExpenseReportRow> &rows, const QString &note);
ReportTable buildCashFlowTable(std::int64_t expenseTotal, const QString &note,
                               std::int64_t otherIncomeTotal,
                               const std::vector<PaymentMethodTotal> &payments);

QString paymentMethodLabel(const QString &method);

} // namespace tarsin
