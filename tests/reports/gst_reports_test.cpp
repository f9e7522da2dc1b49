/*
 * Checks the GST queries, the tables built from them and the tax set-off against figures worked
 * out by hand. Most tests fill a database, either the shared month or a few rows of their own, run
 * a query or a registered report for June 2025, and compare every cell as displayed text. Others
 * hand rows straight to a table builder or amounts to the set-off, which isolates formatting and
 * arithmetic from SQL. Each test builds its own database, so rows added in one never reach
 * another. A change to the shared month moves the expected figures of several tests at once.
 */
#include "reports/gst_reports.h"
#include "reports/report_registry.h"

#include <gtest/gtest.h>

#include <array>

#include "gst_fixture.h"

namespace tarsin {
namespace {

using namespace test;
using namespace test::reports;

// Looks a report up by id in the GST and tax definitions joined together. The joined list is
// static, built on the first call, so the returned reference still has something to point to after
// the function ends.
const ReportDefinition &gstReport(const char *id)
{
    static const std::vector<ReportDefinition> all = [] {
        std::vector<ReportDefinition> reports = gstReportDefinitions();
        for (ReportDefinition &d : taxReportDefinitions())
            reports.push_back(d);
        return reports;
    }();
    return findReport(all, id);
}

// Runs four queries over the same period and follows the shop's bills through each. The queries
// disagree on purpose about what counts: the deleted bill is absent from the sums but present in
// the document series.
TEST(GstQueries, SplitTheMonthIntoCategoriesRatesAndBills)
{
    GstShop shop;
    const ReportFilters june = june2025();
    const auto [invoices, categories, hsn, docs] = shop.t.run([&](Connection &c) {
        const std::int64_t from = june.range.fromMillis, to = june.range.toMillis;
        return std::tuple{gstr1Invoices(c, from, to), outwardSuppliesByCategory(c, from, to),
                          hsnSummary(c, from, to), documentSeries(c, from, to)};
    });
    // Deleted bills and purchases are not there; charges ride with their bill.
    ASSERT_EQ(invoices.size(), 8u);
    // Six live sales and two credit notes make the eight. They are expected by date, so index 1 is
    // the bill of 3 June, index 2 the one without a party, and index 5 the credit note of 10 June.
    EXPECT_EQ(invoices[1].invoiceNumber, QStringLiteral("INV2025-26/0002"));
    ASSERT_EQ(invoices[1].charges.size(), 1u);
    EXPECT_EQ(invoices[1].charges[0].igstPaise, 1800);
    EXPECT_FALSE(invoices[2].partyGstin.has_value());
    EXPECT_EQ(invoices[5].invoiceType, QStringLiteral("sales_return"));

    std::vector<std::tuple<QString, std::int64_t, std::int64_t, std::int64_t>> got;
    // IGST and CGST are added into one figure to keep each expected row short. Written as a sum
    // such as 1800 + 18018, it still shows which part comes from which head.
    for (const CategoryRateRow &r : categories)
        got.emplace_back(r.category, r.rateBps, r.taxablePaise, r.igstPaise + r.cgstPaise);
    // At 18%, b2b holds 100000 and 100200 of soap plus 10000 of freight, 210200 in all. Both
    // credit notes land in cn, whether or not the buyer has a GSTIN, and keep their negative sign.
    const std::vector<std::tuple<QString, std::int64_t, std::int64_t, std::int64_t>> want{
        {QStringLiteral("b2b"), 500, 200000, 10000},
        {QStringLiteral("b2b"), 1800, 210200, 1800 + 18018},
        {QStringLiteral("b2c"), 500, 50000, 2500},
        {QStringLiteral("b2c"), 1800, 12070000, 2160000 + 6300},
        {QStringLiteral("cn"), 1800, -20000, -1800}};
    EXPECT_EQ(got, want);

    // Soap: 10 + 2 + 1000 + 1 sold, 2 returned, in the item's unit; the service has no
    // quantity rule here.
    ASSERT_EQ(hsn.size(), 3u);
    EXPECT_EQ(hsn[0].baseUnit, QStringLiteral("kg"));
    EXPECT_EQ(hsn[1].hsn, QStringLiteral("3401"));
    EXPECT_EQ(hsn[1].baseUnit, QStringLiteral("pcs"));
    // 10000 + 2000 + 1000000 + 1000 − 2000 = 1011000. The returned pieces are stored as positive
    // quantities, so the query has to subtract them by bill type.
    EXPECT_EQ(hsn[1].quantityMilli, 1011000);
    EXPECT_EQ(hsn[1].taxablePaise, 100000 + 20000 + 12000000 - 20000 + 100200);

    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].docType, QStringLiteral("invoice"));
    // The deleted INV2025-26/0006 was issued and is cancelled.
    EXPECT_EQ(docs[0].count, 7);
    EXPECT_EQ(docs[0].cancelled, 1);
    EXPECT_EQ(docs[0].lastNumber, QStringLiteral("INV2025-26/0007"));
    EXPECT_EQ(docs[1].docType, QStringLiteral("credit_note"));
    EXPECT_EQ(docs[1].count, 2);
}

// Covers rows the shared month lacks: a GSTIN stored as an empty string, a party deleted after
// being billed, a bill with a charge and no lines, and a credit note at a rate without sales.
TEST(GstQueries, EdgeRowsOfCategoriesHsnAndCharges)
{
    TestDatabase t;
    const ReportFilters june = june2025();
    const auto [categories, invoices, hsn, rates] = t.run([&](Connection &c) {
        // An empty GSTIN must count as none, so this party's bill is expected under b2c.
        const std::int64_t emptyGstin = addGstParty(c, QStringLiteral("Blank"), QStringLiteral(""));
        const std::int64_t gone =
            addGstParty(c, QStringLiteral("Gone"), QStringLiteral("29AAAPA1234B1Z6"));
        std::int64_t id = GstShop::bill(c, "sales", "A/0001", 2, emptyGstin, 1000, nullptr);
        addGstLine(c, id, {{}, QString(), QStringLiteral("pcs"), 5000, 0, 1000});
        id = GstShop::bill(c, "sales", "A/0002", 3, gone, 1000, nullptr);
        addGstLine(c, id, {{}, QStringLiteral(""), QStringLiteral("pcs"), 2000, 0, 1000});
        // The party goes only after its bill is written. The bill must keep its b2b category, so
        // the category query may not drop deleted parties.
        softDelete(c, "parties", gone);
        // A bill whose only content is a charge: out of the bill list, in the sums.
        id = GstShop::bill(c, "sales", "A/0003", 4, {}, 1180, nullptr);
        // Without lines this bill can only reach the category and rate sums through its charge,
        // which is what gives the 1800 row its 1000 of taxable value.
        addGstCharge(c, id, 1800, 1000, 90, 90, 0);
        // A credit note at 12% with no sale at that rate.
        id = GstShop::bill(c, "sales_return", "C/0001", 5, gone, -1120, nullptr);
        addGstLine(
            c, id,
            {{}, QStringLiteral("1234"), QStringLiteral("pcs"), 1000, 1200, -1000, -60, -60});
        const std::int64_t from = june.range.fromMillis, to = june.range.toMillis;
        return std::tuple{
            outwardSuppliesByCategory(c, from, to), gstr1Invoices(c, from, to),
            hsnSummary(c, from, to),
            rateWiseTaxTotals(c, from, {QStringLiteral("sales"), QStringLiteral("sales_return")},
                              to)};
    });
    ASSERT_EQ(categories.size(), 4u);
    EXPECT_EQ(categories[0].category, QStringLiteral("b2b")); // the deleted party's GSTIN
    EXPECT_EQ(categories[1].category, QStringLiteral("b2c")); // empty GSTIN, 0%
    EXPECT_EQ(categories[1].taxablePaise, 1000);
    EXPECT_EQ(categories[2].category, QStringLiteral("b2c")); // the charge-only bill
    EXPECT_EQ(categories[2].rateBps, 1800);
    EXPECT_EQ(categories[3].category, QStringLiteral("cn"));
    // Four bills were written, but the one holding only a charge is not listed.
    EXPECT_EQ(invoices.size(), 3u);
    // NULL and empty HSN share one dash row; the credit note's quantity counts negative.
    ASSERT_EQ(hsn.size(), 2u);
    EXPECT_EQ(hsn[0].hsn, QStringLiteral("1234"));
    // The single returned piece has no sale to offset it, so its quantity ends below zero.
    EXPECT_EQ(hsn[0].quantityMilli, -1000);
    EXPECT_EQ(hsn[1].hsn, QStringLiteral("—"));
    // 5000 from the line with no code plus 2000 from the line with an empty one.
    EXPECT_EQ(hsn[1].quantityMilli, 7000);
    // The rates are 0, 1200 and 1800 in rising order. The 12% row exists although only a credit
    // note used it, and so is negative.
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_EQ(rates[1].rateBps, 1200);
    EXPECT_EQ(rates[1].cgstPaise, -60);
    EXPECT_EQ(rates[2].rateBps, 1800);
    EXPECT_EQ(rates[2].taxablePaise, 1000);
}

// Checks how a series letter is read from a number, how numbers are ordered, and then both
// together in the table.
TEST(GstQueries, DocumentSeriesAndNumberOrder)
{
    struct Case
    {
        const char *number;
        const char *series;
    };
    // Only a single capital letter between slashes makes a series. A year, a lower-case letter or
    // two letters give an empty series, shown later as the default one.
    for (const Case &c :
         {Case{"INV2024-25/B/0007", "B"}, Case{"INV2024-25/0007", ""}, Case{"INV/2024-25/0003", ""},
          Case{"INV2024-25/b/0001", ""}, Case{"INV2024-25/AB/0001", ""}}) {
        EXPECT_EQ(documentSeriesLetter(QString::fromUtf8(c.number)), QString::fromUtf8(c.series))
            << c.number;
    }
    // Compared as text, INV/10000 would come before INV/9999. The running number must be compared
    // by value, or the first and last numbers of a series go wrong once it passes 9999.
    EXPECT_TRUE(documentNumberLess(QStringLiteral("INV/9999"), QStringLiteral("INV/10000")));
    EXPECT_FALSE(documentNumberLess(QStringLiteral("INV/10000"), QStringLiteral("INV/9999")));
    EXPECT_TRUE(documentNumberLess(QStringLiteral("A/0001"), QStringLiteral("B/0001")));

    TestDatabase t;
    const ReportFilters june = june2025();
    const std::vector<DocumentSeriesRow> rows = t.run([&](Connection &c) {
        // The numbers are inserted out of order and share one date, so neither insertion order nor
        // date can produce the right first and last number.
        for (const char *number : {"INV2025-26/B/0002", "INV2025-26/10000", "INV2025-26/9999",
                                   "CN2025-26/0001", "INV2025-26/B/0001"}) {
            const bool note = QByteArray(number).startsWith("CN");
            GstShop::bill(c, note ? "sales_return" : "sales", number, 2, {}, 0, nullptr);
        }
        return documentSeries(c, june.range.fromMillis, june.range.toMillis);
    });
    const ReportTable table = docSeriesTable(rows, {});
    // Each series gets its own row: 9999 and 10000 form the default one, and the two B numbers
    // another, though all four are invoices.
    EXPECT_EQ(
        cellsOf(table),
        (QList<QStringList>{
            {"Invoice", "(default)", "INV2025-26/9999", "INV2025-26/10000", "2", "0", "2"},
            {"Invoice", "B", "INV2025-26/B/0001", "INV2025-26/B/0002", "2", "0", "2"},
            {"Credit note", "(default)", "CN2025-26/0001", "CN2025-26/0001", "1", "0", "1"}}));
}

// Follows the whole report from the database to the table, including the snapshot of bills that
// travels with it.
TEST(GstReports, Gstr1TableShowsSectionsWithCreditNotesPositive)
{
    GstShop shop;
    const ReportTable table = runReport(shop.t, gstReport("gstr1"), june2025());
    EXPECT_EQ(table.title, QStringLiteral("GSTR-1 · Outward supplies"));
    EXPECT_EQ(table.note, QStringLiteral("01/06/2025 to 30/06/2025"));
    // Cells run rate, taxable, CGST, SGST, IGST and total tax: 180.18 + 180.18 + 18.00 = 378.36.
    // Credit notes are negative in the query but positive here, since their section heading
    // already says they reduce the liability.
    EXPECT_EQ(cellsOf(table),
              (QList<QStringList>{{"B2B — registered buyers", "", "", "", "", ""},
                                  {"5%", "2000.00", "0.00", "0.00", "100.00", "100.00"},
                                  {"18%", "2102.00", "180.18", "180.18", "18.00", "378.36"},
                                  {"Total", "4102.00", "180.18", "180.18", "118.00", "478.36"},
                                  {"B2C — unregistered", "", "", "", "", ""},
                                  {"5%", "500.00", "0.00", "0.00", "25.00", "25.00"},
                                  {"18%", "120700.00", "63.00", "63.00", "21600.00", "21726.00"},
                                  {"Total", "121200.00", "63.00", "63.00", "21625.00", "21751.00"},
                                  {"Credit notes (reduce liability)", "", "", "", "", ""},
                                  {"18%", "200.00", "18.00", "18.00", "0.00", "36.00"},
                                  {"Total", "200.00", "18.00", "18.00", "0.00", "36.00"}}));
    // The assertion must stop the test on null, because the next lines read through the pointer.
    const Gstr1Snapshot *snapshot = gstr1SnapshotOf(table);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->companyGstin, QStringLiteral("29ABCDE1234F1Z5"));
    EXPECT_EQ(snapshot->invoices.size(), 8u);

    // Each run's table carries its own period's data.
    const ReportTable may =
        runReport(shop.t, gstReport("gstr1"), period(day(2025, 5, 1), day(2025, 6, 1)));
    // A month without bills still carries a snapshot, only with no bills in it. Reading the June
    // table again afterwards shows that the second run did not replace its data.
    EXPECT_TRUE(may.isEmpty());
    EXPECT_TRUE(gstr1SnapshotOf(may)->invoices.empty());
    EXPECT_EQ(gstr1SnapshotOf(table)->invoices.size(), 8u);
}

// Builds tables from hand-made rows, without a database, to check the optional column and the
// formatting of quantities.
TEST(GstReports, HsnSummaryShowsCessOnlyWhenAnyRowHasIt)
{
    // The fields are given by position: code, rate, unit, quantity, taxable value, CGST, SGST,
    // IGST and cess. 2500 thousandths must print as 2.5, without trailing zeros.
    const std::vector<HsnRow> plain{
        {QStringLiteral("3401"), 1800, QStringLiteral("pcs"), 2500, 10000, 900, 900, 0, 0}};
    const ReportTable noCess = hsnSummaryTable(plain, {});
    EXPECT_EQ(noCess.columns.size(), 9u);
    EXPECT_EQ(cellsOf(noCess),
              (QList<QStringList>{
                  {"3401", "18%", "pcs", "2.5", "100.00", "9.00", "9.00", "0.00", "18.00"},
                  {"Total", "", "", "", "100.00", "9.00", "9.00", "0.00", "18.00"}}));
    // The only cess is negative, as on a month with returns alone. The column must therefore
    // appear for any amount other than zero, not just for positive ones.
    const std::vector<HsnRow> cess{
        {QStringLiteral("2402"), 2800, QStringLiteral("pcs"), -1000, -10000, 0, 0, -2800, -500}};
    const ReportTable withCess = hsnSummaryTable(cess, {});
    ASSERT_EQ(withCess.columns.size(), 10u);
    EXPECT_EQ(withCess.columns[8].label, QStringLiteral("Cess"));
    // Cess stands before the last column and is not part of it: total tax is −28.00, without the
    // −5.00.
    EXPECT_EQ(cellsOf(withCess).at(0), (QStringList{"2402", "28%", "pcs", "-1", "-100.00", "0.00",
                                                    "0.00", "-28.00", "-5.00", "-28.00"}));
    const ReportTable empty = hsnSummaryTable({}, {});
    EXPECT_TRUE(empty.isEmpty());
    // An empty table keeps its totals row, although it counts as empty.
    ASSERT_TRUE(empty.totals.has_value());
}

// Checks the net figures of the plain month, then adds awkward rows and checks the return form,
// and finally repeats its main figures with independent SQL.
TEST(GstReports, Gstr3bAndTaxRateNetCreditNotes)
{
    GstShop shop;
    // At 18% the taxable value is 210200 + 12070000 − 20000 = 12260200, so both credit notes are
    // taken off. This runs before the extra rows go in, as they would change the totals.
    EXPECT_EQ(cellsOf(runReport(shop.t, gstReport("tax-rate"), june2025())),
              (QList<QStringList>{{"5%", "2500.00", "125.00"},
                                  {"18%", "122602.00", "22068.36"},
                                  {"", "125102.00", "22193.36"}}));
    shop.t.run([&shop](Connection &c) {
        // An exempt line and a line with cess, beside the fixture's.
        const std::int64_t id =
            GstShop::bill(c, "sales", "INV2025-26/0008", 14, shop.asha, 63600, "29");
        // An exempt line that still bears cess: the line stays nil-rated, its cess is outward.
        addGstLine(c, id,
                   {shop.rice, QStringLiteral("1006"), QStringLiteral("kg"), 1000, 0, 50000, 0, 0,
                    0, 300});
        // The outward cess of 15.00 is this line's 12.00 plus 3.00 from the exempt line, while
        // only this line adds to the taxable outward supplies.
        addGstLine(c, id,
                   {std::nullopt, QStringLiteral("2402"), QStringLiteral("pcs"), 1000, 2800, 10000,
                    1400, 1400, 0, 1200});
        // A supplier without a GSTIN and an expense without the vendor's claim nothing.
        const std::int64_t local =
            addGstParty(c, QStringLiteral("Local Mandi"), QString(), QStringLiteral("vendor"));
        const std::int64_t bill = GstShop::bill(c, "purchase", "LM-1", 15, local, 118000, "29");
        addGstLine(c, bill,
                   {shop.soap, QStringLiteral("3401"), QStringLiteral("pcs"), 1000, 1800, 100000,
                    9000, 9000});
        addExpense(c, [](ExpenseSpec &e) {
            e.date = day(2025, 6, 16);
            e.amount = 11800;
            e.itcClaimed = true;
            e.gst = 1800;
        });
        // The shop's own expense already has a vendor number, so this update touches only the one
        // just added.
        c.execute(QStringLiteral("UPDATE expenses SET gst_rate_bps = 1800 WHERE vendor_gstin "
                                 "IS NULL"));
    });
    // The CGST and SGST credit left after their own heads pays part of the IGST.
    EXPECT_EQ(cellsOf(runReport(shop.t, gstReport("gstr3b"), june2025())),
              (QList<QStringList>{
                  {"3.1(a) Outward taxable supplies", "125202.00", "21743.00", "239.18", "239.18",
                   "15.00", "22236.36"},
                  {"3.1(c) Nil-rated and exempt supplies", "500.00", "0.00", "0.00", "0.00", "0.00",
                   "0.00"},
                  {"4(A)(5) Input tax credit: purchases", "2000.00", "0.00", "180.00", "180.00",
                   "0.00", "360.00"},
                  {"4(A)(5) Input tax credit: expenses", "1000.00", "0.00", "90.00", "90.00",
                   "0.00", "180.00"},
                  {"4(C) Net input tax credit available", "3000.00", "0.00", "270.00", "270.00",
                   "0.00", "540.00"},
                  {"Input tax credit carried forward", "", "0.00", "0.00", "0.00", "0.00", "0.00"},
                  {"Net tax payable", "", "21681.36", "0.00", "0.00", "15.00", "21696.36"}}));
    // The same figures worked out by plain SQL over the book.
    const Gstr3bTotals totals = shop.t.run([](Connection &c) {
        return readGstr3bTotals(c, june2025().range.fromMillis, june2025().range.toMillis);
    });
    // TOTAL() yields a real number even when no row matches, where SUM() would yield NULL or an
    // integer and make the std::get<double> throw. The queries use BETWEEN, which includes both
    // ends, hence the 1 taken off the exclusive end of the period.
    const auto plain = [&shop](const char *sql) {
        return shop.t.run([sql](Connection &c) {
            // TOTAL() is SQLite's real-valued sum; the figures are whole paise.
            return std::int64_t(std::get<double>(c.queryValue(
                QString::fromUtf8(sql), {june2025().range.fromMillis, june2025().range.toMillis})));
        });
    };
    // The pattern takes in both sales and sales returns. Returns are stored as negative amounts,
    // so a plain sum nets them. Lines and charges are summed apart, because joining both to the
    // bill would repeat rows.
    EXPECT_EQ(totals.outward.taxablePaise,
              plain("SELECT (SELECT TOTAL(l.taxable_paise) FROM invoice_lines l, invoices i "
                    "WHERE i.id = l.invoice_id AND l.tax_rate_bps <> 0 AND i.deleted_at IS NULL "
                    "AND l.deleted_at IS NULL AND i.invoice_type LIKE 'sales%' "
                    "AND i.invoice_date BETWEEN ?1 AND ?2 - 1) + (SELECT TOTAL(h.taxable_paise) "
                    "FROM invoice_charges h, invoices i WHERE i.id = h.invoice_id "
                    "AND h.tax_rate_bps <> 0 AND i.deleted_at IS NULL AND h.deleted_at IS NULL "
                    "AND i.invoice_type LIKE 'sales%' AND i.invoice_date BETWEEN ?1 AND ?2 - 1)"));
    // There is no rate condition here, unlike in the taxable sum above, since an exempt line's
    // cess counts as outward tax too.
    EXPECT_EQ(totals.outward.cessPaise,
              plain("SELECT TOTAL(l.cess_paise) FROM invoice_lines l, invoices i WHERE "
                    "i.id = l.invoice_id AND i.deleted_at IS NULL AND l.deleted_at IS NULL "
                    "AND i.invoice_type LIKE 'sales%' AND i.invoice_date BETWEEN ?1 AND ?2 - 1"));
    EXPECT_EQ(totals.nilExemptPaise,
              plain("SELECT TOTAL(l.taxable_paise) FROM invoice_lines l, invoices i WHERE "
                    "i.id = l.invoice_id AND l.tax_rate_bps = 0 AND i.deleted_at IS NULL "
                    "AND l.deleted_at IS NULL AND i.invoice_type LIKE 'sales%' "
                    "AND i.invoice_date BETWEEN ?1 AND ?2 - 1"));
    // 36000 from the purchase and 18000 from the expense. The expense's whole tax may be compared
    // with CGST plus SGST only because its vendor is in the company's own state. A missing vendor
    // number is NULL, which fails the comparison with an empty string and drops the row.
    EXPECT_EQ(totals.purchaseCredit.cgstPaise + totals.expenseCredit.cgstPaise +
                  totals.purchaseCredit.sgstPaise + totals.expenseCredit.sgstPaise,
              plain("SELECT (SELECT TOTAL(l.cgst_paise + l.sgst_paise) FROM invoice_lines l, "
                    "invoices i, parties p WHERE i.id = l.invoice_id AND p.id = i.party_id "
                    "AND length(p.gstin) = 15 AND i.deleted_at IS NULL "
                    "AND l.deleted_at IS NULL AND i.invoice_type LIKE 'purchase%' "
                    "AND i.invoice_date BETWEEN ?1 AND ?2 - 1) + (SELECT TOTAL(gst_paise) "
                    "FROM expenses WHERE itc_claimed AND vendor_gstin <> '' "
                    "AND deleted_at IS NULL AND expense_date BETWEEN ?1 AND ?2 - 1)"));
    TestDatabase empty;
    const QList<QStringList> nothing = cellsOf(runReport(empty, gstReport("gstr3b"), june2025()));
    // All seven rows appear even for an empty book, and the size is asserted first because back()
    // needs a list that is not empty.
    ASSERT_EQ(nothing.size(), 7);
    EXPECT_EQ(nothing.back(),
              (QStringList{"Net tax payable", "", "0.00", "0.00", "0.00", "0.00", "0.00"}));
}

// Heads as IGST, CGST, SGST, cess.
TEST(GstReports, SetOffPaysEachHeadByTheOrderOfTheLaw)
{
    struct Case
    {
        const char *name;
        // The four arrays are listed in this order in each case below: what is owed, the credit at
        // hand, the cash due and the credit left over.
        std::array<std::int64_t, 4> liability, credit, cash, carried;
    };
    const Case cases[] = {
        // A month's IGST credit beyond its IGST pays CGST and SGST before their own credit does.
        {"igst credit to cgst and sgst",
         {10'00, 20'00, 20'00, 0},
         {24'60, 7'60, 7'60, 0},
         {0, 0, 10'20, 0},
         {0, 0, 0, 0}},
        // Its own credit is used up first: the rest of IGST credit still goes to CGST.
        {"igst used before own credit",
         {0, 10'00, 10'00, 0},
         {4'00, 10'00, 10'00, 0},
         {0, 0, 0, 0},
         {0, 4'00, 0, 0}},
        {"cgst credit pays igst",
         {5'00, 5'00, 5'00, 0},
         {2'00, 10'00, 1'00, 0},
         {0, 0, 4'00, 0},
         {0, 2'00, 0, 0}},
        {"sgst credit pays igst", {5'00, 0, 0, 0}, {0, 0, 3'00, 0}, {2'00, 0, 0, 0}, {0, 0, 0, 0}},
        {"never cgst against sgst",
         {0, 0, 10'00, 0},
         {0, 10'00, 0, 0},
         {0, 0, 10'00, 0},
         {0, 10'00, 0, 0}},
        {"credit beyond every head",
         {1'00, 1'00, 1'00, 0},
         {10'00, 2'00, 0, 0},
         {0, 0, 0, 0},
         {7'00, 2'00, 0, 0}},
        {"cess only against cess",
         {0, 5'00, 5'00, 2'00},
         {0, 0, 0, 8'00},
         {0, 5'00, 5'00, 0},
         {0, 0, 0, 6'00}},
        {"debit notes beyond bills are tax",
         {0, 2'00, 2'00, 0},
         {0, -3'00, -3'00, 0},
         {0, 5'00, 5'00, 0},
         {0, 0, 0, 0}},
        {"credit notes beyond sales pay nothing",
         {-4'00, -1'00, -1'00, 0},
         {1'00, 1'00, 1'00, 0},
         {0, 0, 0, 0},
         {1'00, 1'00, 1'00, 0}},
        {"nothing", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    // The leading 0 fills the field ahead of the four heads. The helper below reads the heads back
    // by name, so a change in their order would show up as a failing case.
    const auto heads = [](const std::array<std::int64_t, 4> &h) {
        return Gstr3bHeads{0, h[0], h[1], h[2], h[3]};
    };
    const auto array = [](const Gstr3bHeads &h) {
        return std::array<std::int64_t, 4>{h.igstPaise, h.cgstPaise, h.sgstPaise, h.cessPaise};
    };
    for (const Case &c : cases) {
        // Puts the case's name into any failure message inside the loop.
        SCOPED_TRACE(c.name);
        const Gstr3bSetOff setOff = gstr3bSetOff(heads(c.liability), heads(c.credit));
        EXPECT_EQ(array(setOff.cash), c.cash);
        EXPECT_EQ(array(setOff.carriedForward), c.carried);
        // What is owed is either paid by credit or in cash, never more.
        std::int64_t owed = 0, given = 0;
        // Negative credits count as owed and negative liabilities as nothing, matching the cases
        // above. The loop also covers cess, so tax() has to include it.
        for (int i = 0; i < 4; ++i) {
            owed +=
                std::max<std::int64_t>(c.liability[i], 0) + std::max<std::int64_t>(-c.credit[i], 0);
            given += std::max<std::int64_t>(c.credit[i], 0);
        }
        // In the first case 50.00 is owed and 39.80 given with nothing carried, leaving 10.20. In
        // the cess case it is 12.00 − (8.00 − 6.00) = 10.00.
        EXPECT_EQ(owed - (given - setOff.carriedForward.tax()), setOff.cash.tax());
    }
}

// Unlike the net tax reports, this one shows sales alone: 122802.00 at 18%, which is 200.00 more
// than the net figure because the two credit notes stay out.
TEST(GstReports, SalesSummaryCountsSalesAndLeavesCreditNotesOut)
{
    GstShop shop;
    const ReportTable table = runReport(shop.t, gstReport("summary"), june2025());
    EXPECT_EQ(table.title, QStringLiteral("Sales summary"));
    // The six are the live sales; the deleted bill and the credit notes are not counted. The note
    // ends on 30 June, while the stored period below keeps the exclusive 1 July.
    EXPECT_EQ(table.note, QStringLiteral("01/06/2025 to 30/06/2025 · 6 invoices"));
    EXPECT_EQ(cellsOf(table),
              (QList<QStringList>{{"5%", "2500.00", "0.00", "0.00", "125.00", "125.00"},
                                  {"18%", "122802.00", "243.18", "243.18", "21618.00", "22104.36"},
                                  {"", "125302.00", "243.18", "243.18", "21743.00", "22229.36"}}));
    ASSERT_TRUE(gstSummaryPeriodOf(table).has_value());
    EXPECT_EQ(gstSummaryPeriodOf(table)->toMillis, day(2025, 7, 1));

    // Covers the optional cess column and the singular in the note. As in the HSN table, the last
    // column leaves cess out: 14.00 + 14.00 = 28.00.
    const std::vector<SalesRateRow> withCess{{2800, 10000, 1400, 1400, 0, 1200}};
    const ReportTable cess = buildSalesSummaryTable(withCess, 1, QStringLiteral("P"));
    EXPECT_EQ(cess.note, QStringLiteral("P · 1 invoice"));
    EXPECT_EQ(cellsOf(cess),
              (QList<QStringList>{{"28%", "100.00", "14.00", "14.00", "0.00", "12.00", "28.00"},
                                  {"", "100.00", "14.00", "14.00", "0.00", "12.00", "28.00"}}));
}

// Uses its own purchases to check the split between suppliers with and without a GSTIN, since only
// the former, together with claimed expenses, may give credit.
TEST(GstReports, Gstr2GroupsBillsBySupplierAndAddsExpenseCredit)
{
    TestDatabase t;
    const ReportFilters june = june2025();
    t.run([](Connection &c) {
        // The company's state is 29 and the expense vendor's number starts with 07, which is why
        // that expense's 180.00 is expected under IGST.
        addCompany(c, QStringLiteral("29ABCDE1234F1Z5"), QStringLiteral("29"), true);
        const std::int64_t zeta =
            addGstParty(c, QStringLiteral("zeta traders"), QString(), QStringLiteral("vendor"));
        const std::int64_t alpha =
            addGstParty(c, QStringLiteral("Alpha Stores"), QStringLiteral("29AAAPA1234B1Z6"),
                        QStringLiteral("vendor"));
        std::int64_t id = GstShop::bill(c, "purchase", "Z-1", 2, zeta, 118000, nullptr);
        addGstLine(
            c, id,
            {{}, QStringLiteral("1"), QStringLiteral("pcs"), 1000, 1800, 100000, 9000, 9000});
        id = GstShop::bill(c, "purchase", "A-1", 3, alpha, 129800, nullptr);
        addGstLine(
            c, id,
            {{}, QStringLiteral("1"), QStringLiteral("pcs"), 1000, 1800, 100000, 9000, 9000});
        // The charge joins its bill's single row: 1000.00 + 100.00 taxable, and 90.00 + 9.00 for
        // CGST and for SGST.
        addGstCharge(c, id, 1800, 10000, 900, 900, 0);
        // The return cancels the bill Z-1 exactly. Both must still be listed, with a subtotal of
        // zero beneath them.
        id = GstShop::bill(c, "purchase_return", "ZD-1", 4, zeta, -118000, nullptr);
        addGstLine(
            c, id,
            {{}, QStringLiteral("1"), QStringLiteral("pcs"), 1000, 1800, -100000, -9000, -9000});
        id = GstShop::bill(c, "purchase", "N-1", 5, {}, 5000, nullptr);
        addGstLine(c, id, {{}, QStringLiteral("1"), QStringLiteral("pcs"), 1000, 0, 5000});
        // A vendor of Delhi: IGST. The second claims without a vendor GSTIN and gives nothing.
        for (const char *gstin : {"07BBBPB5678C1Z2", ""}) {
            const std::int64_t expense = addExpense(c, [](ExpenseSpec &e) {
                e.date = day(2025, 6, 9);
                e.amount = 118000;
                e.itcClaimed = true;
                e.gst = 18000;
            });
            // NULLIF turns the empty string of the second pass into NULL, so that expense is
            // stored without any vendor number.
            c.execute(QStringLiteral("UPDATE expenses SET gst_rate_bps = 1800, vendor_gstin = "
                                     "NULLIF(?, '') WHERE id = ?"),
                      {QString::fromUtf8(gstin), expense});
        }
    });
    const ReportTable table = runReport(t, gstReport("gstr2"), june);
    const QString d2 = QStringLiteral("02/06/2025"), d3 = QStringLiteral("03/06/2025"),
                  d4 = QStringLiteral("04/06/2025"), d5 = QStringLiteral("05/06/2025");
    // The credit summary takes only the 1100.00 bought from Alpha Stores, and the claimed expense
    // adds 1000.00, giving 2100.00 and 99.00 + 99.00 + 180.00 = 378.00. The bill without a party
    // is grouped under a dash.
    EXPECT_EQ(
        cellsOf(table),
        (QList<QStringList>{
            {"B2B purchases", "", "", "", "", "", "", ""},
            {"Alpha Stores (29AAAPA1234B1Z6)", "", "", "", "", "", "", ""},
            {"A-1", d3, "1100.00", "99.00", "99.00", "0.00", "0.00", "1298.00"},
            {"Subtotal", "", "1100.00", "99.00", "99.00", "0.00", "0.00", "1298.00"},
            {"Total (purchases)", "", "1100.00", "99.00", "99.00", "0.00", "0.00", "1298.00"},
            {"Purchases without a supplier GSTIN (no input tax credit)", "", "", "", "", "", "",
             ""},
            {"zeta traders (—)", "", "", "", "", "", "", ""},
            {"Z-1", d2, "1000.00", "90.00", "90.00", "0.00", "0.00", "1180.00"},
            {"ZD-1", d4, "-1000.00", "-90.00", "-90.00", "0.00", "0.00", "-1180.00"},
            {"Subtotal", "", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"},
            {"— (—)", "", "", "", "", "", "", ""},
            {"N-1", d5, "50.00", "0.00", "0.00", "0.00", "0.00", "50.00"},
            {"Subtotal", "", "50.00", "0.00", "0.00", "0.00", "0.00", "50.00"},
            {"Total (no input tax credit)", "", "50.00", "0.00", "0.00", "0.00", "0.00", "50.00"},
            {"ITC rate-wise summary", "", "", "", "", "", "", ""},
            {"18%", "", "1100.00", "99.00", "99.00", "0.00", "0.00", "198.00"},
            {"Expenses (ITC)", "", "", "", "", "", "", ""},
            {"18%", "", "1000.00", "0.00", "0.00", "180.00", "", "180.00"},
            {"Total ITC", "", "2100.00", "99.00", "99.00", "180.00", "0.00", "378.00"}}));
    TestDatabase empty;
    EXPECT_TRUE(runReport(empty, gstReport("gstr2"), june).isEmpty());
}

// Checks that output tax is net of credit notes: CGST at 18% is 180.18 + 63.00 − 18.00 = 225.18.
TEST(GstReports, TaxReportSplitsOutputAndInput)
{
    GstShop shop;
    const QList<QStringList> rows = cellsOf(runReport(shop.t, gstReport("tax-report"), june2025()));
    // The expense row leaves its heads blank and adds its 180.00 to the last column only. That is
    // why total input tax reads 540.00 while the heads beside it add up to 360.00.
    EXPECT_EQ(rows,
              (QList<QStringList>{
                  {"Output tax (Sales − credit notes)", "", "", "", "", ""},
                  {"5%", "2500.00", "0.00", "0.00", "125.00", "125.00"},
                  {"18%", "122602.00", "225.18", "225.18", "21618.00", "22068.36"},
                  {"Total", "125102.00", "225.18", "225.18", "21743.00", "22193.36"},
                  {"Input tax (Purchases − debit notes, + ITC expenses)", "", "", "", "", ""},
                  {"Purchases of suppliers with a GSTIN (net of debit notes)", "", "", "", "", ""},
                  {"18%", "2000.00", "180.00", "180.00", "0.00", "360.00"},
                  {"Expenses (ITC claimed)", "", "", "", "", ""},
                  {"18%", "1000.00", "", "", "", "180.00"},
                  {"Total input tax", "3000.00", "180.00", "180.00", "0.00", "540.00"}}));
}

// The lines here have no item, so they can only be grouped by their description, and bills without
// a party fall together under one walk-in name.
TEST(GstReports, DiscountReportGroupsWalkInsAndFreeTextLines)
{
    TestDatabase t;
    t.run([](Connection &c) {
        const std::int64_t asha = addGstParty(c, QStringLiteral("Asha"), QString());
        const std::int64_t even = addGstParty(c, QStringLiteral("Even"), QString());
        // Two walk-in bills of 5.00 discount each must merge into one row of 10.00, both by party
        // and by item.
        for (const auto &[d, number] : {std::pair{2, "W-1"}, std::pair{3, "W-2"}}) {
            const std::int64_t id = GstShop::bill(c, "sales", number, d, {}, 0, nullptr);
            GstLine delivery;
            delivery.description = QStringLiteral("Delivery");
            delivery.discount = 500;
            addGstLine(c, id, delivery);
        }
        std::int64_t id = GstShop::bill(c, "sales", "A", 4, asha, 0, nullptr);
        GstLine big;
        big.discount = 2000;
        big.description = QStringLiteral("Big");
        addGstLine(c, id, big);
        id = GstShop::bill(c, "sales", "E", 5, even, 0, nullptr);
        GstLine given;
        given.discount = 300;
        addGstLine(c, id, given);
        id = GstShop::bill(c, "sales_return", "E-R", 6, even, 0, nullptr);
        // The return gives back the same 3.00, so this party and its line net to zero. Neither is
        // expected in the table, which shows that zero rows are dropped after summing.
        given.discount = -300;
        addGstLine(c, id, given);
    });
    EXPECT_EQ(cellsOf(runReport(t, gstReport("discount"), june2025())),
              (QList<QStringList>{{"By party", ""},
                                  {"Asha", "20.00"},
                                  {"Cash / Walk-in", "10.00"},
                                  {"Total", "30.00"},
                                  {"By item", ""},
                                  {"Big", "20.00"},
                                  {"Delivery", "10.00"},
                                  {"Total", "30.00"}}));
}

// Runs each registered GST report over the full month, so that a broken query or a row of the
// wrong width is caught even in reports without a test of their own above.
TEST(GstReports, EveryEntryOfTheGstGroupRuns)
{
    const auto groups = reportsByGroup();
    const auto gst = std::find_if(groups.begin(), groups.end(),
                                  [](const auto &g) { return g.first == ReportGroup::gst; });
    // The iterator is dereferenced next, so a missing group has to end the test here.
    ASSERT_NE(gst, groups.end());
    QStringList ids;
    for (const ReportDefinition &d : gst->second)
        ids << d.id;
    // The order matters as well as the content: the export checks at the end pick reports by
    // position.
    EXPECT_EQ(ids, (QStringList{"summary", "gstr1", "gstr3b", "hsn", "doc-series", "gstr2",
                                "tax-report", "tax-rate", "discount"}));
    GstShop shop;
    for (const ReportDefinition &d : gst->second) {
        const ReportTable table = runReport(shop.t, d, june2025());
        EXPECT_FALSE(table.isEmpty()) << d.id.toStdString();
        // Section headings and subtotals must be padded to the full width too, since each row has
        // to supply one cell per column.
        for (const ReportRow &row : table.rows)
            EXPECT_EQ(row.cells.size(), table.columns.size()) << d.id.toStdString();
    }
    // Position 0 is the sales summary and position 1 the GSTR-1 report, as fixed by the list of
    // ids above. at() throws if a report has no extra export.
    EXPECT_EQ(gst->second[0].extraExports.at(0).label, QStringLiteral("Tally XML"));
    EXPECT_EQ(gst->second[1].extraExports.at(0).label, QStringLiteral("GSTR-1 JSON"));
}

} // namespace
} // namespace tarsin
