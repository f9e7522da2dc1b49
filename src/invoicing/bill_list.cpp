/*
 * Reads the live bills of one side into flat rows, then derives from those rows what a list
 * displays: filter matches, party label, balance, sort key and totals. One SQL shape serves both
 * sides, and its column order is what readBillRows relies on. The status codes in that SQL, the
 * BillStatus enumerators and kStatuses share one numbering from 0 to 3, so a new status has to be
 * added to all of them together.
 */
#include "invoicing/bill_list.h"

#include "database/connection.h"
#include "database/sql_cursor.h"
#include "shared/money_format.h"

#include <algorithm>

namespace tarsin {

namespace {

struct StatusEntry
{
    BillStatus status;
    const char *text;
    const char *label;
};
// Kept in enumerator order, because billStatusText and billStatusLabel use the status value as the
// index.
const StatusEntry kStatuses[] = {
    {BillStatus::Unpaid, "unpaid", "Unpaid"},
    {BillStatus::Partial, "partial", "Partial"},
    {BillStatus::Paid, "paid", "Paid"},
    {BillStatus::Draft, "draft", "Draft"},
};

// `typeTerm` "+" keeps the planner off the index by type.
QString billListSql(BillSide side, const QString &typeTerm = {})
{
    // Only the columns the list shows; the party's name is joined in, so a rename or a
    // deletion of the party re-runs the list by itself.
    static const QString shape = QStringLiteral(
        "SELECT i.id, i.invoice_date, i.subtotal_paise, "
        "i.cgst_paise + i.sgst_paise + i.igst_paise AS tax_paise, i.total_paise, i.paid_paise, "
        "i.party_id, i.invoice_number, COALESCE(p.name, '') AS party_name, "
        "%1 AS supplier_bill_number, CASE i.status WHEN 'partial' THEN 1 WHEN 'paid' THEN 2 "
        "WHEN 'draft' THEN 3 ELSE 0 END AS status_code, i.invoice_type = '%2' AS is_return "
        "FROM invoices i LEFT JOIN parties p ON p.id = i.party_id AND p.deleted_at IS NULL "
        "WHERE i.deleted_at IS NULL AND %4i.invoice_type %3 "
        "ORDER BY i.invoice_date DESC, i.id DESC");
    // The four texts fill the supplier number column, the type that counts as a return, the type
    // condition and the term before the type column. Sales is written as NOT IN, so a type unknown
    // here is listed as a sale and never as a purchase.
    if (side == BillSide::Sales) {
        return shape.arg(QStringLiteral("''"), QStringLiteral("sales_return"),
                         QStringLiteral("NOT IN ('purchase', 'purchase_return')"), typeTerm);
    }
    return shape.arg(QStringLiteral("COALESCE(i.supplier_bill_number, '')"),
                     QStringLiteral("purchase_return"),
                     QStringLiteral("IN ('purchase', 'purchase_return')"), typeTerm);
}

// Straight into the rows by position, in the order of billListSql's columns. Party names are
// not pooled: looking each one up costs more than making it.
void readBillRows(Connection &connection, const QString &sql, const SqlArgs &args,
                  std::vector<BillListRow> &rows)
{
    // Each index is a position in the SELECT of billListSql. A column added or moved there has to
    // be moved here too, or values land in the wrong field.
    connection.eachRow(sql, args, [&rows](const SqlCursor &r) {
        BillListRow &row = rows.emplace_back();
        row.id = r.intAt(0);
        row.invoiceDate = r.intAt(1);
        row.subtotalPaise = r.intAt(2);
        row.taxPaise = r.intAt(3);
        row.totalPaise = r.intAt(4);
        row.paidPaise = r.intAt(5);
        row.partyId = r.optIntAt(6);
        row.invoiceNumber = r.textAt(7);
        row.partyName = r.textAt(8);
        row.supplierBillNumber = r.textAt(9);
        const std::int64_t status = r.intAt(10);
        // The range check keeps a row's status usable as an index into kStatuses. The SQL yields 0
        // to 3, with 0 for a NULL or unknown text, and a code outside that range would also become
        // Unpaid.
        row.status = status >= 0 && status <= std::int64_t(BillStatus::Draft) ? BillStatus(status)
                                                                              : BillStatus::Unpaid;
        row.isReturn = r.intAt(11) != 0;
    });
}

} // namespace

QString billStatusText(BillStatus status)
{
    return QString::fromLatin1(kStatuses[int(status)].text);
}

QString billStatusLabel(BillStatus status)
{
    return QString::fromLatin1(kStatuses[int(status)].label);
}

BillStatus billStatusFromText(const QString &text)
{
    // The match is exact, case included: "paid" gives Paid, while "Paid" falls through to Unpaid.
    // Use billStatusOfText where an unknown text must be told apart from an unpaid one.
    for (const StatusEntry &entry : kStatuses) {
        if (text == QLatin1StringView(entry.text))
            return entry.status;
    }
    return BillStatus::Unpaid;
}

std::optional<BillStatus> billStatusOfText(QByteArrayView text)
{
    for (const StatusEntry &entry : kStatuses) {
        if (text == entry.text)
            return entry.status;
    }
    return std::nullopt;
}

QString billStatusTextLabel(QByteArrayView text)
{
    // Reports label every row: the four labels are made once and shared, not built per row.
    static const QString labels[] = {
        billStatusLabel(BillStatus::Unpaid), billStatusLabel(BillStatus::Partial),
        billStatusLabel(BillStatus::Paid), billStatusLabel(BillStatus::Draft)};
    const std::optional<BillStatus> status = billStatusOfText(text);
    // The labels array follows the enumerator order as well, since the status is its index.
    return status ? labels[int(*status)] : QString::fromUtf8(text);
}

std::vector<BillListRow> readBillList(Connection &connection, BillSide side,
                                      std::optional<int> limit)
{
    std::vector<BillListRow> rows;
    if (limit) {
        // Newest first along the date index until the page is full: the index by type would
        // have every purchase of the book sorted for the first hundred.
        static const QString sales = billListSql(BillSide::Sales) + QStringLiteral(" LIMIT ?");
        static const QString purchases =
            billListSql(BillSide::Purchases, QStringLiteral("+")) + QStringLiteral(" LIMIT ?");
        // The clamp to 0 stops a negative limit from turning into a huge size when it is converted
        // to size_t.
        rows.reserve(std::size_t(std::max(0, *limit)));
        readBillRows(connection, side == BillSide::Sales ? sales : purchases, {*limit}, rows);
        return rows;
    }
    // Counted first: growing the vector row by row would move every row a dozen times over.
    static const QString sales = QStringLiteral(
        "SELECT COUNT(*) FROM invoices WHERE deleted_at IS NULL AND invoice_type NOT IN "
        "('purchase', 'purchase_return')");
    static const QString purchases =
        QStringLiteral("SELECT COUNT(*) FROM invoices WHERE deleted_at IS NULL AND invoice_type IN "
                       "('purchase', 'purchase_return')");
    // The count uses the same conditions as the list query, so the two must change together. If
    // the result is no integer nothing is reserved, and the rows are still read correctly.
    const SqlValue count = connection.queryValue(side == BillSide::Sales ? sales : purchases);
    // A count of 100 reserves room for 116 rows, so a few bills beyond the count do not make the
    // vector move its rows.
    if (const auto *n = std::get_if<std::int64_t>(&count))
        rows.reserve(std::size_t(*n) + 16);
    static const QString salesList = billListSql(BillSide::Sales);
    static const QString purchasesList = billListSql(BillSide::Purchases);
    readBillRows(connection, side == BillSide::Sales ? salesList : purchasesList, {}, rows);
    return rows;
}

bool billMatchesFilter(const BillListRow &row, BillSide side, BillStatusFilter filter,
                       const QString &query)
{
    if (filter != BillStatusFilter::All) {
        // A credit note stored as paid is dropped under Paid here, while a debit note with the
        // same status goes on to the switch and stays.
        if (row.isReturn && side == BillSide::Sales)
            return false;
        switch (filter) {
        case BillStatusFilter::Unpaid:
            if (row.status != BillStatus::Unpaid && row.status != BillStatus::Draft)
                return false;
            break;
        case BillStatusFilter::Partial:
            if (row.status != BillStatus::Partial)
                return false;
            break;
        case BillStatusFilter::Paid:
            if (row.status != BillStatus::Paid)
                return false;
            break;
        case BillStatusFilter::All:
            break;
        }
    }
    // Reached only by rows that passed the status chip, so chip and search must both hold.
    if (query.isEmpty())
        return true;
    return row.invoiceNumber.contains(query, Qt::CaseInsensitive) ||
           row.supplierBillNumber.contains(query, Qt::CaseInsensitive) ||
           row.partyName.contains(query, Qt::CaseInsensitive);
}

QString billPartyLabel(const BillListRow &row, BillSide side)
{
    const bool sales = side == BillSide::Sales;
    if (!row.partyId)
        return sales ? QStringLiteral("Walk-in") : QStringLiteral("No vendor");
    // The name is empty when the party was deleted, because the join takes live parties only. A
    // sales row with party id 7 then shows "Party #7".
    if (!row.partyName.isEmpty())
        return row.partyName;
    return (sales ? QStringLiteral("Party #") : QStringLiteral("Vendor #")) +
           QString::number(*row.partyId);
}

QString billBalanceText(const BillListRow &row)
{
    // Only exact equality counts as settled. A total of 10000 with 12000 paid passes -2000 on to
    // formatMoney.
    if (row.isReturn || row.totalPaise == row.paidPaise)
        return QStringLiteral("—");
    return formatMoney(row.balancePaise());
}

QString billStatusSortKey(const BillListRow &row)
{
    // As plain text the keys order as draft, paid, partial, unpaid, zz, so this is alphabetical
    // order and not the order of the enumerators.
    return row.isReturn ? QStringLiteral("zz") : billStatusText(row.status);
}

BillTotals billTotals(const std::vector<BillListRow> &rows, const std::vector<int> &shown)
{
    BillTotals totals;
    // The entries of shown are positions in rows, not bill ids, and each must lie within rows
    // because nothing checks it here. Returns are added with the sign of their stored amounts.
    // Positions 0 and 2 with totals 10000 and 5000 give a count of 2 and a total of 15000.
    for (const int i : shown) {
        const BillListRow &row = rows[std::size_t(i)];
        ++totals.count;
        totals.subtotalPaise += row.subtotalPaise;
        totals.taxPaise += row.taxPaise;
        totals.totalPaise += row.totalPaise;
    }
    return totals;
}

QString billCountText(std::int64_t count, BillSide side)
{
    // Zero takes the plural: "0 invoices", "1 invoice", "2 invoices".
    return QString::number(count) +
           (side == BillSide::Sales ? QStringLiteral(" invoice") : QStringLiteral(" purchase")) +
           (count == 1 ? QString() : QStringLiteral("s"));
}

QString paymentOutcomeText(const QString &invoiceNumber, const QString &status,
                           std::int64_t totalPaise, std::int64_t paidPaise)
{
    // The status text decides, not the amounts. With any other status, a total of 50000 and 20000
    // paid hands 30000 to formatMoney as the amount due.
    if (status == QLatin1StringView("paid"))
        return invoiceNumber + QStringLiteral(" settled in full.");
    return invoiceNumber + QStringLiteral(" — ") + formatMoney(totalPaise - paidPaise) +
           QStringLiteral(" still due.");
}

} // namespace tarsin
