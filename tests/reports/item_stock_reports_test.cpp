/*
 * Runs the item stock reports for March 2025 on one small seeded shop and compares the displayed
 * cells row by row. The shop keeps current stock, stock movements and invoices as separate
 * records: the summary and low-stock reports show current stock, the detail reports walk the
 * movements, and the sale totals come from invoice lines. The seeded figures must therefore agree
 * with each other, and tests that need a mismatch create it after the first checks. Quantities are
 * in thousandths and prices in paise.
 */
#include "reports/item_stock_reports.h"

#include <gtest/gtest.h>

#include "report_fixture.h"

namespace tarsin {
namespace {

using namespace test;
using namespace test::reports;

// Each item stands for one edge of the reports: a full history, zero stock, negative stock, stock
// equal to the threshold, a sale price alone, and a service.
struct StockShop
{
    TestDatabase t;
    std::int64_t bolt = 0, oil = 0, repair = 0;
    // Held as a member because run looks definitions up in it by id, so it has to live as long as
    // the shop.
    std::vector<ReportDefinition> reports = itemStockReportDefinitions();

    StockShop()
    {
        t.run([this](Connection &c) {
            // Current stock is stored, not derived, so it must match the opening stock plus the
            // movements below: 10 + 5 - 2 - 0.5 - 1 = 11.5. Changing a movement without this
            // figure would bring up the reconciliation warning.
            bolt = addItem(c, QStringLiteral("Bolt"), [](ItemSpec &i) {
                i.purchasePrice = 50;
                i.salePrice = 80;
                i.openingMilli = 10000;
                i.currentMilli = 11500;
                i.thresholdMilli = 12000;
                i.hsn = QStringLiteral("7318");
                i.taxRateBps = 1800;
            });
            // Dated before March, so it counts towards the opening balance of the period: 10 + 5 =
            // 15.
            addMovement(c, bolt, QStringLiteral("purchase"), 5000, day(2025, 2, 5));
            addMovement(c, bolt, QStringLiteral("sale"), -2000, day(2025, 3, 10));
            addMovement(c, bolt, QStringLiteral("adjustment"), -500, day(2025, 3, 20));
            addMovement(c, bolt, QStringLiteral("sale"), -1000, day(2025, 4, 5));
            // Has a price but no stock, and so must not appear in the summary.
            addItem(c, QStringLiteral("Apple"), [](ItemSpec &i) { i.purchasePrice = 10; });
            addItem(c, QStringLiteral("Nut"), [](ItemSpec &i) {
                i.purchasePrice = 50;
                i.currentMilli = -2000;
                i.thresholdMilli = 1000;
            });
            oil = addItem(c, QStringLiteral("Oil"), [](ItemSpec &i) {
                i.unit = QStringLiteral("ltr");
                i.purchasePrice = 333;
                i.currentMilli = 1500;
                // Equal to the current stock, so Oil must stay out of the low-stock list.
                i.thresholdMilli = 1500;
            });
            // Oil gets its opening stock as a movement inside the period, where Bolt has it on the
            // item itself.
            addMovement(c, oil, QStringLiteral("opening"), 1500, day(2025, 3, 2));
            addItem(c, QStringLiteral("Screw"), [](ItemSpec &i) {
                i.salePrice = 25;
                i.currentMilli = 4000;
                i.thresholdMilli = 0;
            });
            repair = addItem(c, QStringLiteral("Repair"), [](ItemSpec &i) {
                i.isService = true;
                i.currentMilli = 1000;
            });
            // Adding an invoice does not replace the stock movement: the sale of 2 bolts on the
            // same day is seeded separately above.
            const std::int64_t sale = addInvoice(
                c, {"sales", "S1", day(2025, 3, 10), {}, 16000, 0, 0, 0, 0, 16000, 0, "unpaid"});
            addLine(c, sale, bolt, 2000, 16000);
            const std::int64_t credit = addInvoice(c, {"sales_return",
                                                       "R1",
                                                       day(2025, 3, 15),
                                                       {},
                                                       -4000,
                                                       0,
                                                       0,
                                                       0,
                                                       0,
                                                       -4000,
                                                       0,
                                                       "unpaid"});
            // The returned quantity is positive while its amount is negative, so the report must
            // take the direction from the invoice type. No movement is seeded for it, so the
            // ledger does not show it.
            addLine(c, credit, bolt, 500, -4000);
        });
    }
    // The period is fixed to March 2025; leaving out the item stands for a user who has not picked
    // one yet.
    ReportTable run(const char *id, std::optional<std::int64_t> item = {})
    {
        ReportFilters filters = march2025();
        filters.itemId = item;
        return runReport(t, findReport(reports, id), filters);
    }
};

TEST(StockSummary, ValuesNonZeroGoodsAtPurchaseOrSalePrice)
{
    StockShop shop;
    // Nut: (−2000 × 50 + 500) / 1000 truncates to −99; Oil: (1500 × 333 + 500) / 1000 = 500.
    EXPECT_EQ(cellsOf(shop.run("stock-summary")), (QList<QStringList>{
                                                      {"Bolt", "", "11.5", "pcs", "0.50", "5.75"},
                                                      {"Nut", "", "-2", "pcs", "0.50", "-0.99"},
                                                      {"Oil", "", "1.5", "ltr", "3.33", "5.00"},
                                                      {"Screw", "", "4", "pcs", "", ""},
                                                      {"Total", "", "15", "", "", "9.76"},
                                                  }));
    // Items without a sale price keep their row with blank price and value, and add nothing to the
    // total: 9.20 + 1.00 = 10.20. The quantity total still covers them.
    EXPECT_EQ(cellsOf(shop.run("stock-summary-sale-value")),
              (QList<QStringList>{
                  {"Bolt", "", "11.5", "pcs", "0.80", "9.20"},
                  {"Nut", "", "-2", "pcs", "", ""},
                  {"Oil", "", "1.5", "ltr", "", ""},
                  {"Screw", "", "4", "pcs", "0.25", "1.00"},
                  {"Total", "", "15", "", "", "10.20"},
              }));
}

TEST(LowStock, ListsGoodsStrictlyBelowTheirThresholdLargestGapFirst)
{
    StockShop shop;
    // The gap is threshold less stock: 1 - (-2) = 3 for Nut and 12 - 11.5 = 0.5 for Bolt. Stock
    // and threshold have no total, while the value does: -0.99 + 5.75 = 4.76.
    EXPECT_EQ(cellsOf(shop.run("low-stock")), (QList<QStringList>{
                                                  {"Nut", "pcs", "-2", "1", "3", "-0.99"},
                                                  {"Bolt", "pcs", "11.5", "12", "0.5", "5.75"},
                                                  {"Total", "", "", "", "3.5", "4.76"},
                                              }));
}

TEST(StockDetail, WalksThePeriodsMovementsFromTheBalanceBeforeIt)
{
    StockShop shop;
    const ReportTable bolt = shop.run("stock-detail", shop.bolt);
    EXPECT_EQ(bolt.title, QStringLiteral("Stock detail — Bolt"));
    // A later sale (5 April) is part of today's stock; a correct item never warns.
    EXPECT_EQ(cellsOf(bolt), (QList<QStringList>{
                                 {"", "Opening", "", "", "15"},
                                 {"10/03/2025", "Sale", "", "2", "13"},
                                 {"20/03/2025", "Adjustment", "", "0.5", "12.5"},
                                 {"", "Closing", "", "", "12.5"},
                             }));
    // The first Opening row is the balance before March, which is zero; the second is the movement
    // of that type, shown without its date.
    EXPECT_EQ(cellsOf(shop.run("stock-detail", shop.oil)),
              (QList<QStringList>{{"", "Opening", "", "", "0"},
                                  {"", "Opening", "1.5", "", "1.5"},
                                  {"", "Closing", "", "", "1.5"}}));

    // Changes the stored stock without a movement, so the two no longer agree.
    shop.t.run([&](Connection &c) { setStock(c, shop.bolt, 99000); });
    const ReportTable broken = shop.run("stock-detail", shop.bolt);
    // The warning compares the whole ledger, 11.5 including the April sale, with the stored 99.
    // Using the March closing balance of 12.5 would raise it for correct items too.
    EXPECT_EQ(exportRow(broken, broken.rows.back()),
              (QStringList{"", "⚠ Reconciled: 11.5 ≠ current 99", "", "", ""}));

    const ReportTable none = shop.run("stock-detail");
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.note, QStringLiteral("Select an item to view movements"));
    // Done last because a soft-deleted item loses its name in the title and its movements in the
    // rows, leaving both balances at zero.
    shop.t.run([&](Connection &c) { softDelete(c, "items", shop.oil); });
    const ReportTable deleted = shop.run("stock-detail", shop.oil);
    EXPECT_EQ(deleted.title, QStringLiteral("Stock detail — (deleted)"));
    EXPECT_EQ(cellsOf(deleted),
              (QList<QStringList>{{"", "Opening", "", "", "0"}, {"", "Closing", "", "", "0"}}));
}

TEST(ItemDetail, ProfilesTheItemWithItsLedgerAndTrade)
{
    StockShop shop;
    // Sold quantity and amount are net of the return: 2 - 0.5 = 1.5 and 160.00 - 40.00 = 120.00,
    // although the ledger shows the full sale of 2. The February purchase is a movement without an
    // invoice, so no purchase totals appear.
    const ReportTable bolt = shop.run("item-detail", shop.bolt);
    EXPECT_EQ(bolt.title, QStringLiteral("Item detail — Bolt"));
    EXPECT_EQ(cellsOf(bolt), (QList<QStringList>{
                                 {"Item profile", ""},
                                 {"Name", "Bolt"},
                                 {"Unit", "pcs"},
                                 {"HSN/SAC", "7318"},
                                 {"Tax rate", "18%"},
                                 {"Opening stock", "10"},
                                 {"Current stock", "11.5"},
                                 {"Low stock threshold", "12"},
                                 {"Purchase price", "₹0.50"},
                                 {"Sale price", "₹0.80"},
                                 {"", ""},
                                 {"Movement ledger", ""},
                                 {"", "Opening → 15"},
                                 {"10/03/2025  Sale", "13"},
                                 {"20/03/2025  Adjustment", "12.5"},
                                 {"", "Closing → 12.5"},
                                 {"", ""},
                                 {"Sale / Purchase totals", ""},
                                 {"Sold qty", "1.5"},
                                 {"Sale amount", "₹120.00"},
                             }));
    // A service is treated as having no stock profile even though it has a stored quantity. The
    // note then shows the period, unlike the prompt given when no item is picked.
    const ReportTable service = shop.run("item-detail", shop.repair);
    EXPECT_EQ(service.title, QStringLiteral("Item detail"));
    EXPECT_TRUE(service.isEmpty());
    EXPECT_EQ(service.note, QStringLiteral("01/03/2025 to 31/03/2025"));
    EXPECT_EQ(shop.run("item-detail").note, QStringLiteral("Select an item"));
}

} // namespace
} // namespace tarsin
