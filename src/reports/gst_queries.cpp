/*
 * Answers the GST reports by running SQL over bills, charges and expenses and copying the results
 * into plain structs. Whole bills come from forEachGstBill, which streams them one at a time;
 * gstInvoicesOfTypes collects that stream, and gstr1Invoices adds the total and date of the
 * invoice a credit note names. The summaries group inside SQL, except that itcExpensesByRate
 * splits and adds expense by expense and documentSeries sorts and counts in memory. Values are
 * bound by position, so an argument list must follow the order of the question marks in its query,
 * and column indexes the order of its SELECT.
 */
#include "reports/gst_queries.h"

#include "database/connection.h"
#include "database/sql_cursor.h"
#include "reports/gstr1_json.h"
#include "reports/report_builder.h"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>

namespace tarsin {

namespace {

// Callers append from and to after these values, because the IN list stands before the date tests
// in their SQL.
SqlArgs typeArgs(const QStringList &types)
{
    SqlArgs args;
    for (const QString &type : types)
        args.push_back(type);
    return args;
}

const QStringList &salesTypes()
{
    static const QStringList types{QStringLiteral("sales"), QStringLiteral("sales_return")};
    return types;
}

// The serial of a number: its last "/" piece as a whole number, when it is all digits.
std::optional<std::uint64_t> serialOf(const QString &number)
{
    // Without a slash lastIndexOf gives -1, so the piece starts at 0 and is the whole text.
    // INV/A/0042 gives 42, while INV/42A gives no serial.
    const qsizetype slash = number.lastIndexOf(QLatin1Char('/'));
    const QStringView piece = QStringView(number).mid(slash + 1);
    // Eighteen digits stay below 10^18, so the value cannot overflow here, and a span of two
    // serials still fits the signed 64-bit count documentSeries makes of it.
    if (piece.isEmpty() || piece.size() > 18)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar ch : piece) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + std::uint64_t(ch.unicode() - '0');
    }
    return value;
}

// The row of the rate in a list kept in ascending rate.
ItcExpenseRow &atRateOf(std::vector<ItcExpenseRow> &rows, std::int64_t rateBps)
{
    // The binary search needs ascending rates, and inserting at the place it finds keeps them so:
    // with rows for 500 and 1800, a request for 1200 goes between them. The returned reference
    // holds only until the next insert, which may move the rows.
    auto it = std::lower_bound(
        rows.begin(), rows.end(), rateBps,
        [](const ItcExpenseRow &row, std::int64_t rate) { return row.rateBps < rate; });
    if (it == rows.end() || it->rateBps != rateBps) {
        it = rows.insert(it, ItcExpenseRow{});
        it->rateBps = rateBps;
    }
    return *it;
}

} // namespace

QString documentSeriesLetter(const QString &number)
{
    // INV/A/12 gives A. INV/12 has too few pieces, and INV//12 keeps its empty middle piece, which
    // fails the length test, so both give the empty text.
    const QStringList pieces = number.split(QLatin1Char('/'));
    if (pieces.size() < 3)
        return {};
    const QString &piece = pieces.at(pieces.size() - 2);
    if (piece.size() == 1 && piece.at(0) >= QLatin1Char('A') && piece.at(0) <= QLatin1Char('Z'))
        return piece;
    return {};
}

bool documentNumberLess(const QString &a, const QString &b)
{
    const std::optional<std::uint64_t> left = serialOf(a);
    const std::optional<std::uint64_t> right = serialOf(b);
    // Equal serials, as in INV/7 and INV/007, and numbers without a serial fall through to the
    // text comparison, so two different texts still get an order.
    if (left && right && *left != *right)
        return *left < *right;
    return a < b;
}

// Rows arrive sorted by invoice id, so the lines of one bill are adjacent and a change of id ends
// the bill. The callback gets a reference to one working object that is replaced for the next
// bill: it may move the contents out but must not keep the reference. The line query drives the
// loop, so charges are handed over only with a bill that has a live line.
void forEachGstBill(Connection &c, std::int64_t from, std::int64_t to, const QStringList &types,
                    const std::function<void(Gstr1Invoice &)> &bill)
{
    const QString in = placeholders(types.size());
    SqlArgs args = typeArgs(types);
    args.push_back(from);
    args.push_back(to);
    // Charges are few: read first and held by bill, so the lines can stream bill by bill.
    std::unordered_map<std::int64_t, std::vector<Gstr1Charge>> charges;
    // The type, date and deletion tests match those of the line query below, so both take the same
    // args. Sorting by sort_order and then id fixes the order of the charges within a bill.
    forEachRow(c,
               QStringLiteral("SELECT ch.invoice_id, ch.tax_rate_bps, ch.taxable_paise, "
                              "ch.cgst_paise, ch.sgst_paise, ch.igst_paise "
                              "FROM invoice_charges ch JOIN invoices i ON i.id = ch.invoice_id "
                              "WHERE ch.deleted_at IS NULL AND i.deleted_at IS NULL "
                              "AND i.invoice_type IN (") +
                   in +
                   QStringLiteral(") AND i.invoice_date >= ? AND i.invoice_date < ? "
                                  "ORDER BY ch.invoice_id, ch.sort_order, ch.id"),
               args, [&charges](const SqlCursor &r) {
                   charges[r.intAt(0)].push_back(
                       {r.intAt(1), r.intAt(2), r.intAt(3), r.intAt(4), r.intAt(5)});
               });
    // Kinds, places, parties, HSN codes and units repeat from bill to bill; a year of a large
    // book names tens of thousands of parties, each of them shared over its bills.
    SqlTextPool pool(200'000);
    Gstr1Invoice current;
    bool started = false;
    // The started flag skips the call before the first row and keeps an empty period from
    // reporting a blank bill. The charges can be moved out because each invoice id comes up only
    // once.
    const auto finish = [&] {
        if (!started)
            return;
        if (const auto it = charges.find(current.invoiceId); it != charges.end())
            current.charges = std::move(it->second);
        bill(current);
    };
    // A line of 2000 boxes with a base_quantity_milli of 24000 and an item unit of pieces is read
    // as 24000 pieces; with 0 there it stays 2000 boxes. The LEFT JOINs keep bills without a party
    // and lines without an item, which inner joins would drop.
    forEachRow(
        c,
        QStringLiteral("SELECT il.invoice_id, i.invoice_number, i.invoice_date, i.total_paise, "
                       "i.place_of_supply_state_code, i.invoice_type, p.gstin AS party_gstin, "
                       "i.party_id, p.name, il.tax_rate_bps, il.taxable_paise, il.cgst_paise, "
                       "il.sgst_paise, il.igst_paise, il.cess_paise, il.cess_rate_bps, "
                       "IFNULL(il.hsn_code, ''), "
                       "CASE WHEN il.base_quantity_milli <> 0 AND it.unit IS NOT NULL THEN it.unit "
                       "ELSE il.unit END, "
                       "CASE WHEN il.base_quantity_milli <> 0 THEN il.base_quantity_milli "
                       "ELSE il.quantity_milli END "
                       "FROM invoice_lines il JOIN invoices i ON i.id = il.invoice_id "
                       "LEFT JOIN parties p ON p.id = i.party_id "
                       "LEFT JOIN items it ON it.id = il.item_id "
                       "WHERE i.deleted_at IS NULL AND il.deleted_at IS NULL "
                       "AND i.invoice_type IN (") +
            in +
            QStringLiteral(") AND i.invoice_date >= ? AND i.invoice_date < ? "
                           "ORDER BY il.invoice_id, il.id"),
        args, [&](const SqlCursor &r) {
            const std::int64_t id = r.intAt(0);
            // The finished bill has to be handed over before current is replaced. Assigning a
            // fresh Gstr1Invoice also clears the lines, charges and optional fields of the
            // previous bill, whether or not the callback moved them out.
            if (!started || id != current.invoiceId) {
                finish();
                started = true;
                current = Gstr1Invoice{};
                current.invoiceId = id;
                current.invoiceNumber = r.textAt(1);
                current.invoiceDate = r.intAt(2);
                current.totalPaise = r.intAt(3);
                current.placeOfSupplyStateCode = r.optTextAt(4, pool);
                current.invoiceType = r.textAt(5, pool);
                current.partyGstin = r.optTextAt(6, pool);
                current.partyId = r.optIntAt(7);
                current.partyName = r.textAt(8, pool);
            }
            current.lines.push_back({r.intAt(9), r.intAt(10), r.intAt(11), r.intAt(12), r.intAt(13),
                                     r.intAt(14), r.intAt(15), r.textAt(16, pool),
                                     r.textAt(17, pool), r.intAt(18)});
        });
    // No later row closes the last bill, so it is handed over here.
    finish();
}

std::vector<Gstr1Invoice> gstInvoicesOfTypes(Connection &c, std::int64_t from, std::int64_t to,
                                             const QStringList &types)
{
    std::vector<Gstr1Invoice> invoices;
    forEachGstBill(c, from, to, types, [&invoices](Gstr1Invoice &bill) {
        // Kept for the file with the table on screen: a year of bills holds no line room spare.
        bill.lines.shrink_to_fit();
        // Moving is allowed because forEachGstBill assigns a new object before it fills in the
        // next bill.
        invoices.push_back(std::move(bill));
    });
    return invoices;
}

std::vector<Gstr1Invoice> gstr1Invoices(Connection &c, std::int64_t from, std::int64_t to)
{
    std::vector<Gstr1Invoice> invoices = gstInvoicesOfTypes(c, from, to, salesTypes());
    // The invoice a credit note names in its "Against invoice" note: the latest live sale of
    // that number dated no later than the note.
    std::unordered_map<std::int64_t, std::pair<std::int64_t, std::int64_t>> against;
    // The prefix 'Against invoice ' has 16 characters, so the number starts at the 17th: 'Against
    // invoice INV/12' looks for INV/12, and the rest of the note must equal the number exactly.
    // Only the credit note is bound to the period; its invoice may be older than from. A note
    // whose invoice is not found yields no row, and its two against fields stay null.
    forEachRow(c,
               QStringLiteral("SELECT r.id, o.total_paise, o.invoice_date FROM invoices r "
                              "JOIN invoices o ON o.id = (SELECT s.id FROM invoices s "
                              "WHERE s.invoice_type = 'sales' AND s.deleted_at IS NULL "
                              "AND s.invoice_number = substr(r.notes, 17) "
                              "AND s.invoice_date <= r.invoice_date "
                              "ORDER BY s.invoice_date DESC, s.id DESC LIMIT 1) "
                              "WHERE r.invoice_type = 'sales_return' AND r.deleted_at IS NULL "
                              "AND r.invoice_date >= ? AND r.invoice_date < ? "
                              "AND substr(r.notes, 1, 16) = 'Against invoice '"),
               {from, to}, [&against](const SqlCursor &r) {
                   against.emplace(r.intAt(0), std::pair{r.intAt(1), r.intAt(2)});
               });
    if (!against.empty()) {
        for (Gstr1Invoice &invoice : invoices) {
            // The map is keyed by the ids of credit notes, so plain sales find nothing here and
            // keep both fields null.
            if (const auto it = against.find(invoice.invoiceId); it != against.end()) {
                invoice.againstTotalPaise = it->second.first;
                invoice.againstDate = it->second.second;
            }
        }
    }
    return invoices;
}

std::vector<CategoryRateRow> outwardSuppliesByCategory(Connection &c, std::int64_t from,
                                                       std::int64_t to)
{
    // The return test comes first, so a credit note to a party with a GSTIN counts as cn and not
    // as b2b.
    static const QString category =
        QStringLiteral("CASE WHEN i.invoice_type = 'sales_return' THEN 'cn' "
                       "WHEN p.gstin IS NOT NULL AND p.gstin <> '' THEN 'b2b' ELSE 'b2c' END");
    // Both halves of the union use this text, with x standing for a line in one and a charge in
    // the other. It brings two date marks each time, which is why from and to are passed twice.
    static const QString liveSales =
        QStringLiteral(" JOIN invoices i ON i.id = x.invoice_id LEFT JOIN parties p ON "
                       "p.id = i.party_id WHERE x.deleted_at IS NULL AND i.deleted_at IS NULL "
                       "AND i.invoice_type IN ('sales', 'sales_return') "
                       "AND i.invoice_date >= ? AND i.invoice_date < ?");
    std::vector<CategoryRateRow> rows;
    // UNION ALL keeps equal rows apart: two lines of 10000 at one rate add up to 20000, where a
    // plain UNION would merge them and give 10000. Charges supply a constant 0 for cess, so that
    // both halves have the same seven columns.
    forEachRow(
        c,
        QStringLiteral("SELECT category, rate, SUM(taxable), SUM(cgst), SUM(sgst), "
                       "SUM(igst), SUM(cess) FROM (SELECT ") +
            category +
            QStringLiteral(" AS category, x.tax_rate_bps AS rate, x.taxable_paise AS "
                           "taxable, x.cgst_paise AS cgst, x.sgst_paise AS sgst, "
                           "x.igst_paise AS igst, x.cess_paise AS cess FROM invoice_lines x") +
            liveSales + QStringLiteral(" UNION ALL SELECT ") + category +
            QStringLiteral(", x.tax_rate_bps, x.taxable_paise, x.cgst_paise, x.sgst_paise, "
                           "x.igst_paise, 0 FROM invoice_charges x") +
            liveSales + QStringLiteral(") GROUP BY category, rate ORDER BY category, rate"),
        {from, to, from, to}, [&](const SqlCursor &r) {
            rows.push_back({r.textAt(0), r.intAt(1), r.intAt(2), r.intAt(3), r.intAt(4), r.intAt(5),
                            r.intAt(6)});
        });
    return rows;
}

std::vector<HsnRow> hsnSummary(Connection &c, std::int64_t from, std::int64_t to)
{
    // Quantities in the item's base unit, so lines sold by the box and by the piece add up,
    // and one row per unit, as the GSTR-1 file writes them.
    std::vector<HsnRow> rows;
    // Only the quantity changes sign for a return, since the amounts are already stored negative:
    // 10000 sold and 3000 returned leave 7000, while the paise columns are summed as they stand.
    // Null and empty codes fall into one '—' group. Charges are not part of this summary.
    forEachRow(
        c,
        QStringLiteral("SELECT CASE WHEN il.hsn_code IS NULL OR il.hsn_code = '' THEN '—' "
                       "ELSE il.hsn_code END AS hsn, il.tax_rate_bps AS rate, "
                       "CASE WHEN il.base_quantity_milli <> 0 AND it.unit IS NOT NULL THEN it.unit "
                       "ELSE il.unit END AS base_unit, "
                       "SUM((CASE WHEN i.invoice_type = 'sales_return' THEN -1 ELSE 1 END) * "
                       "(CASE WHEN il.base_quantity_milli <> 0 THEN il.base_quantity_milli "
                       "ELSE il.quantity_milli END)), SUM(il.taxable_paise), SUM(il.cgst_paise), "
                       "SUM(il.sgst_paise), SUM(il.igst_paise), SUM(il.cess_paise) "
                       "FROM invoice_lines il JOIN invoices i ON i.id = il.invoice_id "
                       "LEFT JOIN items it ON it.id = il.item_id "
                       "WHERE il.deleted_at IS NULL AND i.deleted_at IS NULL "
                       "AND i.invoice_type IN ('sales', 'sales_return') "
                       "AND i.invoice_date >= ? AND i.invoice_date < ? "
                       "GROUP BY hsn, rate, base_unit ORDER BY hsn, rate, base_unit"),
        {from, to}, [&rows](const SqlCursor &r) {
            rows.push_back({r.textAt(0), r.intAt(1), r.textAt(2), r.intAt(3), r.intAt(4),
                            r.intAt(5), r.intAt(6), r.intAt(7), r.intAt(8)});
        });
    return rows;
}

namespace {

// A number without its serial: the series it counts in.
QString numberPrefix(const QString &number)
{
    // INV/A/0042 gives INV/A/. A number that ends in no digit is returned whole, and one made only
    // of digits gives the empty text.
    qsizetype end = number.size();
    while (end > 0 && number.at(end - 1).isDigit())
        --end;
    return number.left(end);
}

} // namespace

std::vector<DocumentSeriesRow> documentSeries(Connection &c, std::int64_t from, std::int64_t to)
{
    // One number read from the period. Its serial is kept beside it so that sorting does not parse
    // the text again at each comparison.
    struct Issued
    {
        QString number;
        std::optional<std::uint64_t> serial;
        bool live = false;
    };
    // The key order is also the order of the result: invoices (0) before credit notes (1), then by
    // letter, then by prefix. Two prefixes with the same letter stay separate groups and give
    // separate rows. A std::map does not move its elements when it grows, so the series pointer
    // below stays valid.
    std::map<std::tuple<int, QString, QString>, std::vector<Issued>> groups;
    // Numbers of one series come one after another: the series of the row before is kept, so
    // most rows find theirs without building its key.
    int lastIsNote = -1;
    QString lastPrefix;
    std::vector<Issued> *series = nullptr;
    // Deleted bills keep their numbers: they were issued, and count as cancelled.
    forEachRow(c,
               QStringLiteral("SELECT invoice_number, invoice_type = 'sales_return', "
                              "deleted_at IS NULL FROM invoices "
                              "WHERE invoice_type IN ('sales', 'sales_return') "
                              "AND invoice_date >= ? AND invoice_date < ?"),
               {from, to}, [&](const SqlCursor &r) {
                   QString number = r.textAt(0);
                   const int isNote = int(r.intAt(1));
                   qsizetype end = number.size();
                   while (end > 0 && number.at(end - 1).isDigit())
                       --end;
                   // The null test covers the first row. The prefix is compared as a view, so no
                   // new string is made while the series stays the same; a change back to an
                   // earlier series finds its existing group again.
                   if (!series || isNote != lastIsNote ||
                       QStringView(number).left(end) != lastPrefix) {
                       lastIsNote = isNote;
                       lastPrefix = number.left(end);
                       series = &groups[{isNote, documentSeriesLetter(number), lastPrefix}];
                   }
                   // Read before the next line moves the text out of number, after which it could
                   // no longer be parsed.
                   const std::optional<std::uint64_t> serial = serialOf(number);
                   series->push_back({std::move(number), serial, r.intAt(2) != 0});
               });
    std::vector<DocumentSeriesRow> rows;
    for (auto &[key, numbers] : groups) {
        // documentNumberLess, with each serial read once.
        std::sort(numbers.begin(), numbers.end(), [](const Issued &a, const Issued &b) {
            if (a.serial && b.serial && *a.serial != *b.serial)
                return *a.serial < *b.serial;
            return a.number < b.number;
        });
        const auto live =
            std::count_if(numbers.begin(), numbers.end(), [](const Issued &i) { return i.live; });
        std::int64_t issued = std::int64_t(numbers.size());
        // A bill purged from the bin leaves a gap between the first and the last number: it
        // was issued and cancelled. A number of the gap dated in another period (a bill
        // backdated or postdated) was issued there, not here.
        const std::optional<std::uint64_t> first = numbers.front().serial;
        const std::optional<std::uint64_t> last = numbers.back().serial;
        // Requiring last to be at least first keeps the unsigned subtraction from wrapping. When
        // either end has no serial, the count stays at the rows read.
        if (first && last && *last >= *first && *last - *first + 1 > std::uint64_t(issued)) {
            std::int64_t elsewhere = 0;
            const QString &prefix = std::get<2>(key);
            // Numbers inside the period are left out because the group already holds them. Deleted
            // bills are not filtered out, since a binned bill of another period still used up its
            // number there.
            forEachRow(c,
                       QStringLiteral("SELECT invoice_number FROM invoices "
                                      "WHERE invoice_type IN ('sales', 'sales_return') "
                                      "AND (invoice_date < ? OR invoice_date >= ?) "
                                      "AND substr(invoice_number, 1, ?) = ?"),
                       {from, to, std::int64_t(prefix.size()), prefix}, [&](const SqlCursor &r) {
                           const QString number = r.textAt(0);
                           const std::optional<std::uint64_t> serial = serialOf(number);
                           // The SQL prefix test alone is too wide: INV/ also matches INV/A/12,
                           // whose own prefix is INV/A/. The serial must lie strictly between the
                           // two ends, as only such numbers can explain a gap.
                           if (numberPrefix(number) == prefix && serial && *serial > *first &&
                               *serial < *last)
                               ++elsewhere;
                       });
            // With serials 1, 2, 5 and 7 read, one of them deleted, the span is 7 and issued
            // starts at 4. If 4 is dated in another period, elsewhere is 1 and issued becomes 6;
            // with 3 live, 3 are cancelled: the deleted one and the missing 3 and 6. The max keeps
            // the count from dropping below the rows read when numbers repeat elsewhere.
            issued = std::max(issued, std::int64_t(*last - *first + 1) - elsewhere);
        }
        const int isNote = std::get<0>(key);
        // Both the deleted rows and the unexplained gaps are in issued but not in live, so the
        // subtraction counts them together as cancelled.
        rows.push_back({isNote ? QStringLiteral("credit_note") : QStringLiteral("invoice"),
                        std::get<1>(key), issued, issued - std::int64_t(live),
                        numbers.front().number, numbers.back().number});
    }
    return rows;
}

// The column is spliced in as SQL text and not bound, so it must be a fixed column name, as in
// both uses below. For a null column the test is null, which a WHERE or ON clause treats as no
// match.
QString validGstinSql(const QString &column)
{
    // The form isValidGstin checks; GLOB compares case-sensitively, as the form needs.
    return QStringLiteral("(length(") + column + QStringLiteral(") = 15 AND ") + column +
           QStringLiteral(" GLOB '[0-9][0-9][A-Z][A-Z][A-Z][A-Z][A-Z][0-9][0-9][0-9][0-9]"
                          "[A-Z][1-9A-Z]Z[0-9A-Z]')");
}

QString companyStateCodeOf(Connection &c)
{
    // The outer SELECT gives one row even when no live profile exists, with IFNULL turning the
    // missing or null code into an empty text. Among several live profiles the lowest id wins.
    const SqlValue code = c.queryValue(QStringLiteral(
        "SELECT IFNULL((SELECT state_code FROM company_profile WHERE deleted_at IS NULL "
        "ORDER BY id LIMIT 1), '')"));
    const auto *text = std::get_if<QString>(&code);
    return text ? *text : QString();
}

GstHeadSplit claimableExpenseTax(std::int64_t amountPaise, bool itcClaimed, std::int64_t rateBps,
                                 const std::optional<QString> &vendorGstin,
                                 const QString &companyStateCode)
{
    // An expense that cannot be claimed keeps its whole amount in the first value, with the other
    // three at 0. The null test stands before the dereference and has to stay there.
    if (!itcClaimed || rateBps <= 0 || !vendorGstin || !isValidGstin(vendorGstin->trimmed()))
        return GstHeadSplit{amountPaise, 0, 0, 0};
    return splitGstInclusive(amountPaise, rateBps,
                             isInterStateGstin(vendorGstin, companyStateCode));
}

namespace {

// Sums lines and charges together by rate, for all bills of the given types or only for those
// whose supplier has a valid GSTIN. Both public by-rate functions for bills are thin calls to it,
// so a change here reaches both.
std::vector<RateTaxRow> taxTotalsByRate(Connection &c, std::int64_t from, const QStringList &types,
                                        std::int64_t to, bool onlyValidGstin)
{
    const QString in = placeholders(types.size());
    // As an inner join this drops bills without a party as well as those with an invalid GSTIN.
    // Without the restriction the join is left out altogether, so bills without a party still
    // count.
    const QString supplier = onlyValidGstin
                                 ? QStringLiteral(" JOIN parties p ON p.id = i.party_id AND ") +
                                       validGstinSql(QStringLiteral("p.gstin"))
                                 : QString();
    const QString where = QStringLiteral(" JOIN invoices i ON i.id = x.invoice_id") + supplier +
                          QStringLiteral(" WHERE x.deleted_at IS NULL AND i.deleted_at IS NULL "
                                         "AND i.invoice_type IN (") +
                          in + QStringLiteral(") AND i.invoice_date >= ? AND i.invoice_date < ?");
    SqlArgs args = typeArgs(types);
    args.push_back(from);
    args.push_back(to);
    // The where text appears in both halves of the union, so its values are needed twice: two
    // types and two dates make 4, doubled to 8. The copy is needed because insert must not read
    // from the same container it is growing.
    const SqlArgs once = args;
    args.insert(args.end(), once.begin(), once.end());
    std::vector<RateTaxRow> rows;
    forEachRow(c,
               QStringLiteral("SELECT rate, SUM(taxable), SUM(cgst), SUM(sgst), SUM(igst) "
                              "FROM (SELECT x.tax_rate_bps AS rate, x.taxable_paise AS "
                              "taxable, x.cgst_paise AS cgst, x.sgst_paise AS sgst, "
                              "x.igst_paise AS igst FROM invoice_lines x") +
                   where +
                   QStringLiteral(" UNION ALL SELECT x.tax_rate_bps, x.taxable_paise, "
                                  "x.cgst_paise, x.sgst_paise, x.igst_paise "
                                  "FROM invoice_charges x") +
                   where + QStringLiteral(") GROUP BY rate ORDER BY rate"),
               args, [&](const SqlCursor &r) {
                   rows.push_back({r.intAt(0), r.intAt(1), r.intAt(2), r.intAt(3), r.intAt(4)});
               });
    return rows;
}

} // namespace

std::vector<RateTaxRow> rateWiseTaxTotals(Connection &c, std::int64_t from,
                                          const QStringList &types, std::int64_t to)
{
    return taxTotalsByRate(c, from, types, to, false);
}

std::vector<RateTaxRow> claimableInputTaxByRate(Connection &c, std::int64_t from, std::int64_t to)
{
    // Purchase returns belong here too: their negative amounts take back the input tax of goods
    // sent back.
    static const QStringList types{QStringLiteral("purchase"), QStringLiteral("purchase_return")};
    return taxTotalsByRate(c, from, types, to, true);
}

std::vector<ItcExpenseRow> itcExpensesByRate(Connection &c, std::int64_t from, std::int64_t to)
{
    const QString state = companyStateCodeOf(c);
    std::vector<ItcExpenseRow> rows;
    // Splitting is done per expense and not on an SQL sum, because the vendor's GSTIN decides
    // between IGST and the other two heads, and rounding a sum could differ from adding rounded
    // parts. The query already requires itc_claimed = 1, so the call below can pass true. It needs
    // no ORDER BY, as atRateOf keeps the rows in ascending rate.
    forEachRow(c,
               QStringLiteral("SELECT gst_rate_bps, amount_paise, vendor_gstin FROM expenses "
                              "WHERE deleted_at IS NULL AND kind = 'expense' AND itc_claimed = 1 "
                              "AND gst_rate_bps > 0 AND expense_date >= ? AND expense_date < ? "
                              "AND ") +
                   validGstinSql(QStringLiteral("vendor_gstin")),
               {from, to}, [&](const SqlCursor &r) {
                   const GstHeadSplit heads =
                       claimableExpenseTax(r.intAt(1), true, r.intAt(0), r.optTextAt(2), state);
                   // The reference is used only within this row's callback, before another
                   // atRateOf call can insert and move the rows.
                   ItcExpenseRow &row = atRateOf(rows, r.intAt(0));
                   row.taxablePaise += heads.taxablePaise;
                   row.cgstPaise += heads.cgstPaise;
                   row.sgstPaise += heads.sgstPaise;
                   row.igstPaise += heads.igstPaise;
                   row.gstPaise += heads.tax();
               });
    return rows;
}

} // namespace tarsin
