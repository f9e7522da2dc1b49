/*
 * Produces two reports: expenses grouped by category with subtotals, and a cash flow summary of
 * money in and out. Each runs in two steps: load functions query the connection into plain values,
 * then a build function turns these into a ReportTable without touching the database.
 * expenseReportDefinitions joins the steps in the callbacks it gives to workerBuilder. The queries
 * share two rules: the period includes fromMillis and excludes toMillis, so adjoining periods
 * never count a row twice, and rows with deleted_at set are left out. Amounts stay whole paise
 * throughout.
 */
#include "reports/expense_reports.h"

#include "database/sql_cursor.h"
#include "reports/report_builder.h"

#include <algorithm>
#include <map>

namespace tarsin {

namespace {

// methodRows in buildCashFlowTable walks this list, so it decides the order of the method rows and
// which methods get one. A new method needs an entry here as well as a label in
// paymentMethodLabel.
const char *const kMethods[] = {"cash", "upi", "card", "bank", "cheque", "other"};

// Anything but an integer, including NULL and a real, gives 0.
std::int64_t intOfExpenseReports(const SqlValue &value)
{
    const auto *number = std::get_if<std::int64_t>(&value);
    return number ? *number : 0;
}

ReportDefinition expenseDefinition(const char *id, const char *title, ReportBuilder builder)
{
    ReportDefinition definition;
    definition.id = QString::fromUtf8(id);
    definition.title = QString::fromUtf8(title);
    definition.group = ReportGroup::expense;
    definition.builder = std::move(builder);
    return definition;
}

} // namespace

QString paymentMethodLabel(const QString &method)
{
    static const std::map<QString, QString> labels{
        {QStringLiteral("cash"), QStringLiteral("Cash")},
        {QStringLiteral("upi"), QStringLiteral("UPI")},
        {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("bank"), QStringLiteral("Bank")},
        {QStringLiteral("cheque"), QStringLiteral("Cheque")},
        {QStringLiteral("other"), QStringLiteral("Other")}};
    const auto it = labels.find(method);
    // An unknown method is shown as stored rather than dropped.
    return it == labels.end() ? method : it->second;
}

std::vector<ExpenseReportRow> loadExpenseReportRows(Connection &c, std::int64_t fromMillis,
                                                    std::int64_t toMillis)
{
    std::vector<ExpenseReportRow> rows;
    // The LEFT JOIN keeps expenses that have no category or whose category row is gone. The
    // indexes in the callback follow the SELECT order, so change both together. Sorting by date
    // and then id also fixes the order inside each group of the report.
    forEachRow(c,
               QStringLiteral("SELECT e.id, e.expense_date, e.category_id, "
                              "IFNULL(ec.name, 'Uncategorised'), e.amount_paise, e.itc_claimed, "
                              "e.gst_paise, e.payment_method, e.notes FROM expenses e "
                              "LEFT JOIN expense_categories ec ON ec.id = e.category_id "
                              "WHERE e.deleted_at IS NULL AND e.kind = 'expense' "
                              "AND e.expense_date >= ? AND e.expense_date < ? "
                              "ORDER BY e.expense_date, e.id"),
               {fromMillis, toMillis}, [&](const SqlCursor &r) {
                   ExpenseReportRow row;
                   row.id = r.intAt(0);
                   row.date = r.intAt(1);
                   // Keeps "no category" distinct from a real id; buildExpenseReportTable groups
                   // on that difference.
                   if (!r.isNull(2))
                       row.categoryId = r.intAt(2);
                   row.categoryName = r.textAt(3);
                   row.amount = r.intAt(4);
                   row.itcClaimed = r.intAt(5) != 0;
                   if (!r.isNull(6))
                       row.gstPaise = r.intAt(6);
                   row.paymentMethod = r.textAt(7);
                   row.notes = r.optTextAt(8);
                   rows.push_back(std::move(row));
               });
    return rows;
}

std::vector<PaymentMethodTotal> loadPaymentTotalsByMethod(Connection &c, std::int64_t fromMillis,
                                                          std::int64_t toMillis)
{
    std::vector<PaymentMethodTotal> totals;
    // Bounced cheques moved no money, so they are excluded. IFNULL matters for a cheque without a
    // status: comparing NULL with 'bounced' gives NULL, NOT NULL is still NULL, and WHERE would
    // drop the payment.
    forEachRow(
        c,
        QStringLiteral("SELECT direction, method, IFNULL(SUM(amount_paise), 0) FROM payments "
                       "WHERE deleted_at IS NULL AND payment_date >= ? AND payment_date < ? "
                       "AND NOT (method = 'cheque' AND IFNULL(cheque_status, '') = "
                       "'bounced') GROUP BY direction, method"),
        {fromMillis, toMillis}, [&](const SqlCursor &r) {
            totals.push_back({r.textAt(0), r.textAt(1), r.intAt(2)});
        });
    return totals;
}

std::int64_t sumExpenseAmountByKind(Connection &c, const QString &kind, std::int64_t fromMillis,
                                    std::int64_t toMillis)
{
    // SUM over no rows is NULL, which IFNULL turns into 0.
    return intOfExpenseReports(
        c.queryValue(QStringLiteral("SELECT IFNULL(SUM(amount_paise), 0) FROM expenses "
                                    "WHERE kind = ? AND deleted_at IS NULL "
                                    "AND expense_date >= ? AND expense_date < ?"),
                     {kind, fromMillis, toMillis}));
}

ReportTable buildExpenseReportTable(const std::vector<ExpenseReportRow> &rows, const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("Expense report");
    table.note = note;
    table.columns = {{QStringLiteral("Date"), ReportColumnType::date},
                     {QStringLiteral("Category"), ReportColumnType::text},
                     {QStringLiteral("Amount"), ReportColumnType::moneyPaise},
                     {QStringLiteral("GST (ITC)"), ReportColumnType::moneyPaise},
                     {QStringLiteral("Payment method"), ReportColumnType::text},
                     {QStringLiteral("Notes"), ReportColumnType::text}};
    // Groups by category id in first-seen order, then by the lower-cased name of each.
    std::vector<std::vector<const ExpenseReportRow *>> groups;
    // Maps a category to its index in groups, not to a pointer, because groups may reallocate as
    // it grows. The empty optional is a valid key, so expenses without a category form one group.
    std::map<std::optional<std::int64_t>, std::size_t> groupOf;
    for (const ExpenseReportRow &row : rows) {
        // Categories 5, 2, 5 get indexes 0, 1, 0. The size is the new group's index only if the
        // group is appended right after a successful insert.
        const auto [it, added] = groupOf.try_emplace(row.categoryId, groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(&row);
    }
    // No group is empty here, since each is created just before its first row is pushed, so
    // front() is valid. The stable sort keeps groups with equal names in first-seen order.
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
        return a.front()->categoryName.toLower() < b.front()->categoryName.toLower();
    });
    std::int64_t amount = 0;
    std::int64_t gst = 0;
    for (const auto &group : groups) {
        const QString &name = group.front()->categoryName;
        std::int64_t groupAmount = 0;
        std::int64_t groupGst = 0;
        for (const ExpenseReportRow *row : group) {
            // gstPaise is tested for presence, not value, so a claimed zero still shows. Unclaimed
            // GST stays blank and out of the subtotal, which keeps the subtotal equal to the cells
            // above it.
            const bool showsGst = row->itcClaimed && row->gstPaise;
            table.rows.push_back(ReportRow{
                {row->date, name, row->amount, showsGst ? ReportCell(*row->gstPaise) : ReportCell(),
                 row->paymentMethod, row->notes ? ReportCell(*row->notes) : ReportCell()},
                expenseRowKeys(row->id)});
            groupAmount += row->amount;
            if (showsGst)
                groupGst += *row->gstPaise;
        }
        table.rows.push_back(ReportRow{
            {{}, QStringLiteral("Subtotal — ") + name, groupAmount, groupGst, {}, {}}, {}});
        amount += groupAmount;
        gst += groupGst;
    }
    // An empty period gets no totals row.
    if (!rows.empty())
        table.totals = ReportRow{{{}, QStringLiteral("Total"), amount, gst, {}, {}}, {}};
    return table;
}

ReportTable buildCashFlowTable(std::int64_t expenseTotal, const QString &note,
                               std::int64_t otherIncomeTotal,
                               const std::vector<PaymentMethodTotal> &payments)
{
    ReportTable table;
    table.title = QStringLiteral("Cash flow");
    table.note = note;
    table.columns = {{QStringLiteral("Source"), ReportColumnType::text},
                     {QStringLiteral("Amount"), ReportColumnType::moneyPaise}};
    std::map<QString, std::int64_t> moneyIn;
    std::map<QString, std::int64_t> moneyOut;
    std::int64_t paymentsIn = 0;
    std::int64_t paymentsOut = 0;
    for (const PaymentMethodTotal &payment : payments) {
        // Any direction other than "out" counts as money in.
        if (payment.direction == QLatin1StringView("out")) {
            moneyOut[payment.method] += payment.total;
            paymentsOut += payment.total;
        } else {
            moneyIn[payment.method] += payment.total;
            paymentsIn += payment.total;
        }
    }
    // An empty source with an empty amount makes a blank spacer row.
    const auto add = [&table](const QString &source, ReportCell amount) {
        table.rows.push_back(ReportRow{
            {source.isEmpty() ? ReportCell() : ReportCell(source), std::move(amount)}, {}});
    };
    const auto methodRows = [&add](const std::map<QString, std::int64_t> &sums) {
        for (const char *method : kMethods) {
            const auto it = sums.find(QString::fromLatin1(method));
            if (it != sums.end() && it->second != 0)
                add(paymentMethodLabel(it->first), it->second);
        }
    };
    // With other income 5000, payments in 20000, expenses 8000 and payments out 4000, the totals
    // are 25000 and 12000 and the net is 13000.
    const std::int64_t totalIn = otherIncomeTotal + paymentsIn;
    const std::int64_t totalOut = expenseTotal + paymentsOut;
    if (totalIn > 0) {
        add(QStringLiteral("Money in"), {});
        methodRows(moneyIn);
        if (otherIncomeTotal != 0)
            add(QStringLiteral("Other income"), otherIncomeTotal);
        add(QStringLiteral("Total money in"), totalIn);
    }
    if (totalOut > 0) {
        // The spacer separates the two blocks, so it is skipped when there was no money in.
        if (!table.rows.empty())
            add({}, {});
        add(QStringLiteral("Money out"), {});
        methodRows(moneyOut);
        if (expenseTotal != 0)
            add(QStringLiteral("Expenses"), expenseTotal);
        add(QStringLiteral("Total money out"), totalOut);
    }
    // Without either block the table stays empty instead of showing a lone net of zero.
    if (!table.rows.empty()) {
        add({}, {});
        add(QStringLiteral("Net cash movement"), totalIn - totalOut);
    }
    return table;
}

std::vector<ReportDefinition> expenseReportDefinitions()
{
    // The callbacks capture nothing and take their data from the connection and filters they are
    // given, so the definitions can be built before any connection exists.
    return {
        expenseDefinition("expense-report", "Expense report",
                          workerBuilder([](Connection &c, const ReportFilters &f) {
                              return buildExpenseReportTable(
                                  loadExpenseReportRows(c, f.range.fromMillis, f.range.toMillis),
                                  reportPeriodText(f) +
                                      QStringLiteral(
                                          " · Amounts are gross (GST-inclusive where ITC is "
                                          "claimed)."));
                          })),
        expenseDefinition(
            "cash-flow", "Cash flow", workerBuilder([](Connection &c, const ReportFilters &f) {
                const std::int64_t from = f.range.fromMillis;
                const std::int64_t to = f.range.toMillis;
                const auto payments = loadPaymentTotalsByMethod(c, from, to);
                // Other income is stored in the expenses table under its own kind, so the two sums
                // differ only in that argument.
                const std::int64_t otherIncome =
                    sumExpenseAmountByKind(c, QStringLiteral("other_income"), from, to);
                const std::int64_t expenses =
                    sumExpenseAmountByKind(c, QStringLiteral("expense"), from, to);
                return buildCashFlowTable(
                    expenses,
                    reportPeriodText(f) +
                        QStringLiteral(" · Cash-basis view, not an accounting cash-flow "
                                       "statement."),
                    otherIncome, payments);
            })),
    };
}

} // namespace tarsin
