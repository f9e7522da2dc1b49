#include "reports/transaction_reports.h"

#include "reports/report_builder.h"

#include <algorithm>

namespace tarsin {

namespace {

const QStringList kSaleTypes{QStringLiteral("sales"), QStringLiteral("sales_return")};
const QStringList kPurchaseTypes{QStringLiteral("purchase"), QStringLiteral("purchase_return")};
const QStringList kAllTypes = kSaleTypes + kPurchaseTypes;

ReportColumn money(const char *label)
{
    return {QString::fromUtf8(label), ReportColumnType::moneyPaise};
}
ReportColumn text(const char *label)
{
    return {QString::fromUtf8(label), ReportColumnType::text};
}
ReportColumn date(const char *label)
{
    return {QString::fromUtf8(label), ReportColumnType::date};
}

const QString kDash = QStringLiteral("—");

QHash<QString, QVariant> invoiceKeys(const InvoiceRegisterRow &row)
{
    return {{QStringLiteral("invoiceId"), QVariant::fromValue<qint64>(row.invoiceId)},
            {QStringLiteral("invoiceType"), row.invoiceType}};
}

struct RegisterSums
{
    std::int64_t taxable = 0;
    std::int64_t tax = 0;
    std::int64_t total = 0;
    std::int64_t paid = 0;
    void add(const InvoiceRegisterRow &row)
    {
        taxable += row.taxablePaise;
        tax += row.taxPaise;
        total += row.totalPaise;
        paid += row.paidPaise;
    }
};

// The invoice cells of both register layouts; the type label goes after the date when asked.
ReportTable registerTable(const std::vector<InvoiceRegisterRow> &rows, const QString &note,
                          const QString &title, bool withType)
{
    ReportTable table;
    table.title = title;
    table.note = note;
    table.columns = {text("No."), date("Date")};
    if (withType)
        table.columns.push_back(text("Type"));
    for (const ReportColumn &column :
         {text("Party"), money("Taxable"), money("Tax"), money("Total"), money("Received"),
          money("Balance"), text("Status")})
        table.columns.push_back(column);
    RegisterSums sums;
    table.rows.reserve(rows.size());
    for (const InvoiceRegisterRow &row : rows) {
        ReportRow out;
        out.cells = {row.invoiceNumber, row.invoiceDate};
        if (withType)
            out.cells.emplace_back(invoiceTypeLabel(row.invoiceType));
        out.cells.insert(out.cells.end(),
                         {ReportCell(row.partyName.value_or(kDash)), row.taxablePaise, row.taxPaise,
                          row.totalPaise, row.paidPaise, row.totalPaise - row.paidPaise,
                          ReportCell(invoiceStatusLabel(row.status))});
        out.navKeys = invoiceKeys(row);
        table.rows.push_back(std::move(out));
        sums.add(row);
    }
    if (!rows.empty()) {
        ReportRow totals;
        totals.cells = {QStringLiteral("Total"), {}};
        if (withType)
            totals.cells.emplace_back();
        totals.cells.insert(totals.cells.end(), {ReportCell(), sums.taxable, sums.tax, sums.total,
                                                 sums.paid, sums.total - sums.paid, ReportCell()});
        table.totals = std::move(totals);
    }
    return table;
}

ReportTable runRegister(Connection &c, const ReportFilters &filters, const QStringList &types,
                        const QString &title)
{
    return buildInvoiceRegisterTable(loadInvoiceRegister(c, filters.range.fromMillis,
                                                         filters.range.toMillis, types,
                                                         filters.partyId, filters.status),
                                     reportPeriodText(filters), title);
}

ReportTable runDayBook(Connection &c, const ReportFilters &filters)
{
    const std::int64_t from = filters.range.fromMillis;
    const std::int64_t to = filters.range.toMillis;
    const auto invoices = loadInvoiceRegister(c, from, to, kAllTypes);
    const auto payments = loadDayBookPayments(c, from, to);
    const auto expenses = loadDayBookExpenses(c, from, to);
    return buildDayBookTable(invoices, payments, expenses, reportPeriodText(filters));
}

ReportTable runAllTransactions(Connection &c, const ReportFilters &filters)
{
    const QStringList types = filters.invoiceType ? QStringList{*filters.invoiceType} : kAllTypes;
    return buildAllTransactionsTable(
        loadInvoiceRegister(c, filters.range.fromMillis, filters.range.toMillis, types),
        reportPeriodText(filters));
}

ReportDefinition transactionDefinition(const char *id, const char *title)
{
    ReportDefinition definition;
    definition.id = QString::fromUtf8(id);
    definition.title = QString::fromUtf8(title);
    definition.group = ReportGroup::transaction;
    definition.rowAction = openInvoiceFromReportRow;
    return definition;
}

} // namespace

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QString invoiceTypeLabel(const QString &type)
{
    if (type == QLatin1StringView("sales"))
        return QStringLiteral("Sale");
    if (type == QLatin1StringView("sales_return"))
        return QStringLiteral("Sales return");
    if (type == QLatin1StringView("purchase"))
        return QStringLiteral("Purchase");
    if (type == QLatin1StringView("purchase_return"))
        return QStringLiteral("Purchase return");
    return type;
}

QString invoiceStatusLabel(const QString &status)
{
    if (status == QLatin1StringView("draft"))
        return QStringLiteral("Draft");
    if (status == QLatin1StringView("unpaid"))
        return QStringLiteral("Unpaid");
    if (status == QLatin1StringView("partial"))
        return QStringLiteral("Partial");
    if (status == QLatin1StringView("paid"))
        return QStringLiteral("Paid");
    return status;
}

std::vector<InvoiceRegisterRow> loadInvoiceRegister(Connection &c, std::int64_t fromMillis,
                                                    std::int64_t toMillis,
                                                    const QStringList &invoiceTypes,
                                                    std::optional<std::int64_t> partyId,
                                                    std::optional<QString> status)
{
    if (invoiceTypes.isEmpty())
        return {};
    QString sql =
        QStringLiteral("SELECT i.id, i.invoice_type, i.invoice_number, i.invoice_date, p.name, "
                       "i.subtotal_paise, i.cgst_paise + i.sgst_paise + i.igst_paise, "
                       "i.total_paise, i.paid_paise, i.status "
                       "FROM invoices i "
                       "LEFT JOIN parties p ON p.id = i.party_id AND p.deleted_at IS NULL "
                       "WHERE i.deleted_at IS NULL AND i.invoice_type IN (") +
        placeholders(invoiceTypes.size()) +
        QStringLiteral(") AND i.invoice_date >= ? AND i.invoice_date < ?");
    SqlArgs args;
    for (const QString &type : invoiceTypes)
        args.push_back(type);
    args.push_back(fromMillis);
    args.push_back(toMillis);
    if (partyId) {
        sql += QStringLiteral(" AND i.party_id = ?");
        args.push_back(*partyId);
    }
    if (status) {
        sql += QStringLiteral(" AND i.status = ?");
        args.push_back(*status);
    }
    sql += QStringLiteral(" ORDER BY i.invoice_date, i.invoice_number");
    std::vector<InvoiceRegisterRow> rows;
    for (const SqlRow &r : c.query(sql, args)) {
        InvoiceRegisterRow row;
        row.invoiceId = std::get<std::int64_t>(r.at(0));
        row.invoiceType = std::get<QString>(r.at(1));
        row.invoiceNumber = std::get<QString>(r.at(2));
        row.invoiceDate = std::get<std::int64_t>(r.at(3));
        if (const auto *name = std::get_if<QString>(&r.at(4)))
            row.partyName = *name;
        row.taxablePaise = std::get<std::int64_t>(r.at(5));
        row.taxPaise = std::get<std::int64_t>(r.at(6));
        row.totalPaise = std::get<std::int64_t>(r.at(7));
        row.paidPaise = std::get<std::int64_t>(r.at(8));
        row.status = std::get<QString>(r.at(9));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PaymentRegisterRow> loadDayBookPayments(Connection &c, std::int64_t fromMillis,
                                                    std::int64_t toMillis)
{
    std::vector<PaymentRegisterRow> rows;
    for (const SqlRow &r : c.query(
             QStringLiteral("SELECT pay.id, pay.payment_date, pay.direction, pay.method, "
                            "pay.amount_paise, p.name, i.invoice_number FROM payments pay "
                            "LEFT JOIN parties p ON p.id = pay.party_id AND p.deleted_at IS NULL "
                            "LEFT JOIN invoices i ON i.id = pay.invoice_id "
                            "WHERE pay.deleted_at IS NULL AND pay.payment_date >= ? "
                            "AND pay.payment_date < ? "
                            "AND NOT (pay.method = 'cheque' AND IFNULL(pay.cheque_status, '') = "
                            "'bounced') ORDER BY pay.payment_date, pay.id"),
             {fromMillis, toMillis})) {
        PaymentRegisterRow row;
        row.paymentId = std::get<std::int64_t>(r.at(0));
        row.paymentDate = std::get<std::int64_t>(r.at(1));
        row.direction = std::get<QString>(r.at(2));
        row.method = std::get<QString>(r.at(3));
        row.amountPaise = std::get<std::int64_t>(r.at(4));
        if (const auto *name = std::get_if<QString>(&r.at(5)))
            row.partyName = *name;
        if (const auto *number = std::get_if<QString>(&r.at(6)))
            row.invoiceNumber = *number;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ExpenseRegisterRow> loadDayBookExpenses(Connection &c, std::int64_t fromMillis,
                                                    std::int64_t toMillis)
{
    std::vector<ExpenseRegisterRow> rows;
    for (const SqlRow &r :
         c.query(QStringLiteral("SELECT e.id, e.expense_date, e.amount_paise, e.payment_method, "
                                "IFNULL(ec.name, 'Uncategorised'), e.bill_number FROM expenses e "
                                "LEFT JOIN expense_categories ec ON ec.id = e.category_id "
                                "WHERE e.deleted_at IS NULL AND e.kind = 'expense' "
                                "AND e.expense_date >= ? AND e.expense_date < ? "
                                "ORDER BY e.expense_date, e.id"),
                 {fromMillis, toMillis})) {
        ExpenseRegisterRow row;
        row.expenseId = std::get<std::int64_t>(r.at(0));
        row.expenseDate = std::get<std::int64_t>(r.at(1));
        row.amountPaise = std::get<std::int64_t>(r.at(2));
        row.paymentMethod = std::get<QString>(r.at(3));
        row.categoryName = std::get<QString>(r.at(4));
        if (const auto *bill = std::get_if<QString>(&r.at(5)))
            row.billNumber = *bill;
        rows.push_back(std::move(row));
    }
    return rows;
}

ReportTable buildInvoiceRegisterTable(const std::vector<InvoiceRegisterRow> &rows,
                                      const QString &note, const QString &title)
{
    return registerTable(rows, note, title, false);
}

ReportTable buildAllTransactionsTable(const std::vector<InvoiceRegisterRow> &rows,
                                      const QString &note)
{
    return registerTable(rows, note, QStringLiteral("All transactions"), true);
}

namespace {

struct DayBookEntry
{
    std::int64_t date = 0;
    int sourceKind = 0; // 0 invoice, 1 payment, 2 expense
    std::size_t sourceIndex = 0;
    QString typeLabel;
    QString reference;
    std::optional<QString> partyName;
    std::int64_t amountPaise = 0;
    std::optional<std::int64_t> cashDeltaPaise;
    std::optional<std::int64_t> invoiceId;
    QString invoiceType;
};

bool compareDayBookEntries(const DayBookEntry &a, const DayBookEntry &b)
{
    return std::tie(a.date, a.sourceKind, a.sourceIndex) <
           std::tie(b.date, b.sourceKind, b.sourceIndex);
}

} // namespace

ReportTable buildDayBookTable(const std::vector<InvoiceRegisterRow> &invoices,
                              const std::vector<PaymentRegisterRow> &payments,
                              const std::vector<ExpenseRegisterRow> &expenses, const QString &note)
{
    std::vector<DayBookEntry> entries;
    entries.reserve(invoices.size() + payments.size() + expenses.size());
    for (std::size_t i = 0; i < invoices.size(); ++i) {
        const InvoiceRegisterRow &row = invoices[i];
        const bool purchase = kPurchaseTypes.contains(row.invoiceType);
        entries.push_back({row.invoiceDate, 0, i, invoiceTypeLabel(row.invoiceType),
                           row.invoiceNumber, row.partyName,
                           purchase ? -row.totalPaise : row.totalPaise, std::nullopt, row.invoiceId,
                           row.invoiceType});
    }
    for (std::size_t i = 0; i < payments.size(); ++i) {
        const PaymentRegisterRow &row = payments[i];
        const bool out = row.direction == QLatin1StringView("out");
        const std::int64_t amount = out ? -row.amountPaise : row.amountPaise;
        entries.push_back(
            {row.paymentDate, 1, i,
             out ? QStringLiteral("Payment out") : QStringLiteral("Payment in"),
             row.invoiceNumber.value_or(QStringLiteral("Payment #") +
                                        QString::number(row.paymentId)),
             row.partyName, amount,
             row.method == QLatin1StringView("cash") ? std::optional(amount) : std::nullopt,
             std::nullopt, QString()});
    }
    for (std::size_t i = 0; i < expenses.size(); ++i) {
        const ExpenseRegisterRow &row = expenses[i];
        entries.push_back(
            {row.expenseDate, 2, i, QStringLiteral("Expense"),
             row.billNumber.value_or(QStringLiteral("Expense #") + QString::number(row.expenseId)),
             row.categoryName, -row.amountPaise,
             row.paymentMethod == QLatin1StringView("cash") ? std::optional(-row.amountPaise)
                                                            : std::nullopt,
             std::nullopt, QString()});
    }
    std::sort(entries.begin(), entries.end(), compareDayBookEntries);

    ReportTable table;
    table.title = QStringLiteral("Day book");
    table.note = note;
    table.columns = {date("Date"),  text("Type"),    text("Reference"),
                     text("Party"), money("Amount"), money("Cash running total")};
    std::int64_t cash = 0;
    std::int64_t sum = 0;
    table.rows.reserve(entries.size());
    for (const DayBookEntry &entry : entries) {
        ReportRow row;
        ReportCell cashCell;
        if (entry.cashDeltaPaise) {
            cash += *entry.cashDeltaPaise;
            cashCell = cash;
        }
        sum += entry.amountPaise;
        row.cells = {entry.date,        entry.typeLabel,
                     entry.reference,   entry.partyName.value_or(kDash),
                     entry.amountPaise, cashCell};
        // The type travels with the id, so a purchase bill opens as a purchase.
        if (entry.invoiceId)
            row.navKeys = {
                {QStringLiteral("invoiceId"), QVariant::fromValue<qint64>(*entry.invoiceId)},
                {QStringLiteral("invoiceType"), entry.invoiceType}};
        table.rows.push_back(std::move(row));
    }
    if (!entries.empty())
        table.totals = ReportRow{{{}, {}, {}, {}, sum, cash}, {}};
    return table;
}

std::vector<ReportDefinition> transactionReportDefinitions()
{
    ReportDefinition sale = transactionDefinition("sale-register", "Sale report");
    sale.offersPartyFilter = sale.offersStatusFilter = true;
    sale.builder = workerBuilder([](Connection &c, const ReportFilters &filters) {
        return runRegister(c, filters, kSaleTypes, QStringLiteral("Sale report"));
    });
    ReportDefinition purchase = transactionDefinition("purchase-register", "Purchase report");
    purchase.offersPartyFilter = purchase.offersStatusFilter = true;
    purchase.builder = workerBuilder([](Connection &c, const ReportFilters &filters) {
        return runRegister(c, filters, kPurchaseTypes, QStringLiteral("Purchase report"));
    });
    ReportDefinition dayBook = transactionDefinition("day-book", "Day book");
    dayBook.builder = workerBuilder(runDayBook);
    ReportDefinition all = transactionDefinition("all-transactions", "All transactions");
    all.offersTypeFilter = true;
    all.builder = workerBuilder(runAllTransactions);
    return {sale, purchase, dayBook, all};
}

} // namespace tarsin
