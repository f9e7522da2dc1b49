/*
 * Turns rows of the invoices, payments and expenses tables into the tables of four reports and
 * describes each report to the reports screen. transactionReportDefinitions pairs a definition
 * with a builder, and a builder reads the filters, runs its SQL and fills a ReportTable row by
 * row. The registers and the all-transactions report share registerTable, which differs between
 * them only in types, title and the type column. The day book merges bills, payments and expenses,
 * so it depends on each source arriving in date order. Amounts stay in integer paise throughout,
 * and periods include their start and exclude their end.
 */
#include "reports/transaction_reports.h"

#include "database/sql_cursor.h"
#include "invoicing/bill_list.h"
#include "reports/report_builder.h"

#include <algorithm>

namespace tarsin {

namespace {

const QStringList kSaleTypes{QStringLiteral("sales"), QStringLiteral("sales_return")};
const QStringList kPurchaseTypes{QStringLiteral("purchase"), QStringLiteral("purchase_return")};
// Built from the two lists above it, so it has to stay below them: constants in one source file
// are initialised in the order they are written.
const QStringList kAllTypes = kSaleTypes + kPurchaseTypes;

// The label is decoded as UTF-8, and the column type decides how formatReportCell later prints the
// integer held in the cell.
ReportColumn moneyTransactionReports(const char *label)
{
    return {QString::fromUtf8(label), ReportColumnType::moneyPaise};
}
ReportColumn textTransactionReports(const char *label)
{
    return {QString::fromUtf8(label), ReportColumnType::text};
}
ReportColumn date(const char *label)
{
    return {QString::fromUtf8(label), ReportColumnType::date};
}

const QString kDash = QStringLiteral("—");

// The stored codes without building a string per row (QStringLiteral holds its text).
QString storedInvoiceType(QByteArrayView type)
{
    // The raw bytes of the column are compared first, so a known code costs no decoding. A code
    // not listed here still gets through, decoded into a string of its own.
    if (type == "sales")
        return QStringLiteral("sales");
    if (type == "sales_return")
        return QStringLiteral("sales_return");
    if (type == "purchase")
        return QStringLiteral("purchase");
    if (type == "purchase_return")
        return QStringLiteral("purchase_return");
    return QString::fromUtf8(type);
}

bool isPurchaseType(QByteArrayView type)
{
    return type == "purchase" || type == "purchase_return";
}

// A year's rows name a few thousand parties over and over: each name is read once and its
// text shared by every row that shows it (a register of a million-bill book holds each of
// 50,000 names a dozen times). The names are bounded by the book's parties.
constexpr qsizetype kPartyNames = 200'000;

// The party name is NULL both for a bill without a party and for one whose party is deleted, since
// the join skips deleted parties; both show a dash.
ReportCell partyCell(const SqlCursor &r, int column, SqlTextPool &names)
{
    return r.isNull(column) ? ReportCell(kDash) : ReportCell(r.textAt(column, names));
}

// The register's statement: id, type, number, date, party, taxable, tax (CGST + SGST + IGST;
// cess is not tax here), total, paid, status, by date and number.
void forEachRegisterRow(Connection &c, std::int64_t fromMillis, std::int64_t toMillis,
                        const QStringList &invoiceTypes, std::optional<std::int64_t> partyId,
                        const std::optional<QString> &status,
                        const std::function<void(const SqlCursor &)> &row)
{
    // No types means no rows, so the statement is not run at all.
    if (invoiceTypes.isEmpty())
        return;
    QString sql =
        QStringLiteral("SELECT i.id, i.invoice_type, i.invoice_number, i.invoice_date, p.name, "
                       "i.subtotal_paise, i.cgst_paise + i.sgst_paise + i.igst_paise, "
                       "i.total_paise, i.paid_paise, i.status "
                       "FROM invoices i "
                       "LEFT JOIN parties p ON p.id = i.party_id AND p.deleted_at IS NULL "
                       "WHERE i.deleted_at IS NULL AND i.invoice_type IN (") +
        placeholders(invoiceTypes.size()) +
        QStringLiteral(") AND i.invoice_date >= ? AND i.invoice_date < ?");
    // The arguments are bound by position, so they go in exactly as the question marks appear in
    // the text: the types, the start, the end, then party and status if set. For the two sale
    // types and party 7 that gives sales, sales_return, from, to, 7.
    SqlArgs args;
    for (const QString &type : invoiceTypes)
        args.push_back(type);
    args.push_back(fromMillis);
    args.push_back(toMillis);
    // A condition and its argument are added together, in the same branch; adding one without the
    // other would shift or break every binding after it.
    if (partyId) {
        sql += QStringLiteral(" AND i.party_id = ?");
        args.push_back(*partyId);
    }
    if (status) {
        sql += QStringLiteral(" AND i.status = ?");
        args.push_back(*status);
    }
    // The day book's merge relies on this date order; the number settles the order of bills that
    // share a date.
    sql += QStringLiteral(" ORDER BY i.invoice_date, i.invoice_number");
    forEachRow(c, sql, args, row);
}

// How many bills forEachRegisterRow steps over for the period and types (no party or status).
std::int64_t countRegisterRows(Connection &c, std::int64_t fromMillis, std::int64_t toMillis,
                               const QStringList &invoiceTypes)
{
    // The filter repeats that of forEachRegisterRow without party and status, so a change to which
    // bills are listed belongs in both places.
    SqlArgs args;
    for (const QString &type : invoiceTypes)
        args.push_back(type);
    args.push_back(fromMillis);
    args.push_back(toMillis);
    // COUNT(*) gives one row even when nothing matches, so the callback sets this once, to 0 for
    // an empty period.
    std::int64_t count = 0;
    forEachRow(c,
               QStringLiteral("SELECT COUNT(*) FROM invoices i WHERE i.deleted_at IS NULL "
                              "AND i.invoice_type IN (") +
                   placeholders(invoiceTypes.size()) +
                   QStringLiteral(") AND i.invoice_date >= ? AND i.invoice_date < ?"),
               args, [&](const SqlCursor &r) { count = r.intAt(0); });
    return count;
}

// Both register layouts, read straight into their cells; the type label goes after the date
// when asked.
ReportTable registerTable(Connection &c, const ReportFilters &filters,
                          const QStringList &invoiceTypes, const QString &title, bool withType,
                          std::optional<std::int64_t> partyId = {},
                          const std::optional<QString> &status = {})
{
    // The columns are laid down first and the cells of each row are pushed in that same order,
    // nine without the type and ten with it. A column added here needs its cell in the row and in
    // the totals too, or the later values slide under the wrong headings.
    ReportTable table;
    table.title = title;
    table.note = reportPeriodText(filters);
    table.columns = {textTransactionReports("No."), date("Date")};
    if (withType)
        table.columns.push_back(textTransactionReports("Type"));
    for (const ReportColumn &column :
         {textTransactionReports("Party"), moneyTransactionReports("Taxable"),
          moneyTransactionReports("Tax"), moneyTransactionReports("Total"),
          moneyTransactionReports("Received"), moneyTransactionReports("Balance"),
          textTransactionReports("Status")})
        table.columns.push_back(column);
    // The sums are gathered while the rows are read, so the totals need neither a second query nor
    // another pass over the table.
    std::int64_t taxable = 0, tax = 0, total = 0, paid = 0;
    // The pool lives as long as this one read and is handed to partyCell for each row, so repeated
    // names come from it.
    SqlTextPool names(kPartyNames);
    forEachRegisterRow(c, filters.range.fromMillis, filters.range.toMillis, invoiceTypes, partyId,
                       status, [&](const SqlCursor &r) {
                           const QString type = storedInvoiceType(r.utf8At(1));
                           const std::int64_t rowTotal = r.intAt(7);
                           const std::int64_t rowPaid = r.intAt(8);
                           // The row is filled in place inside the table. The reference holds only
                           // until the next emplace_back, which may move the rows, so it is not
                           // kept beyond this callback.
                           ReportRow &out = table.rows.emplace_back();
                           out.cells.reserve(table.columns.size());
                           out.cells.emplace_back(r.textAt(2));
                           out.cells.emplace_back(r.intAt(3));
                           if (withType)
                               out.cells.push_back(invoiceTypeLabel(type));
                           out.cells.push_back(partyCell(r, 4, names));
                           out.cells.emplace_back(r.intAt(5));
                           out.cells.emplace_back(r.intAt(6));
                           out.cells.emplace_back(rowTotal);
                           out.cells.emplace_back(rowPaid);
                           // The balance is worked out here and not stored: a total of 118000
                           // paise with 50000 paid leaves 68000.
                           out.cells.emplace_back(rowTotal - rowPaid);
                           out.cells.push_back(ReportCell(billStatusTextLabel(r.utf8At(9))));
                           // The bill's id and type travel with the row unseen; they are what the
                           // row action has to go on when a row is opened.
                           out.navKeys = invoiceRowKeys(r.intAt(0), type);
                           taxable += r.intAt(5);
                           tax += r.intAt(6);
                           total += rowTotal;
                           paid += rowPaid;
                       });
    // An empty table gets no totals row, so a period without bills does not show a line of zeros.
    if (!table.rows.empty()) {
        ReportRow totals;
        // The cells follow the columns: the word under the number, an empty date, an empty type if
        // there is one, then an empty party before the five sums and an empty status.
        totals.cells = {QStringLiteral("Total"), {}};
        if (withType)
            totals.cells.emplace_back();
        // The last sum is taken from the two totals and equals the sum of the row balances, since
        // each of those is its own total minus paid.
        totals.cells.insert(totals.cells.end(),
                            {ReportCell(), taxable, tax, total, paid, total - paid, ReportCell()});
        table.totals = std::move(totals);
    }
    return table;
}

// Passes the party and status on, which the two register definitions offer as filters; the type
// column is left out.
ReportTable runRegister(Connection &c, const ReportFilters &filters, const QStringList &types,
                        const QString &title)
{
    return registerTable(c, filters, types, title, false, filters.partyId, filters.status);
}

ReportTable runAllTransactions(Connection &c, const ReportFilters &filters)
{
    // A chosen type replaces the whole list, so the statement then has a single type mark. Party
    // and status are not passed on, in step with the definition, which offers the type filter
    // alone.
    const QStringList types = filters.invoiceType ? QStringList{*filters.invoiceType} : kAllTypes;
    return registerTable(c, filters, types, QStringLiteral("All transactions"), true);
}

// One day-book row before its running cash total is known.
struct DayBookEntry
{
    std::int64_t date = 0;
    std::int64_t amountPaise = 0;
    // Empty when the entry does not move cash, as for a bill or a bank payment. The running total
    // is then left unchanged and its cell stays blank.
    std::optional<std::int64_t> cashDeltaPaise;
    ReportRow row;
};

DayBookEntry dayBookEntry(std::int64_t date, const ReportCell &type, ReportCell reference,
                          ReportCell party, std::int64_t amount,
                          std::optional<std::int64_t> cashDelta)
{
    DayBookEntry entry{date, amount, cashDelta, {}};
    // The sixth cell is left empty for the running cash total, which can only be filled once the
    // entry's place among all the others is settled.
    entry.row.cells = {date, type, std::move(reference), std::move(party), amount, ReportCell()};
    return entry;
}

// The payments and then the expenses of the period, each read once into its rows in its own
// order (date first); then the bills, the longest source, straight into the table's rows, the
// others merged in by date: on one date bills come before payments and payments before
// expenses. The table's rows are set aside at their number first, so a year of a large book
// is never held twice while its rows grow.
ReportTable runDayBook(Connection &c, const ReportFilters &filters)
{
    const std::int64_t from = filters.range.fromMillis;
    const std::int64_t to = filters.range.toMillis;
    // The index doubles as the rank on equal dates: payments at 0 win over expenses at 1.
    std::vector<DayBookEntry> others[2]; // payments, expenses
    SqlTextPool names(kPartyNames);

    static const QString paymentIn = QStringLiteral("Payment in");
    static const QString paymentOut = QStringLiteral("Payment out");
    // Bounced cheques are left out because no money came of them. IFNULL matters for a cheque with
    // no status: comparing NULL gives NULL, NOT keeps it NULL, and WHERE would drop a cheque that
    // should be listed.
    forEachRow(c,
               QStringLiteral("SELECT pay.id, pay.payment_date, pay.direction, pay.method, "
                              "pay.amount_paise, p.name, i.invoice_number FROM payments pay "
                              "LEFT JOIN parties p ON p.id = pay.party_id AND p.deleted_at IS NULL "
                              "LEFT JOIN invoices i ON i.id = pay.invoice_id "
                              "WHERE pay.deleted_at IS NULL AND pay.payment_date >= ? "
                              "AND pay.payment_date < ? "
                              "AND NOT (pay.method = 'cheque' AND IFNULL(pay.cheque_status, '') = "
                              "'bounced') ORDER BY pay.payment_date, pay.id"),
               {from, to}, [&](const SqlCursor &r) {
                   const bool out = r.utf8At(2) == "out";
                   // Money going out is negative. A cash payment out of 500 paise lowers both the
                   // amount sum and the running cash by 500; the same payment by another method
                   // lowers only the sum.
                   const std::int64_t amount = out ? -r.intAt(4) : r.intAt(4);
                   // The reference is the number of the bill the payment is linked to. Without one
                   // the payment's own id stands in, so id 12 shows as "Payment #12".
                   others[0].push_back(dayBookEntry(
                       r.intAt(1), out ? paymentOut : paymentIn,
                       r.isNull(6)
                           ? QString(QStringLiteral("Payment #") + QString::number(r.intAt(0)))
                           : r.textAt(6),
                       partyCell(r, 5, names), amount,
                       r.utf8At(3) == "cash" ? std::optional(amount) : std::nullopt));
               });

    static const QString expense = QStringLiteral("Expense");
    // Only rows of kind 'expense' are read. The category name takes the party column, with a fixed
    // word for an expense whose category is missing.
    forEachRow(
        c,
        QStringLiteral("SELECT e.id, e.expense_date, e.amount_paise, e.payment_method, "
                       "IFNULL(ec.name, 'Uncategorised'), e.bill_number FROM expenses e "
                       "LEFT JOIN expense_categories ec ON ec.id = e.category_id "
                       "WHERE e.deleted_at IS NULL AND e.kind = 'expense' "
                       "AND e.expense_date >= ? AND e.expense_date < ? "
                       "ORDER BY e.expense_date, e.id"),
        {from, to}, [&](const SqlCursor &r) {
            // Negated for every row, since an expense takes money out; the cash change below
            // reuses the signed value.
            const std::int64_t amount = -r.intAt(2);
            others[1].push_back(dayBookEntry(
                r.intAt(1), expense,
                r.isNull(5) ? QString(QStringLiteral("Expense #") + QString::number(r.intAt(0)))
                            : r.textAt(5),
                r.textAt(4), amount, r.utf8At(3) == "cash" ? std::optional(amount) : std::nullopt));
        });

    ReportTable table;
    table.title = QStringLiteral("Day book");
    table.note = reportPeriodText(filters);
    table.columns = {date("Date"),
                     textTransactionReports("Type"),
                     textTransactionReports("Reference"),
                     textTransactionReports("Party"),
                     moneyTransactionReports("Amount"),
                     moneyTransactionReports("Cash running total")};
    // Counts the bills with the same types and period as the merge below and adds the two lists
    // already read, so the rows fit without the vector growing on the way.
    table.rows.reserve(std::size_t(countRegisterRows(c, from, to, kAllTypes)) + others[0].size() +
                       others[1].size());
    // One read position for each list; neither list is altered in length, only its entries are
    // emptied as they are used.
    std::size_t next[2] = {0, 0};
    std::int64_t cash = 0;
    std::int64_t sum = 0;
    // Has to be called in the final order of the rows, because the running cash in a cell is the
    // sum of everything added so far. The entry's row is moved out, so an entry can be added only
    // once.
    const auto add = [&](DayBookEntry &entry) {
        if (entry.cashDeltaPaise) {
            cash += *entry.cashDeltaPaise;
            // Index 5 is the cell that dayBookEntry left empty. Cash changes of 1000, none and
            // -300 show as 1000, blank and 700.
            entry.row.cells[5] = cash;
        }
        sum += entry.amountPaise;
        table.rows.push_back(std::move(entry.row));
    };
    // The payments and expenses dated before `date` (all of them when none), in date order.
    const auto addOthersBefore = [&](std::optional<std::int64_t> date) {
        for (;;) {
            int pick = -1;
            for (int s = 0; s < 2; ++s) {
                // Both comparisons are strict. An entry dated the same as the bill waits until the
                // bill is in, and an expense dated the same as a payment does not displace it.
                // With a bill, a payment and an expense all on one date, the rows come out in that
                // order.
                if (next[s] < others[s].size() && (!date || others[s][next[s]].date < *date) &&
                    (pick < 0 || others[s][next[s]].date < others[pick][next[pick]].date))
                    pick = s;
            }
            if (pick < 0)
                return;
            add(others[pick][next[pick]++]);
        }
    };
    // Before a bill is added, everything dated earlier is flushed from the two lists, so one pass
    // over the bills is enough to merge all three sources.
    forEachRegisterRow(c, from, to, kAllTypes, std::nullopt, std::nullopt, [&](const SqlCursor &r) {
        const std::int64_t billDate = r.intAt(3);
        addOthersBefore(billDate);
        const QString type = storedInvoiceType(r.utf8At(1));
        const std::int64_t total = r.intAt(7);
        // A bill changes the amount sum but carries no cash change; money for it is counted
        // through its payment rows.
        DayBookEntry entry =
            dayBookEntry(billDate, invoiceTypeLabel(type), r.textAt(2), partyCell(r, 4, names),
                         isPurchaseType(r.utf8At(1)) ? -total : total, std::nullopt);
        entry.row.navKeys = invoiceRowKeys(r.intAt(0), type);
        add(entry);
    });
    // Adds what is dated on or after the last bill, or the whole of both lists when the period has
    // no bills.
    addOthersBefore(std::nullopt);
    // The first cell is left empty on purpose: the table model shows "Total" for an empty first
    // cell of a totals row. The last figure is the closing cash of the period, counted from zero
    // at its start.
    if (!table.rows.empty())
        table.totals = ReportRow{{{}, {}, {}, {}, sum, cash}, {}};
    return table;
}

// Sets what the four reports have in common. The caller still has to add a builder, and the filter
// flags that its builder reads.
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

// Gives only the marks of an IN list, so 3 becomes "?, ?, ?" and 0 an empty text. The caller binds
// one value for each mark, in order.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// A code without a label is returned unchanged, so an unfamiliar type appears in the report as it
// is stored.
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

std::vector<ReportDefinition> transactionReportDefinitions()
{
    ReportDefinition sale = transactionDefinition("sale-register", "Sale report");
    // The flags decide which pickers the screen shows. They match the two filters runRegister
    // passes on; a flag without a builder that reads it would give a picker with no effect.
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
