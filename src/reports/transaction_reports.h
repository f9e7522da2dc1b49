#pragma once

#include "reports/report_model.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

struct InvoiceRegisterRow
{
    std::int64_t invoiceId = 0;
    QString invoiceType;
    QString invoiceNumber;
    std::int64_t invoiceDate = 0;
    std::optional<QString> partyName;
    std::int64_t taxablePaise = 0;
    std::int64_t taxPaise = 0; // CGST + SGST + IGST; cess is not tax here
    std::int64_t totalPaise = 0;
    std::int64_t paidPaise = 0;
    QString status;
};

struct PaymentRegisterRow
{
    std::int64_t paymentId = 0;
    std::int64_t paymentDate = 0;
    QString direction;
    QString method;
    std::int64_t amountPaise = 0;
    std::optional<QString> partyName;
    std::optional<QString> invoiceNumber;
};

struct ExpenseRegisterRow
{
    std::int64_t expenseId = 0;
    std::int64_t expenseDate = 0;
    std::int64_t amountPaise = 0;
    QString paymentMethod;
    QString categoryName;
    std::optional<QString> billNumber;
};

// The sale and purchase registers, the day book and all transactions.
std::vector<ReportDefinition> transactionReportDefinitions();

std::vector<InvoiceRegisterRow> loadInvoiceRegister(Connection &c, std::int64_t fromMillis,
                                                    std::int64_t toMillis,
                                                    const QStringList &invoiceTypes,
                                                    std::optional<std::int64_t> partyId = {},
                                                    std::optional<QString> status = {});
std::vector<PaymentRegisterRow> loadDayBookPayments(Connection &c, std::int64_t fromMillis,
                                                    std::int64_t toMillis);
std::vector<ExpenseRegisterRow> loadDayBookExpenses(Connection &c, std::int64_t fromMillis,
                                                    std::int64_t toMillis);

ReportTable buildInvoiceRegisterTable(const std::vector<InvoiceRegisterRow> &rows,
                                      const QString &note, const QString &title);
ReportTable buildAllTransactionsTable(const std::vector<InvoiceRegisterRow> &rows,
                                      const QString &note);
ReportTable buildDayBookTable(const std::vector<InvoiceRegisterRow> &invoices,
                              const std::vector<PaymentRegisterRow> &payments,
                              const std::vector<ExpenseRegisterRow> &expenses, const QString &note);

QString invoiceTypeLabel(const QString &type);
QString invoiceStatusLabel(const QString &status);

} // namespace tarsin
