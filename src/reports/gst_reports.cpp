/*
 * Builds the GST and tax reports as ReportTable values from the bills, charges and expenses in the
 * database. Most reports come in two halves: a loader runs SQL over a date range that includes its
 * start and excludes its end, and a table function, which needs no connection, lays out and totals
 * the typed rows it is given. The two functions at the end join these halves inside worker
 * builders and return them as report definitions. Amounts stay integer paise throughout, so totals
 * are exact sums. GSTR-1 and the sales summary also put typed data in the table's exportData,
 * which accessors here read back by its exact type.
 */
#include "reports/gst_reports.h"

#include "database/connection.h"
#include "database/sql_cursor.h"
#include "reports/gstr1_json.h"
#include "reports/report_builder.h"
#include "reports/tally_xml.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>

namespace tarsin {

namespace {

using Cells = std::vector<ReportCell>;

// A cell that does not hold an integer reads as 0, so a caller cannot tell a stored zero from a
// value of another type.
std::int64_t intAt(const SqlRow &row, int i)
{
    const auto *number = std::get_if<std::int64_t>(&row.at(i));
    return number ? *number : 0;
}

// Follows the same rule as intAt: a cell that holds no text gives an empty string, not an error.
QString textAt(const SqlRow &row, int i)
{
    const auto *text = std::get_if<QString>(&row.at(i));
    return text ? *text : QString();
}

ReportColumn money(const char *label)
{
    return {QString::fromUtf8(label), ReportColumnType::moneyPaise};
}

ReportColumn textColumn(const char *label)
{
    return {QString::fromUtf8(label), ReportColumnType::text};
}

// Takes the cells by value and moves them in. Rows that need navigation keys, as in discountTable,
// get them assigned afterwards.
ReportRow row(Cells cells)
{
    return ReportRow{std::move(cells), {}};
}

// A heading row: the text, then empty cells to the table's width.
ReportRow heading(const QString &text, std::size_t width)
{
    // The width must be at least 1, because the first cell is written without a check. Callers
    // pass the column count of their own table: 2, 6 or 8.
    Cells cells(width);
    cells[0] = text;
    return row(std::move(cells));
}

// Formats a rate as text for tables whose first column also holds headings and totals. Such a
// column is of type text, so the percent formatting of the column type would not be applied to a
// bare number.
QString rateText(std::int64_t bps)
{
    return formatReportCell(ReportColumnType::percentBps, cellNumber(bps));
}

// With absolute set the sign is dropped. This lets credit notes print as positive figures under a
// heading that already says they reduce liability.
std::int64_t magnitude(std::int64_t value, bool absolute)
{
    return absolute ? std::abs(value) : value;
}

// Fills in what all the definitions here share, the group included. Extra exports are left for the
// caller to append to the returned value.
ReportDefinition gstDefinition(const char *id, const char *title, ReportBuilder builder)
{
    ReportDefinition definition;
    definition.id = QString::fromUtf8(id);
    definition.title = QString::fromUtf8(title);
    definition.group = ReportGroup::gst;
    definition.builder = std::move(builder);
    return definition;
}

// The list is built on the first call and then shared, so the returned reference stays valid for
// the rest of the run.
const QStringList &salesKinds()
{
    static const QStringList kinds{QStringLiteral("sales"), QStringLiteral("sales_return")};
    return kinds;
}

// One rate section of the tax report: a row per rate and nothing else.
void addRateRows(std::vector<ReportRow> &rows, const std::vector<RateTaxRow> &rates)
{
    for (const RateTaxRow &r : rates) {
        rows.push_back(row({rateText(r.rateBps), r.taxablePaise, r.cgstPaise, r.sgstPaise,
                            r.igstPaise, r.cgstPaise + r.sgstPaise + r.igstPaise}));
    }
}

// Taxable value and tax of the lines and charges of the bills of the given types, by rate.
template <class Row>
std::vector<Row> loadRateRows(Connection &c, const QString &types, std::int64_t from,
                              std::int64_t to, const QString &supplier = {})
{
    // This text is used in both halves of the union below and holds two placeholders, which is why
    // four values are bound. The types are pasted in as SQL, quotes included, so they must be
    // literals from the code. A supplier join given here is an inner join and so also works as a
    // filter on the bills.
    const QString where = QStringLiteral(" JOIN invoices i ON i.id = x.invoice_id") + supplier +
                          QStringLiteral(" WHERE x.deleted_at IS NULL AND "
                                         "i.deleted_at IS NULL AND i.invoice_type IN (") +
                          types +
                          QStringLiteral(") AND i.invoice_date >= ? AND i.invoice_date < ?");
    std::vector<Row> rows;
    // UNION ALL matters: a plain UNION would merge equal rows, so two lines of 10000 paise at the
    // same rate and tax would count once. Charges enter with a cess of 0. Amounts are summed as
    // stored, so returns lower a total only where they are stored as negative values.
    forEachRow(c,
               QStringLiteral("SELECT rate, IFNULL(SUM(taxable), 0), IFNULL(SUM(cgst), 0), "
                              "IFNULL(SUM(sgst), 0), IFNULL(SUM(igst), 0), IFNULL(SUM(cess), 0) "
                              "FROM (SELECT x.tax_rate_bps AS rate, x.taxable_paise AS taxable, "
                              "x.cgst_paise AS cgst, x.sgst_paise AS sgst, x.igst_paise AS igst, "
                              "x.cess_paise AS cess FROM invoice_lines x") +
                   where +
                   QStringLiteral(" UNION ALL SELECT x.tax_rate_bps, x.taxable_paise, "
                                  "x.cgst_paise, x.sgst_paise, x.igst_paise, 0 "
                                  "FROM invoice_charges x") +
                   where + QStringLiteral(") GROUP BY rate ORDER BY rate"),
               {from, to, from, to}, [&](const SqlCursor &r) {
                   // The braces fill Row by position, so each Row type must keep its members in
                   // the order of the select list: rate, taxable, CGST, SGST, IGST, cess.
                   rows.push_back(
                       {r.intAt(0), r.intAt(1), r.intAt(2), r.intAt(3), r.intAt(4), r.intAt(5)});
               });
    return rows;
}

} // namespace

namespace {

// The GST tables' rows carry their heads as taxablePaise, cgstPaise ... or as taxable, cgst
// ...; one sum serves both, adding cess where the row has it.
template <class Row> void addHeads(Row &sum, const Row &r)
{
    // The branch is chosen at compile time by whether Row has a member named taxablePaise, so the
    // names of the other family need not exist in it. Only amounts are added; rates, units and
    // quantities of the sum stay as they were.
    if constexpr (requires { r.taxablePaise; }) {
        sum.taxablePaise += r.taxablePaise;
        sum.cgstPaise += r.cgstPaise;
        sum.sgstPaise += r.sgstPaise;
        sum.igstPaise += r.igstPaise;
        if constexpr (requires { r.cessPaise; })
            sum.cessPaise += r.cessPaise;
    } else {
        sum.taxable += r.taxable;
        sum.cgst += r.cgst;
        sum.sgst += r.sgst;
        sum.igst += r.igst;
        sum.cess += r.cess;
    }
}

template <class Row> Row headsOf(const std::vector<Row> &rows)
{
    // The sum is default-initialised, so Row itself must start its amounts at zero. An empty list
    // then gives zero for every head.
    Row sum;
    for (const Row &r : rows)
        addHeads(sum, r);
    return sum;
}

} // namespace

// This and the three accessors below walk all the rows again on each call and keep one head.
// Nothing is cached, so the result follows later changes to the rows.
std::int64_t CategoryRateRows::taxable() const
{
    return headsOf(rows).taxablePaise;
}

std::int64_t CategoryRateRows::cgst() const
{
    return headsOf(rows).cgstPaise;
}

std::int64_t CategoryRateRows::sgst() const
{
    return headsOf(rows).sgstPaise;
}

std::int64_t CategoryRateRows::igst() const
{
    return headsOf(rows).igstPaise;
}

// Uses the profile with the lowest id among those not deleted, and gives nullopt when there is
// none. A gst_enabled cell that holds no integer counts as disabled, because intAt turns it into
// 0.
std::optional<GstCompany> readGstCompany(Connection &c)
{
    const std::optional<SqlRow> r =
        c.queryOne(QStringLiteral("SELECT gstin, state_code, gst_enabled FROM company_profile "
                                  "WHERE deleted_at IS NULL ORDER BY id LIMIT 1"));
    if (!r)
        return std::nullopt;
    return GstCompany{textAt(*r, 0), textAt(*r, 1), intAt(*r, 2) != 0};
}

// Sorts the rows into three sections by their category code. A row with any other code goes into
// no section and so is missing from the totals as well.
Gstr1Summary summariseGstr1Categories(const std::vector<CategoryRateRow> &rows)
{
    Gstr1Summary summary;
    for (const CategoryRateRow &r : rows) {
        if (r.category == QLatin1StringView("b2b"))
            summary.b2b.rows.push_back(r);
        else if (r.category == QLatin1StringView("b2c"))
            summary.b2c.rows.push_back(r);
        else if (r.category == QLatin1StringView("cn"))
            summary.creditNotes.rows.push_back(r);
    }
    // The loop goes over pointers so that the sections of summary itself are sorted, not copies.
    // The sort is stable: rows with equal rates keep the order in which they came.
    for (CategoryRateRows *section : {&summary.b2b, &summary.b2c, &summary.creditNotes}) {
        std::stable_sort(section->rows.begin(), section->rows.end(),
                         [](const auto &a, const auto &b) { return a.rateBps < b.rateBps; });
    }
    return summary;
}

// Lays out up to three sections, each closed by its own total row. The table-wide totals are left
// unset, as the credit notes are shown without their sign and could not simply be added to the
// sales.
ReportTable gstr1Table(const Gstr1Summary &summary, const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("GSTR-1 · Outward supplies");
    table.note = note;
    table.columns = {textColumn("Rate"), money("Taxable"), money("CGST"),
                     money("SGST"),      money("IGST"),    money("Tax")};
    const auto section = [&](const CategoryRateRows &rows, const char *title, bool absolute) {
        // A section without rows leaves out its heading and its total too, so an empty period
        // gives a table with no rows.
        if (rows.isEmpty())
            return;
        table.rows.push_back(heading(QString::fromUtf8(title), 6));
        for (const CategoryRateRow &r : rows.rows) {
            // The tax is added up first and stripped of its sign afterwards. A credit note row
            // with CGST -900, SGST -900 and IGST 0 shows 900, 900, 0 and a tax of 1800.
            table.rows.push_back(
                row({rateText(r.rateBps), magnitude(r.taxablePaise, absolute),
                     magnitude(r.cgstPaise, absolute), magnitude(r.sgstPaise, absolute),
                     magnitude(r.igstPaise, absolute),
                     magnitude(r.cgstPaise + r.sgstPaise + r.igstPaise, absolute)}));
        }
        // The sign is dropped from the finished sum, not from each row. Two rows of -900 and 100
        // would show as 900 and 100 but total 800.
        table.rows.push_back(
            row({QStringLiteral("Total"), magnitude(rows.taxable(), absolute),
                 magnitude(rows.cgst(), absolute), magnitude(rows.sgst(), absolute),
                 magnitude(rows.igst(), absolute), magnitude(rows.tax(), absolute)}));
    };
    section(summary.b2b, "B2B — registered buyers", false);
    section(summary.b2c, "B2C — unregistered", false);
    section(summary.creditNotes, "Credit notes (reduce liability)", true);
    return table;
}

// Runs all the GSTR-1 queries in one go and keeps their results in a snapshot. The table shows
// only the category summary; the invoices, HSN rows and document series travel with it for use by
// an export.
ReportTable buildGstr1Table(Connection &c, const ReportFilters &filters)
{
    const std::int64_t from = filters.range.fromMillis;
    const std::int64_t to = filters.range.toMillis;
    auto snapshot = std::make_shared<Gstr1Snapshot>();
    // Without a company profile the snapshot keeps its default company fields, and hasProfile is
    // not set, so a reader can tell this case from a profile with empty fields.
    if (const std::optional<GstCompany> company = readGstCompany(c)) {
        snapshot->hasProfile = true;
        snapshot->companyGstin = company->gstin;
        snapshot->companyStateCode = company->stateCode;
        snapshot->gstEnabled = company->gstEnabled;
    }
    snapshot->invoices = gstr1Invoices(c, from, to);
    snapshot->hsnRows = hsnSummary(c, from, to);
    snapshot->documentRows = documentSeries(c, from, to);
    snapshot->summary = summariseGstr1Categories(outwardSuppliesByCategory(c, from, to));
    ReportTable table = gstr1Table(snapshot->summary, reportPeriodText(filters));
    // The pointer is converted to one to const before it is stored, because gstr1SnapshotOf asks
    // for exactly that type and would otherwise get null. It is moved last, after the table has
    // been built from its summary.
    table.exportData = std::shared_ptr<const Gstr1Snapshot>(std::move(snapshot));
    return table;
}

// Gives null when the table carries no export data or data of another type. The snapshot is owned
// by the shared pointer inside the table, so the returned pointer must not outlive the last table
// that holds it.
const Gstr1Snapshot *gstr1SnapshotOf(const ReportTable &table)
{
    const auto *snapshot = std::any_cast<std::shared_ptr<const Gstr1Snapshot>>(&table.exportData);
    return snapshot ? snapshot->get() : nullptr;
}

ReportTable hsnSummaryTable(const std::vector<HsnRow> &rows, const QString &note)
{
    // The cess column is shown only if some row has cess. The header, each row and the totals must
    // all test this same flag, or the cells after it would shift by one column.
    const bool showCess =
        std::any_of(rows.begin(), rows.end(), [](const HsnRow &r) { return r.cessPaise != 0; });
    ReportTable table;
    table.title = QStringLiteral("HSN-wise summary");
    table.note = note;
    table.columns = {textColumn("HSN"),  {QStringLiteral("Rate"), ReportColumnType::percentBps},
                     textColumn("Unit"), {QStringLiteral("Qty"), ReportColumnType::quantityMilli},
                     money("Taxable"),   money("CGST"),
                     money("SGST"),      money("IGST")};
    if (showCess)
        table.columns.push_back(money("Cess"));
    table.columns.push_back(money("Tax"));
    HsnRow sum;
    for (const HsnRow &r : rows) {
        Cells cells{r.hsn,          r.rateBps,   r.baseUnit,  r.quantityMilli,
                    r.taxablePaise, r.cgstPaise, r.sgstPaise, r.igstPaise};
        if (showCess)
            cells.emplace_back(r.cessPaise);
        // Tax is the sum of CGST, SGST and IGST, without cess. A row with 900, 900, 0 and a cess
        // of 500 shows 500 under Cess and 1800 under Tax.
        cells.emplace_back(r.cgstPaise + r.sgstPaise + r.igstPaise);
        table.rows.push_back(row(std::move(cells)));
        addHeads(sum, r);
    }
    // Rate, unit and quantity stay blank in the totals, since rows may be counted in different
    // units and addHeads does not sum quantities.
    Cells totals{QStringLiteral("Total"), {},           {}, {}, sum.taxablePaise, sum.cgstPaise,
                 sum.sgstPaise,           sum.igstPaise};
    if (showCess)
        totals.emplace_back(sum.cessPaise);
    totals.emplace_back(sum.cgstPaise + sum.sgstPaise + sum.igstPaise);
    table.totals = row(std::move(totals));
    return table;
}

// Adds no totals row: each series stands alone, with its first and last number beside its counts.
ReportTable docSeriesTable(const std::vector<DocumentSeriesRow> &rows, const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("Documents issued by series");
    table.note = note;
    table.columns = {textColumn("Document"),
                     textColumn("Series"),
                     textColumn("From"),
                     textColumn("To"),
                     {QStringLiteral("Count"), ReportColumnType::integer},
                     {QStringLiteral("Cancelled"), ReportColumnType::integer},
                     {QStringLiteral("Net issued"), ReportColumnType::integer}};
    for (const DocumentSeriesRow &r : rows) {
        // Any document type other than credit_note is labelled as an invoice, and a series without
        // a name gets a visible placeholder. The count includes cancelled numbers: 50 documents
        // with 3 cancelled give 47 net issued.
        table.rows.push_back(
            row({r.docType == QLatin1StringView("credit_note") ? QStringLiteral("Credit note")
                                                               : QStringLiteral("Invoice"),
                 r.series.isEmpty() ? QStringLiteral("(default)") : r.series, r.firstNumber,
                 r.lastNumber, r.count, r.cancelled, r.count - r.cancelled}));
    }
    return table;
}

// Collects outward tax, credit on purchases and credit on expenses as separate heads. Nothing is
// set off here; gstr3bTable passes the results on to gstr3bSetOff.
Gstr3bTotals readGstr3bTotals(Connection &c, std::int64_t from, std::int64_t to)
{
    Gstr3bTotals totals;
    // Runs one query for the given bill types and calls take once for each group it returns: one
    // for rates above zero, one for the rest. A group without rows causes no call, so the totals
    // then keep their initial values.
    const auto heads = [&c, from, to](const char *types, const QString &supplier,
                                      const auto &take) {
        // The supplier text is empty for sales. For purchases it is an inner join to parties, so a
        // bill without a party is dropped along with those whose GSTIN does not pass.
        const QString where = QStringLiteral(" JOIN invoices i ON i.id = x.invoice_id") + supplier +
                              QStringLiteral(" WHERE x.deleted_at IS NULL AND i.deleted_at IS NULL "
                                             "AND i.invoice_type IN (") +
                              QLatin1StringView(types) +
                              QStringLiteral(") AND i.invoice_date >= ? AND i.invoice_date < ?");
        forEachRow(c,
                   QStringLiteral("SELECT rate > 0, SUM(taxable), SUM(igst), SUM(cgst), "
                                  "SUM(sgst), SUM(cess) FROM (SELECT x.tax_rate_bps AS rate, "
                                  "x.taxable_paise AS taxable, x.igst_paise AS igst, "
                                  "x.cgst_paise AS cgst, x.sgst_paise AS sgst, "
                                  "x.cess_paise AS cess FROM invoice_lines x") +
                       where +
                       QStringLiteral(" UNION ALL SELECT x.tax_rate_bps, x.taxable_paise, "
                                      "x.igst_paise, x.cgst_paise, x.sgst_paise, 0 "
                                      "FROM invoice_charges x") +
                       where + QStringLiteral(") GROUP BY rate > 0"),
                   {from, to, from, to}, [&take](const SqlCursor &r) {
                       // Gstr3bHeads is filled by position with IGST ahead of CGST and SGST,
                       // unlike the rate rows elsewhere. The select list above follows this order,
                       // and the two must be changed together.
                       take(r.intAt(0) != 0, Gstr3bHeads{r.intAt(1), r.intAt(2), r.intAt(3),
                                                         r.intAt(4), r.intAt(5)});
                   });
    };
    heads("'sales', 'sales_return'", {}, [&totals](bool taxed, const Gstr3bHeads &h) {
        if (taxed) {
            // The query has no ORDER BY, so the nil-rated group may come first and have added its
            // cess already. Since the next line overwrites the whole struct, that cess is saved
            // and put back: 200 from nil-rated and 500 from taxed supplies give 700 in either
            // order.
            const std::int64_t cessOfNil = totals.outward.cessPaise;
            totals.outward = h;
            totals.outward.cessPaise += cessOfNil;
        } else {
            // The supply stays nil-rated; its cess is still outward tax.
            totals.nilExemptPaise = h.taxablePaise;
            totals.outward.cessPaise += h.cessPaise;
        }
    });
    // Input tax of a supplier without a GSTIN cannot be claimed.
    heads("'purchase', 'purchase_return'",
          QStringLiteral(" JOIN parties p ON p.id = i.party_id AND ") +
              validGstinSql(QStringLiteral("p.gstin")),
          [&totals](bool, const Gstr3bHeads &h) {
              // The taxed flag is ignored and each head is added with +=, since this may be called
              // twice. A plain assignment would lose the group that came first. The taxable value
              // therefore includes purchases at a zero rate.
              totals.purchaseCredit.taxablePaise += h.taxablePaise;
              totals.purchaseCredit.igstPaise += h.igstPaise;
              totals.purchaseCredit.cgstPaise += h.cgstPaise;
              totals.purchaseCredit.sgstPaise += h.sgstPaise;
              totals.purchaseCredit.cessPaise += h.cessPaise;
          });
    // Expenses arrive as one row per rate and are folded into a single set of heads. No cess is
    // taken from them, so the cess of expenseCredit keeps its initial value.
    for (const ItcExpenseRow &e : itcExpensesByRate(c, from, to)) {
        totals.expenseCredit.taxablePaise += e.taxablePaise;
        totals.expenseCredit.igstPaise += e.igstPaise;
        totals.expenseCredit.cgstPaise += e.cgstPaise;
        totals.expenseCredit.sgstPaise += e.sgstPaise;
    }
    return totals;
}

// Pays the tax owed with the credit at hand, head by head, in a fixed order. What is still owed at
// the end falls due in cash, and what credit is left is carried forward. The order of the calls
// below decides the result.
Gstr3bSetOff gstr3bSetOff(const Gstr3bHeads &liability, const Gstr3bHeads &credit)
{
    // Splits signed figures into amounts that are zero or more. A credit of -300 becomes 300 owed
    // and 0 at hand, so each credit head appears on one side only.
    const auto positive = [](std::int64_t v) { return std::max<std::int64_t>(v, 0); };
    // A negative credit is credit given back: tax of its head.
    std::int64_t owedI = positive(liability.igstPaise) + positive(-credit.igstPaise);
    std::int64_t owedC = positive(liability.cgstPaise) + positive(-credit.cgstPaise);
    std::int64_t owedS = positive(liability.sgstPaise) + positive(-credit.sgstPaise);
    std::int64_t owedCess = positive(liability.cessPaise) + positive(-credit.cessPaise);
    std::int64_t haveI = positive(credit.igstPaise);
    std::int64_t haveC = positive(credit.cgstPaise);
    std::int64_t haveS = positive(credit.sgstPaise);
    std::int64_t haveCess = positive(credit.cessPaise);
    // Moves the smallest of the credit, the debt and the cap from both sides. As all three are
    // zero or more, neither balance can fall below zero, and a step with nothing to pay or nothing
    // to use does nothing.
    const auto use = [](std::int64_t &have, std::int64_t &owed, std::int64_t most) {
        const std::int64_t used = std::min({have, owed, most});
        have -= used;
        owed -= used;
    };
    constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
    // IGST credit must clear IGST itself before any of it is spent on the other two heads.
    use(haveI, owedI, kAll);
    // IGST credit goes first to the part of CGST and SGST their own credit cannot pay, then,
    // as it must be used up before them, to the rest of each.
    use(haveI, owedC, positive(owedC - haveC));
    // Suppose 500 is owed on both CGST and SGST, with 500 of IGST credit, 500 of CGST credit and
    // no SGST credit. The CGST shortfall is 0 and the SGST shortfall 500, so IGST pays SGST and
    // CGST pays itself, leaving no cash due. Paying CGST first from IGST would leave 500 of SGST
    // to pay.
    use(haveI, owedS, positive(owedS - haveS));
    // Only IGST credit beyond both shortfalls reaches this step. It replaces CGST and SGST credit
    // that could have paid the same tax, which leaves more of those two unused.
    use(haveI, owedC, kAll);
    use(haveI, owedS, kAll);
    // Each of the two credits pays its own head first and then any IGST still owed, CGST ahead of
    // SGST. There is deliberately no step between CGST and SGST, as neither may pay the other.
    use(haveC, owedC, kAll);
    use(haveC, owedI, kAll);
    use(haveS, owedS, kAll);
    use(haveS, owedI, kAll);
    // Cess credit pays cess alone, and no other credit pays cess, so the place of this step among
    // the others does not matter.
    use(haveCess, owedCess, kAll);
    // The unpaid amounts come first and the unused credit second. The taxable value has no meaning
    // after a set-off and is given as 0; gstr3bTable leaves that cell blank.
    return {Gstr3bHeads{0, owedI, owedC, owedS, owedCess},
            Gstr3bHeads{0, haveI, haveC, haveS, haveCess}};
}

// Shows the totals as return lines and runs the set-off for the last two figures, so the
// carried-forward credit and the payable tax come from the same calculation.
ReportTable gstr3bTable(const Gstr3bTotals &totals, const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("GSTR-3B · Summary return");
    table.note = note;
    table.columns = {textColumn("Line"), money("Taxable"), money("IGST"), money("CGST"),
                     money("SGST"),      money("Cess"),    money("Tax")};
    const auto line = [](const char *label, const Gstr3bHeads &h) {
        return row({QString::fromUtf8(label), h.taxablePaise, h.igstPaise, h.cgstPaise, h.sgstPaise,
                    h.cessPaise, h.tax()});
    };
    // Used for the set-off results, which are amounts of tax only. An empty cell stands under
    // Taxable instead of a misleading zero.
    const auto headsOnly = [](const char *label, const Gstr3bHeads &h) {
        return row({QString::fromUtf8(label), ReportCell(), h.igstPaise, h.cgstPaise, h.sgstPaise,
                    h.cessPaise, h.tax()});
    };
    const Gstr3bHeads &p = totals.purchaseCredit;
    const Gstr3bHeads &e = totals.expenseCredit;
    // Purchases and expenses are joined before the set-off, so that a negative head of one reduces
    // the other: IGST of -300 and 500 gives a credit of 200, not a debt of 300 beside a credit of
    // 500.
    const Gstr3bHeads credit{p.taxablePaise + e.taxablePaise, p.igstPaise + e.igstPaise,
                             p.cgstPaise + e.cgstPaise, p.sgstPaise + e.sgstPaise,
                             p.cessPaise + e.cessPaise};
    const Gstr3bHeads &o = totals.outward;
    const Gstr3bSetOff setOff = gstr3bSetOff(o, credit);
    // The nil-rated line shows zero for every tax because readGstr3bTotals has already moved any
    // cess of those supplies into the outward line above it.
    table.rows = {
        line("3.1(a) Outward taxable supplies", o),
        row({QStringLiteral("3.1(c) Nil-rated and exempt supplies"), totals.nilExemptPaise,
             std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}}),
        line("4(A)(5) Input tax credit: purchases", p),
        line("4(A)(5) Input tax credit: expenses", e),
        line("4(C) Net input tax credit available", credit),
        headsOnly("Input tax credit carried forward", setOff.carriedForward),
    };
    // This is not simply outward tax less credit. With 100 of CGST owed and only 100 of SGST
    // credit, 100 is payable and 100 is carried forward.
    table.totals = headsOnly("Net tax payable", setOff.cash);
    return table;
}

// Takes sales alone, without sales returns, so the figures are gross of credit notes and cover the
// same type of bill as countSalesInvoices.
std::vector<SalesRateRow> loadSalesRateRows(Connection &c, std::int64_t from, std::int64_t to)
{
    return loadRateRows<SalesRateRow>(c, QStringLiteral("'sales'"), from, to);
}

std::int64_t countSalesInvoices(Connection &c, std::int64_t from, std::int64_t to)
{
    const SqlValue count = c.queryValue(
        QStringLiteral("SELECT COUNT(*) FROM invoices WHERE deleted_at IS NULL AND "
                       "invoice_type = 'sales' AND invoice_date >= ? AND invoice_date < ?"),
        {from, to});
    // std::get throws if the value is not an integer. COUNT(*) yields an integer even when no
    // invoice matches, so an empty period gives 0.
    return std::get<std::int64_t>(count);
}

// The count comes from the caller, because rows are grouped by rate and cannot tell how many
// invoices they cover: one invoice may have lines at several rates.
ReportTable buildSalesSummaryTable(const std::vector<SalesRateRow> &rows, std::int64_t count,
                                   const QString &periodText)
{
    // As in hsnSummaryTable, this one flag governs the header, the rows and the totals, which must
    // keep the same number of cells.
    const bool showCess =
        std::any_of(rows.begin(), rows.end(), [](const SalesRateRow &r) { return r.cess != 0; });
    ReportTable table;
    table.title = QStringLiteral("Sales summary");
    table.note = periodText + QStringLiteral(" · ") + QString::number(count) +
                 (count == 1 ? QStringLiteral(" invoice") : QStringLiteral(" invoices"));
    table.columns = {{QStringLiteral("Rate"), ReportColumnType::percentBps},
                     money("Taxable"),
                     money("CGST"),
                     money("SGST"),
                     money("IGST")};
    if (showCess)
        table.columns.push_back(money("Cess"));
    table.columns.push_back(money("Tax"));
    SalesRateRow sum;
    for (const SalesRateRow &r : rows) {
        Cells cells{r.rate, r.taxable, r.cgst, r.sgst, r.igst};
        if (showCess)
            cells.emplace_back(r.cess);
        // Cess is left out of the tax figure, whether or not its column is shown.
        cells.emplace_back(r.cgst + r.sgst + r.igst);
        table.rows.push_back(row(std::move(cells)));
        addHeads(sum, r);
    }
    Cells totals{{}, sum.taxable, sum.cgst, sum.sgst, sum.igst};
    if (showCess)
        totals.emplace_back(sum.cess);
    totals.emplace_back(sum.cgst + sum.sgst + sum.igst);
    table.totals = row(std::move(totals));
    return table;
}

// Returns a copy, so the result does not depend on the table's lifetime. Only the summary
// definition in gstReportDefinitions stores this type; buildSalesSummaryTable on its own leaves it
// unset, and the result is then nullopt.
std::optional<GstSummaryPeriod> gstSummaryPeriodOf(const ReportTable &table)
{
    const auto *period = std::any_cast<GstSummaryPeriod>(&table.exportData);
    return period ? std::optional<GstSummaryPeriod>(*period) : std::nullopt;
}

// Gives one row per bill, with the amounts of its lines and charges summed. Suppliers with and
// without a GSTIN are both included; buildGstr2Table separates them.
std::vector<PurchaseInvoiceRow> loadPurchaseInvoiceRows(Connection &c, std::int64_t from,
                                                        std::int64_t to)
{
    static const QString where =
        QStringLiteral(" JOIN invoices i ON i.id = x.invoice_id WHERE x.deleted_at IS NULL AND "
                       "i.deleted_at IS NULL AND i.invoice_type IN ('purchase', 'purchase_return') "
                       "AND i.invoice_date >= ? AND i.invoice_date < ?");
    std::vector<PurchaseInvoiceRow> rows;
    // Grouping starts from the union, so a bill with neither live lines nor live charges does not
    // appear. The total is read from the bill without SUM, as the join repeats it for each line: a
    // bill of 11800 with three lines would otherwise show 35400. The left join keeps bills that
    // have no party.
    forEachRow(c,
               QStringLiteral(
                   "SELECT i.id, i.invoice_number, i.invoice_date, i.invoice_type, i.total_paise, "
                   "i.party_id, IFNULL(p.name, '—'), p.gstin, IFNULL(SUM(u.taxable), 0), "
                   "IFNULL(SUM(u.cgst), 0), IFNULL(SUM(u.sgst), 0), IFNULL(SUM(u.igst), 0), "
                   "IFNULL(SUM(u.cess), 0) FROM (SELECT x.invoice_id AS invoice_id, "
                   "x.taxable_paise AS taxable, x.cgst_paise AS cgst, x.sgst_paise AS sgst, "
                   "x.igst_paise AS igst, x.cess_paise AS cess FROM invoice_lines x") +
                   where +
                   QStringLiteral(" UNION ALL SELECT x.invoice_id, x.taxable_paise, x.cgst_paise, "
                                  "x.sgst_paise, x.igst_paise, 0 FROM invoice_charges x") +
                   where +
                   QStringLiteral(") u JOIN invoices i ON i.id = u.invoice_id "
                                  "LEFT JOIN parties p ON p.id = i.party_id GROUP BY i.id "
                                  "ORDER BY IFNULL(p.name, ''), i.invoice_date, i.id"),
               {from, to, from, to}, [&](const SqlCursor &r) {
                   PurchaseInvoiceRow p;
                   p.invoiceId = r.intAt(0);
                   p.invoiceNumber = r.textAt(1);
                   p.invoiceDate = r.intAt(2);
                   p.invoiceType = r.textAt(3);
                   p.totalPaise = r.intAt(4);
                   // The id and the GSTIN are set only when present, so that a missing value stays
                   // distinct from 0 or an empty string. The grouping in buildGstr2Table relies on
                   // this for the id.
                   if (!r.isNull(5))
                       p.partyId = r.intAt(5);
                   p.partyName = r.textAt(6);
                   if (!r.isNull(7))
                       p.partyGstin = r.textAt(7);
                   p.taxable = r.intAt(8);
                   p.cgst = r.intAt(9);
                   p.sgst = r.intAt(10);
                   p.igst = r.intAt(11);
                   p.cess = r.intAt(12);
                   rows.push_back(std::move(p));
               });
    return rows;
}

// Covers the same bill types as loadPurchaseInvoiceRows, but the supplier join leaves out bills
// that give no credit. Its sums can therefore be smaller than those of all purchase bills.
std::vector<PurchaseRateRow> loadPurchaseRateRows(Connection &c, std::int64_t from, std::int64_t to)
{
    // Only a supplier with a GSTIN gives credit that can be claimed.
    return loadRateRows<PurchaseRateRow>(
        c, QStringLiteral("'purchase', 'purchase_return'"), from, to,
        QStringLiteral(" JOIN parties p ON p.id = i.party_id AND ") +
            validGstinSql(QStringLiteral("p.gstin")));
}

// Lists the bills by supplier in two sections, then the claimable tax by rate. The rate part is
// computed from its own rows and not from the bills above it.
ReportTable buildGstr2Table(const std::vector<PurchaseInvoiceRow> &purchases,
                            const std::vector<PurchaseRateRow> &rates,
                            const std::vector<ItcExpenseRow> &expenses, const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("GSTR-2/2B · Purchase ITC reconciliation");
    table.note = note;
    table.columns = {textColumn("Invoice / Rate"),
                     {QStringLiteral("Date"), ReportColumnType::date},
                     money("Taxable"),
                     money("CGST"),
                     money("SGST"),
                     money("IGST"),
                     money("Cess"),
                     money("Total")};
    // The last cell is the stored total of the bill, which need not equal the taxable value plus
    // the taxes shown beside it.
    const auto amounts = [](const QString &label, ReportCell date, const PurchaseInvoiceRow &s) {
        return row(
            {label, std::move(date), s.taxable, s.cgst, s.sgst, s.igst, s.cess, s.totalPaise});
    };
    // A PurchaseInvoiceRow also serves as the running sum. Only its amounts are added, and its
    // number, date and party stay unset and are not printed.
    const auto add = [](PurchaseInvoiceRow &sum, const PurchaseInvoiceRow &p) {
        sum.taxable += p.taxable;
        sum.cgst += p.cgst;
        sum.sgst += p.sgst;
        sum.igst += p.igst;
        sum.cess += p.cess;
        sum.totalPaise += p.totalPaise;
    };
    // Groups the matching bills by supplier. The groups hold pointers into purchases, which stays
    // unchanged while the table is built.
    const auto section = [&](const char *title, const char *totalLabel, bool withGstin) {
        std::vector<std::vector<const PurchaseInvoiceRow *>> groups;
        std::map<QString, std::size_t> groupOf;
        for (const PurchaseInvoiceRow &p : purchases) {
            // A missing GSTIN is tested as an empty string. The two calls below pass true and
            // false, so each bill lands in exactly one of the two sections.
            if (isValidGstin(p.partyGstin.value_or(QString())) != withGstin)
                continue;
            // Grouping by id keeps two suppliers of the same name apart. The prefixes stop a clash
            // between the two kinds of key: party 7 gives v:7, while a bill without a party whose
            // name is 7 gives u:7.
            const QString key = p.partyId ? QStringLiteral("v:") + QString::number(*p.partyId)
                                          : QStringLiteral("u:") + p.partyName;
            // The index is taken before the group is added, so it points at the slot emplace_back
            // creates next: the third new supplier gets 2. For a known key try_emplace leaves the
            // old index in place.
            const auto [it, added] = groupOf.try_emplace(key, groups.size());
            if (added)
                groups.emplace_back();
            groups[it->second].push_back(&p);
        }
        if (groups.empty())
            return;
        table.rows.push_back(heading(QString::fromUtf8(title), 8));
        // Sorts by name without regard to case. This makes the indexes in groupOf out of date, so
        // the map must not be used after this point. Bills inside a group keep the order in which
        // they came.
        std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
            return a.front()->partyName.toLower() < b.front()->partyName.toLower();
        });
        PurchaseInvoiceRow total;
        for (const auto &group : groups) {
            // An absent or empty GSTIN is shown as a dash, so the brackets in the heading are
            // never empty.
            const std::optional<QString> &gstin = group.back()->partyGstin;
            table.rows.push_back(heading(
                group.front()->partyName + QStringLiteral(" (") +
                    (gstin && !gstin->isEmpty() ? *gstin : QStringLiteral("—")) + QLatin1Char(')'),
                8));
            PurchaseInvoiceRow subtotal;
            for (const PurchaseInvoiceRow *p : group) {
                table.rows.push_back(amounts(p->invoiceNumber, p->invoiceDate, *p));
                add(subtotal, *p);
            }
            table.rows.push_back(amounts(QStringLiteral("Subtotal"), {}, subtotal));
            // The section total is built from the subtotals, so it always agrees with the groups
            // printed above it.
            add(total, subtotal);
        }
        table.rows.push_back(amounts(QString::fromUtf8(totalLabel), {}, total));
    };
    section("B2B purchases", "Total (purchases)", true);
    // Their tax is part of the cost: the law gives no credit without the supplier's GSTIN.
    section("Purchases without a supplier GSTIN (no input tax credit)",
            "Total (no input tax credit)", false);
    // The heading and its total row appear if either source has rows, so a period with ITC
    // expenses and no claimable purchases still gets a summary.
    if (!rates.empty() || !expenses.empty()) {
        table.rows.push_back(heading(QStringLiteral("ITC rate-wise summary"), 8));
        PurchaseRateRow sum;
        std::int64_t rateTax = 0;
        for (const PurchaseRateRow &r : rates) {
            // In this part the last column holds tax only, without cess, although it holds the
            // full bill total in the sections above.
            const std::int64_t tax = r.cgst + r.sgst + r.igst;
            table.rows.push_back(
                row({rateText(r.rateBps), {}, r.taxable, r.cgst, r.sgst, r.igst, r.cess, tax}));
            addHeads(sum, r);
            rateTax += tax;
        }
        std::int64_t expenseTaxable = 0;
        std::int64_t expenseGst = 0;
        if (!expenses.empty()) {
            table.rows.push_back(heading(QStringLiteral("Expenses (ITC)"), 8));
            for (const ItcExpenseRow &e : expenses) {
                // The cess cell is left blank, and the last cell takes the GST stored with the
                // expense instead of adding up its three heads.
                table.rows.push_back(row({rateText(e.rateBps),
                                          {},
                                          e.taxablePaise,
                                          e.cgstPaise,
                                          e.sgstPaise,
                                          e.igstPaise,
                                          {},
                                          e.gstPaise}));
                // Taxable value and GST are kept in separate sums, while the three tax heads go
                // straight into the purchase sum. The total row joins them, so leaving out either
                // addition there would drop the expenses.
                expenseTaxable += e.taxablePaise;
                expenseGst += e.gstPaise;
                sum.cgst += e.cgstPaise;
                sum.sgst += e.sgstPaise;
                sum.igst += e.igstPaise;
            }
        }
        // With purchase tax of 1800 and expense GST of 500 the last cell shows 2300. The cess here
        // comes from purchases alone.
        table.rows.push_back(row({QStringLiteral("Total ITC"),
                                  {},
                                  sum.taxable + expenseTaxable,
                                  sum.cgst,
                                  sum.sgst,
                                  sum.igst,
                                  sum.cess,
                                  rateTax + expenseGst}));
    }
    return table;
}

// Puts output tax and input tax one below the other, each with a total, and does not set one off
// against the other.
ReportTable taxReportTable(const std::vector<RateTaxRow> &output,
                           const std::vector<RateTaxRow> &purchases,
                           const std::vector<ItcExpenseRow> &expenses, const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("Tax report");
    table.note = note;
    table.columns = {textColumn("Rate"), money("Taxable"), money("CGST"),
                     money("SGST"),      money("IGST"),    money("Tax")};
    const auto sumOf = [](const std::vector<RateTaxRow> &rows) { return headsOf(rows); };
    if (!output.empty()) {
        table.rows.push_back(heading(QStringLiteral("Output tax (Sales − credit notes)"), 6));
        addRateRows(table.rows, output);
        const RateTaxRow s = sumOf(output);
        table.rows.push_back(row({QStringLiteral("Total"), s.taxablePaise, s.cgstPaise, s.sgstPaise,
                                  s.igstPaise, s.cgstPaise + s.sgstPaise + s.igstPaise}));
    }
    // One input section covers both sources, and each sub-heading is shown only if its own list
    // has rows.
    if (!purchases.empty() || !expenses.empty()) {
        table.rows.push_back(
            heading(QStringLiteral("Input tax (Purchases − debit notes, + ITC expenses)"), 6));
        if (!purchases.empty()) {
            table.rows.push_back(heading(
                QStringLiteral("Purchases of suppliers with a GSTIN (net of debit notes)"), 6));
            addRateRows(table.rows, purchases);
        }
        std::int64_t expenseTaxable = 0;
        std::int64_t expenseGst = 0;
        if (!expenses.empty()) {
            table.rows.push_back(heading(QStringLiteral("Expenses (ITC claimed)"), 6));
            for (const ItcExpenseRow &e : expenses) {
                // Expenses show only their combined GST here; the cells for the three heads stay
                // blank.
                table.rows.push_back(
                    row({rateText(e.rateBps), e.taxablePaise, {}, {}, {}, e.gstPaise}));
                expenseTaxable += e.taxablePaise;
                expenseGst += e.gstPaise;
            }
        }
        // With no purchases this gives zeros, so the total row then holds the expenses alone.
        const RateTaxRow s = sumOf(purchases);
        // Expense GST enters the last cell but not the three heads. Purchases with CGST 900 and
        // SGST 900 plus expense GST of 500 show 900, 900, 0 and a tax of 2300.
        table.rows.push_back(
            row({QStringLiteral("Total input tax"), s.taxablePaise + expenseTaxable, s.cgstPaise,
                 s.sgstPaise, s.igstPaise, s.cgstPaise + s.sgstPaise + s.igstPaise + expenseGst}));
    }
    return table;
}

ReportTable taxRateTable(const std::vector<RateTaxRow> &rows, const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("Tax rate report");
    table.note = note;
    // The first column holds nothing but rates, so it can take the raw basis points and leave the
    // formatting to the column type, unlike the tables that need rateText.
    table.columns = {{QStringLiteral("Rate"), ReportColumnType::percentBps},
                     money("Taxable turnover"),
                     money("Tax")};
    std::int64_t taxable = 0;
    std::int64_t tax = 0;
    for (const RateTaxRow &r : rows) {
        const std::int64_t rowTax = r.cgstPaise + r.sgstPaise + r.igstPaise;
        table.rows.push_back(row({r.rateBps, r.taxablePaise, rowTax}));
        taxable += r.taxablePaise;
        tax += rowTax;
    }
    table.totals = row({{}, taxable, tax});
    return table;
}

// Sums the discounts on bill lines per party; charges play no part. GROUP BY treats NULL ids as
// equal, so all bills without a party share one row.
std::vector<DiscountByPartyRow> discountsByParty(Connection &c, std::int64_t from, std::int64_t to)
{
    std::vector<DiscountByPartyRow> rows;
    // HAVING drops parties whose discounts cancel out, such as 500 on a sale and -500 on a return.
    // Sorting by ABS puts -500 ahead of 300, so large negative sums are not buried at the end.
    forEachRow(c,
               QStringLiteral("SELECT i.party_id, IFNULL(p.name, 'Cash / Walk-in'), "
                              "SUM(il.discount_paise) AS d FROM invoice_lines il "
                              "JOIN invoices i ON i.id = il.invoice_id "
                              "LEFT JOIN parties p ON p.id = i.party_id "
                              "WHERE il.deleted_at IS NULL AND i.deleted_at IS NULL "
                              "AND i.invoice_type IN ('sales', 'sales_return') "
                              "AND i.invoice_date >= ? AND i.invoice_date < ? "
                              "GROUP BY i.party_id HAVING d <> 0 ORDER BY ABS(d) DESC"),
               {from, to}, [&](const SqlCursor &r) {
                   DiscountByPartyRow d;
                   if (!r.isNull(0))
                       d.partyId = r.intAt(0);
                   d.partyName = r.textAt(1);
                   d.discountPaise = r.intAt(2);
                   rows.push_back(std::move(d));
               });
    return rows;
}

std::vector<DiscountByItemRow> discountsByItem(Connection &c, std::int64_t from, std::int64_t to)
{
    std::vector<DiscountByItemRow> rows;
    // Lines without an item are grouped by their description. The prefixes keep the two kinds
    // apart: a free-text line described as 12 gives d:12, while item 12 gives i:12. The key is
    // column 0 and serves only for grouping, so the cells are read from column 1 on.
    forEachRow(c,
               QStringLiteral("SELECT CASE WHEN il.item_id IS NULL THEN 'd:' || il.description "
                              "ELSE 'i:' || il.item_id END AS k, il.item_id, "
                              "IFNULL(it.name, il.description), SUM(il.discount_paise) AS d "
                              "FROM invoice_lines il JOIN invoices i ON i.id = il.invoice_id "
                              "LEFT JOIN items it ON it.id = il.item_id "
                              "WHERE il.deleted_at IS NULL AND i.deleted_at IS NULL "
                              "AND i.invoice_type IN ('sales', 'sales_return') "
                              "AND i.invoice_date >= ? AND i.invoice_date < ? "
                              "GROUP BY k HAVING d <> 0 ORDER BY ABS(d) DESC"),
               {from, to}, [&](const SqlCursor &r) {
                   DiscountByItemRow d;
                   if (!r.isNull(1))
                       d.itemId = r.intAt(1);
                   d.itemName = r.textAt(2);
                   d.discountPaise = r.intAt(3);
                   rows.push_back(std::move(d));
               });
    return rows;
}

// Shows the same discounts twice, split by party and by item. Both loaders filter lines alike, so
// the two section totals agree for one period, and a table-wide total would count every discount
// double; none is set.
ReportTable discountTable(const std::vector<DiscountByPartyRow> &parties,
                          const std::vector<DiscountByItemRow> &items, const QString &note)
{
    ReportTable table;
    table.title = QStringLiteral("Discount report");
    table.note = note;
    table.columns = {textColumn("Name"), money("Discount")};
    if (!parties.empty()) {
        table.rows.push_back(heading(QStringLiteral("By party"), 2));
        std::int64_t sum = 0;
        for (const DiscountByPartyRow &p : parties) {
            ReportRow r = row({p.partyName, p.discountPaise});
            // The keys come from an optional id, which is unset for the row of bills without a
            // party. They must be attached before the row is moved into the table.
            r.navKeys = partyRowKeys(p.partyId);
            table.rows.push_back(std::move(r));
            sum += p.discountPaise;
        }
        table.rows.push_back(row({QStringLiteral("Total"), sum}));
    }
    if (!items.empty()) {
        table.rows.push_back(heading(QStringLiteral("By item"), 2));
        std::int64_t sum = 0;
        for (const DiscountByItemRow &i : items) {
            // Follows the party rows above, with the item id left unset for lines that were
            // grouped by description.
            ReportRow r = row({i.itemName, i.discountPaise});
            r.navKeys = itemRowKeys(i.itemId);
            table.rows.push_back(std::move(r));
            sum += i.discountPaise;
        }
        table.rows.push_back(row({QStringLiteral("Total"), sum}));
    }
    return table;
}

// Returns the GST reports in a fixed order. The lambdas capture nothing and take the connection
// and the filters as arguments, so each run reads current data.
std::vector<ReportDefinition> gstReportDefinitions()
{
    ReportDefinition summary = gstDefinition(
        "summary", "Summary", workerBuilder([](Connection &c, const ReportFilters &f) {
            const std::int64_t from = f.range.fromMillis;
            const std::int64_t to = f.range.toMillis;
            const std::vector<SalesRateRow> rows = loadSalesRateRows(c, from, to);
            ReportTable table =
                buildSalesSummaryTable(rows, countSalesInvoices(c, from, to), reportPeriodText(f));
            // Keeps the same range that the figures were read for, so an export can use the period
            // of this table even if the filters have changed since.
            table.exportData = GstSummaryPeriod{from, to};
            return table;
        }));
    // The extra exports are added before the list is built, because the list below takes copies of
    // these two definitions.
    summary.extraExports.push_back({QStringLiteral("Tally XML"), exportTallyXml});
    ReportDefinition gstr1 = gstDefinition("gstr1", "GSTR-1", workerBuilder(buildGstr1Table));
    gstr1.extraExports.push_back({QStringLiteral("GSTR-1 JSON"), exportGstr1Json});
    return {
        summary,
        gstr1,
        gstDefinition("gstr3b", "GSTR-3B", workerBuilder([](Connection &c, const ReportFilters &f) {
                          return gstr3bTable(
                              readGstr3bTotals(c, f.range.fromMillis, f.range.toMillis),
                              reportPeriodText(f));
                      })),
        gstDefinition(
            "hsn", "HSN summary", workerBuilder([](Connection &c, const ReportFilters &f) {
                return hsnSummaryTable(hsnSummary(c, f.range.fromMillis, f.range.toMillis),
                                       reportPeriodText(f));
            })),
        gstDefinition(
            "doc-series", "Doc series", workerBuilder([](Connection &c, const ReportFilters &f) {
                return docSeriesTable(documentSeries(c, f.range.fromMillis, f.range.toMillis),
                                      reportPeriodText(f));
            })),
        gstDefinition("gstr2", "GSTR-2/2B",
                      workerBuilder([](Connection &c, const ReportFilters &f) {
                          const std::int64_t from = f.range.fromMillis;
                          const std::int64_t to = f.range.toMillis;
                          // The bills include suppliers without a GSTIN and the rate rows do not,
                          // so the two results must be passed on in this order and are not
                          // interchangeable.
                          const auto purchases = loadPurchaseInvoiceRows(c, from, to);
                          const auto rates = loadPurchaseRateRows(c, from, to);
                          return buildGstr2Table(purchases, rates, itcExpensesByRate(c, from, to),
                                                 reportPeriodText(f));
                      })),
    };
}

// These definitions go through gstDefinition as well, so they belong to the same report group as
// those above.
std::vector<ReportDefinition> taxReportDefinitions()
{
    return {
        gstDefinition("tax-report", "Tax report",
                      workerBuilder([](Connection &c, const ReportFilters &f) {
                          const std::int64_t from = f.range.fromMillis;
                          const std::int64_t to = f.range.toMillis;
                          // The list of bill types stands between the two ends of the range in
                          // this call, unlike in the loaders defined here.
                          const auto output = rateWiseTaxTotals(c, from, salesKinds(), to);
                          const auto input = claimableInputTaxByRate(c, from, to);
                          return taxReportTable(output, input, itcExpensesByRate(c, from, to),
                                                reportPeriodText(f));
                      })),
        gstDefinition("tax-rate", "Tax rate report",
                      workerBuilder([](Connection &c, const ReportFilters &f) {
                          // Takes the same output totals as the tax report, so for one period both
                          // show the same turnover by rate.
                          return taxRateTable(rateWiseTaxTotals(c, f.range.fromMillis, salesKinds(),
                                                                f.range.toMillis),
                                              reportPeriodText(f));
                      })),
        gstDefinition(
            "discount", "Discount report", workerBuilder([](Connection &c, const ReportFilters &f) {
                const std::int64_t from = f.range.fromMillis;
                const std::int64_t to = f.range.toMillis;
                const auto parties = discountsByParty(c, from, to);
                return discountTable(parties, discountsByItem(c, from, to), reportPeriodText(f));
            })),
    };
}

} // namespace tarsin
