/*
 * These tests check how profit reports cost each sale from the item's purchase price, and what
 * they show when that price cannot be known. Two shops supply the data: one outside GST rules with
 * returns, unpriced and deleted items, and one whose prices and expenses contain input tax.
 * Reports are run by id over a period whose end is exclusive, then compared as formatted text.
 * Amounts are in paise and quantities in thousandths, so 1000 is one piece and 333 a third of one.
 */
#include "reports/profitability_reports.h"

#include <gtest/gtest.h>

#include "gst_fixture.h"

namespace tarsin {
namespace {

using namespace test;
using namespace test::reports;

// March 2025: a pen costing ₹75 sold and returned, a bag without a purchase price, a cap that
// was deleted after it was sold and a free-text line.
struct ProfitShop
{
    TestDatabase t;
    std::vector<ReportDefinition> reports = profitabilityReportDefinitions();

    ProfitShop()
    {
        t.run([](Connection &c) {
            const std::int64_t asha = addParty(c, QStringLiteral("Asha"));
            const std::int64_t pen =
                addItem(c, QStringLiteral("Pen"), [](ItemSpec &i) { i.purchasePrice = 7500; });
            const std::int64_t bag = addItem(c, QStringLiteral("Bag"));
            const std::int64_t cap =
                addItem(c, QStringLiteral("Cap"), [](ItemSpec &i) { i.purchasePrice = 100; });
            const std::int64_t s1 = addInvoice(
                c, {"sales", "S1", day(2025, 3, 5), asha, 10000, 0, 0, 0, 0, 10000, 0, "unpaid"});
            addLine(c, s1, pen, 1000, 10000);
            const std::int64_t s2 = addInvoice(
                c, {"sales", "S2", day(2025, 3, 6), {}, 25000, 0, 0, 0, 0, 25000, 0, "unpaid"});
            // This line names no item, so it has no cost. That alone makes the cost of the whole
            // bill S2 unknown, although its pens could be costed.
            addLine(c, s2, std::nullopt, 1000, 5000);
            addLine(c, s2, pen, 2000, 20000);
            const std::int64_t r1 = addInvoice(c, {"sales_return", "R1", day(2025, 3, 7), asha,
                                                   -3000, 0, 0, 0, 0, -3000, 0, "unpaid"});
            // The quantity of a return stays positive while its amount is negative; the sign of
            // the cost comes from the kind of bill.
            addLine(c, r1, pen, 333, -3000);
            const std::int64_t s3 = addInvoice(
                c, {"sales", "S3", day(2025, 3, 8), asha, 5000, 0, 0, 0, 0, 5000, 0, "unpaid"});
            addLine(c, s3, bag, 1000, 4000);
            addLine(c, s3, cap, 333, 1000);
            // Deleted only after its line is stored, so the bill still refers to an item that is
            // no longer live.
            softDelete(c, "items", cap);
            const std::int64_t purchase = addInvoice(
                c, {"purchase", "P1", day(2025, 3, 5), {}, 90000, 0, 0, 0, 0, 90000, 0, "unpaid"});
            // A purchase bill must not count as a sale, nor change the cost, which comes from the
            // item's purchase price.
            addLine(c, purchase, pen, 12000, 90000);
            const std::int64_t rent = addExpenseCategory(c, QStringLiteral("Rent"));
            addExpense(c, [&](ExpenseSpec &e) {
                e.categoryId = rent;
                e.date = day(2025, 3, 9);
                e.amount = 1500;
            });
            // It shares the category Rent with the expense above, so a report that split by
            // category instead of kind would mix the two.
            addExpense(c, [&](ExpenseSpec &e) {
                e.kind = QStringLiteral("other_income");
                e.categoryId = rent;
                e.date = day(2025, 3, 9);
                e.amount = 500;
            });
        });
    }
    ReportTable run(const char *id, ReportFilters filters = march2025())
    {
        return runReport(t, findReport(reports, id), filters);
    }
};

TEST(LineCost, AddsTheHalfAfterTheSign)
{
    // 333 × 100 / 1000 is 33.3 paise; adding a half gives 33.8, and dropping the fraction leaves
    // 33.
    EXPECT_EQ(lineCostPaise(false, 333, 100), 33);
    // For a return the half is added to −33.3, giving −32.8, and the fraction is dropped towards
    // zero, hence −32 and not −33.
    EXPECT_EQ(lineCostPaise(true, 333, 100), -32);
    // An exact half shows the asymmetry: −2497.5 + 0.5 is −2497, one paisa short of the 2498 that
    // the same sale would cost.
    EXPECT_EQ(lineCostPaise(true, 333, 7500), -2497);
}

TEST(BillProfit, CostsEachSaleAndFlagsUnknownCosts)
{
    ProfitShop shop;
    // A single unknown cost blanks the cost, profit and margin of its bill and of the totals,
    // while sales still add up: 100 + 250 − 30 + 50 = 370. R1 loses 30.00 − 24.97 = 5.03 and shows
    // no margin.
    EXPECT_EQ(cellsOf(shop.run("bill-profit")),
              (QList<QStringList>{
                  {"05/03/2025", "S1", "Asha", "Sale", "100.00", "75.00", "25.00", "25%", ""},
                  {"06/03/2025", "S2", "", "Sale", "250.00", "", "", "", "Cost unknown"},
                  {"07/03/2025", "R1", "Asha", "Return", "-30.00", "-24.97", "-5.03", "", "Return"},
                  {"08/03/2025", "S3", "Asha", "Sale", "50.00", "", "", "", "Cost unknown"},
                  {"", "Total", "", "", "370.00", "", "", "", "Some costs unknown"},
              }));
    // A period without bills yields no rows and no totals row either, so callers must test for
    // totals before using them.
    const ReportTable quiet = shop.run("bill-profit", period(day(2025, 2, 1), day(2025, 3, 1)));
    EXPECT_TRUE(quiet.isEmpty());
    EXPECT_FALSE(quiet.totals);
}

TEST(BillProfit, TotalsShowTheMarginWhenEveryCostIsKnown)
{
    ProfitShop shop;
    // The end is exclusive, so S2, dated 6 March, stays out and S1 alone makes up the totals.
    const ReportTable table = shop.run("bill-profit", period(day(2025, 3, 5), day(2025, 3, 6)));
    EXPECT_EQ(exportRow(table, *table.totals),
              (QStringList{"", "Total", "", "", "100.00", "75.00", "25.00", "25%", ""}));
}

TEST(ItemProfit, GroupsLiveItemsAndLeavesOutFreeTextAndDeletedOnes)
{
    ProfitShop shop;
    // Pen: 1 + 2 − 0.333 sold; cost 75.00 + 150.00 − 24.97 = 200.03; margin 69.97 / 270.
    EXPECT_EQ(cellsOf(shop.run("item-profit")),
              (QList<QStringList>{
                  {"Bag", "pcs", "1", "40.00", "", "", ""},
                  {"Pen", "pcs", "2.667", "270.00", "200.03", "69.97", "25.91%"},
                  {"Total", "", "3.667", "310.00", "", "", ""},
              }));
}

TEST(SimplePnl, SplitsKnownAndUnknownCostSalesAndAddsExpensesAndIncome)
{
    ProfitShop shop;
    const ReportTable table = shop.run("simple-pnl");
    EXPECT_EQ(table.title, QStringLiteral("Profit & Loss"));
    // Unknown-cost revenue is the free-text line, the bag and the deleted cap: 50 + 40 + 10 =
    // 100.00. It is shown but kept out of gross profit, which is 270.00 − 200.03 = 69.97; net
    // profit is then 69.97 − 15.00 + 5.00 = 59.97.
    EXPECT_EQ(cellsOf(table), (QList<QStringList>{
                                  {"SALES", ""},
                                  {"Net sales (taxable)", "270.00"},
                                  {"COGS (known cost)", "-200.03"},
                                  {"Revenue with unknown cost", "100.00"},
                                  {"GROSS PROFIT", "69.97"},
                                  {"", ""},
                                  {"OTHER", ""},
                                  {"Expenses", "-15.00"},
                                  {"Other income", "5.00"},
                                  {"", ""},
                                  {"NET PROFIT", "59.97"},
                              }));
    // With nothing to report, the rows for unknown cost, expenses and other income vanish, while
    // the headings, sales, cost and profit rows stay at zero.
    const ReportTable quiet = shop.run("simple-pnl", period(day(2025, 2, 1), day(2025, 3, 1)));
    EXPECT_EQ(cellsOf(quiet), (QList<QStringList>{{"SALES", ""},
                                                  {"Net sales (taxable)", "0.00"},
                                                  {"COGS (known cost)", "0.00"},
                                                  {"GROSS PROFIT", "0.00"},
                                                  {"", ""},
                                                  {"OTHER", ""},
                                                  {"", ""},
                                                  {"NET PROFIT", "0.00"}}));
}

// A GST shop buys oil at ₹118 with 18 % GST in the price and sells two at ₹120 each before
// GST, with ₹5 of freight on the bill; its rent of ₹11.80 carries ₹1.80 of claimed GST from a
// landlord with a GSTIN, its tea of ₹11.80 a claim of ₹1.80 with no vendor GSTIN (all cost).
QList<QList<QStringList>> gstShopProfits(bool gstRegistered)
{
    TestDatabase t;
    t.run([gstRegistered](Connection &c) {
        addCompany(c, QStringLiteral("29ABCDE1234F1Z5"), QStringLiteral("29"), gstRegistered);
        const std::int64_t oil = addItem(c, QStringLiteral("Oil"), [](ItemSpec &i) {
            i.purchasePrice = 11800;
            i.taxRateBps = 1800;
        });
        // The bill total is the oil with its tax plus the freight with its tax: 24000 + 4320 + 500
        // + 90 = 28910.
        const std::int64_t sale = addInvoice(
            c, {"sales", "S1", day(2025, 3, 5), {}, 24000, 0, 0, 0, 0, 28910, 0, "unpaid"});
        addLine(c, sale, oil, 2000, 24000);
        addGstCharge(c, sale, 1800, 500, 45, 45, 0);
        const std::int64_t rent = addExpenseCategory(c, QStringLiteral("Rent"));
        // The two expenses are alike except for the vendor's GSTIN, so any difference in their
        // cost comes from that alone.
        for (const char *gstin : {"29DDDPD3456E1Z4", ""}) {
            const std::int64_t expense = addExpense(c, [&](ExpenseSpec &e) {
                e.categoryId = rent;
                e.date = day(2025, 3, 9);
                e.amount = 1180;
                e.itcClaimed = true;
                e.gst = 180;
            });
            // NULLIF stores an empty parameter as NULL, so an expense without a GSTIN holds no
            // value at all.
            c.execute(QStringLiteral("UPDATE expenses SET gst_rate_bps = 1800, vendor_gstin = "
                                     "NULLIF(?, '') WHERE id = ?"),
                      {QString::fromUtf8(gstin), expense});
        }
    });
    const std::vector<ReportDefinition> reports = profitabilityReportDefinitions();
    QList<QList<QStringList>> out;
    // The order of these ids fixes the indexes that the test below uses: 0 for the profit and
    // loss, 1 for bills, 2 for items.
    for (const char *id : {"simple-pnl", "bill-profit", "item-profit"})
        out << cellsOf(runReport(t, findReport(reports, id), march2025()));
    return out;
}

TEST(Profit, AGstShopCostsWithoutTheInputTaxItClaimsAndCountsCharges)
{
    const QList<QList<QStringList>> gst = gstShopProfits(true);
    // A price of 118.00 with 18 % in it costs 100.00, so two cost 200.00. The rent counts 11.80 −
    // 1.80 = 10.00 and the tea its full 11.80, together 21.80.
    EXPECT_EQ(gst[0], (QList<QStringList>{{"SALES", ""},
                                          {"Net sales (taxable)", "240.00"},
                                          {"COGS (known cost)", "-200.00"},
                                          {"Additional charges (freight, packing)", "5.00"},
                                          {"GROSS PROFIT", "45.00"},
                                          {"", ""},
                                          {"OTHER", ""},
                                          {"Expenses", "-21.80"},
                                          {"", ""},
                                          {"NET PROFIT", "23.20"}}));
    ASSERT_EQ(gst[1].size(), 2);
    // Freight is part of the bill's revenue: 240.00 + 5.00 = 245.00.
    EXPECT_EQ(gst[1][0].mid(4, 3), (QStringList{"245.00", "200.00", "45.00"}));
    ASSERT_EQ(gst[2].size(), 2);
    // Freight belongs to no item, so the item report earns 5.00 less than the bill report.
    EXPECT_EQ(gst[2][0].mid(3, 3), (QStringList{"240.00", "200.00", "40.00"}));

    // A shop outside GST bears the tax: its costs stay as paid.
    const QList<QList<QStringList>> plain = gstShopProfits(false);
    // Two at the full 118.00 cost 236.00, and both expenses below count whole: 2 × 11.80 = 23.60.
    EXPECT_EQ(plain[0].at(2), (QStringList{"COGS (known cost)", "-236.00"}));
    EXPECT_EQ(plain[0].at(7), (QStringList{"Expenses", "-23.60"}));
    EXPECT_EQ(plain[1][0].mid(4, 3), (QStringList{"245.00", "236.00", "9.00"}));
}

} // namespace
} // namespace tarsin
