/*
 * Runs the expense report and the cash-flow report over one small set of stored expenses and
 * payments and compares every printed cell. The shared shop fills March for the expense report,
 * April for the cash flow and a single expense in May, so each test picks its data by period. Most
 * entries stand for one rule, such as unclaimed GST, a deleted category or a bounced cheque, so
 * changing an amount changes subtotals and totals in the expected tables.
 */
#include "reports/expense_reports.h"

#include <gtest/gtest.h>

#include "report_fixture.h"

namespace tarsin {
namespace {

using namespace test;
using namespace test::reports;

// The database is declared before the constructor body uses it, so the shop is fully stocked once
// constructed. Each test makes its own and cannot disturb the other.
struct ExpenseShop
{
    TestDatabase t;
    std::vector<ReportDefinition> reports = expenseReportDefinitions();

    ExpenseShop()
    {
        t.run([](Connection &c) {
            const std::int64_t rent = addExpenseCategory(c, QStringLiteral("Rent"));
            // The lower-case name is deliberate data: an order by character code would place it
            // after "Rent", while the report puts it between "Bank charges" and "Old".
            const std::int64_t power = addExpenseCategory(c, QStringLiteral("electricity"));
            const std::int64_t bank = addExpenseCategory(c, QStringLiteral("Bank charges"));
            const std::int64_t old = addExpenseCategory(c, QStringLiteral("Old"));
            const std::int64_t income =
                addExpenseCategory(c, QStringLiteral("Interest"), QStringLiteral("other_income"));
            // Sets the three values that every entry needs, then lets `more` change the rest.
            // Entries that name no method show up as "cash" in the report.
            const auto spend = [&](std::int64_t category, std::int64_t date, std::int64_t amount,
                                   const std::function<void(ExpenseSpec &)> &more = {}) {
                addExpense(c, [&](ExpenseSpec &e) {
                    e.categoryId = category;
                    e.date = date;
                    e.amount = amount;
                    if (more)
                        more(e);
                });
            };
            // Claimed GST is shown beside the gross amount and not taken off it: 118000 paise
            // prints as 1180.00 with 180.00 in the GST column.
            spend(rent, day(2025, 3, 5), 118000, [](ExpenseSpec &e) {
                e.itcClaimed = true;
                e.gst = 18000;
                e.notes = QStringLiteral("March rent");
            });
            // The 9000 of GST is stored but not claimed, so the report leaves the cell blank and
            // the subtotal shows 0.00.
            spend(power, day(2025, 3, 6), 50000, [](ExpenseSpec &e) {
                e.gst = 9000; // not claimed
                e.method = QStringLiteral("upi");
            });
            // Claimed, but with no GST amount set: this also gives a blank cell.
            spend(bank, day(2025, 3, 7), 1000, [](ExpenseSpec &e) {
                e.itcClaimed = true;
                e.method = QStringLiteral("bank");
            });
            spend(rent, day(2025, 3, 8), 2000);
            // Category 0 matches none of the categories added above, and the report lists the
            // expense as "Uncategorised".
            spend(0, day(2025, 3, 9), 300);
            spend(old, day(2025, 3, 9), 400);
            // The category is deleted after its expense is stored. The report must still show the
            // expense under the name "Old".
            softDelete(c, "expense_categories", old);
            // Other income shares the entry form with expenses but must stay out of the expense
            // report; its 50.00 is not part of the 1717.00 total.
            spend(income, day(2025, 3, 9), 5000,
                  [](ExpenseSpec &e) { e.kind = QStringLiteral("other_income"); });

            // April: the cash-flow example.
            addPayment(c, {"in", 50000, day(2025, 4, 2), "cash", {}, {}, {}});
            addPayment(c, {"in", 30000, day(2025, 4, 3), "upi", {}, {}, {}});
            // The bounced cheque is left out of the cash flow while the open one below counts, so
            // the cheque line reads 100.00 and not 300.00.
            addPayment(c, {"in", 20000, day(2025, 4, 3), "cheque", {}, {}, "bounced"});
            addPayment(c, {"in", 10000, day(2025, 4, 4), "cheque", {}, {}, "open"});
            spend(income, day(2025, 4, 5), 20000,
                  [](ExpenseSpec &e) { e.kind = QStringLiteral("other_income"); });
            spend(rent, day(2025, 4, 6), 40000);
            // The only entry in May, which gives a month with money going out and none coming in.
            spend(rent, day(2025, 5, 6), 100);
        });
    }
    // Looks the report up by its id among the definitions and runs it on this shop's database, for
    // March 2025 unless other filters are given.
    ReportTable run(const char *id, ReportFilters filters = march2025())
    {
        return runReport(t, findReport(reports, id), filters);
    }
};

TEST(ExpenseReport, GroupsByCategoryInCaseFreeOrderWithSubtotals)
{
    ExpenseShop shop;
    const ReportTable table = shop.run("expense-report");
    EXPECT_EQ(table.note, QStringLiteral("01/03/2025 to 31/03/2025 · Amounts are gross "
                                         "(GST-inclusive where ITC is claimed)."));
    // Rows within a category run by date, as the two for Rent show. Subtotals print 0.00 where
    // single rows leave the GST blank. The total is 10 + 500 + 4 + 1200 + 3 = 1717.00.
    EXPECT_EQ(cellsOf(table), (QList<QStringList>{
                                  {"07/03/2025", "Bank charges", "10.00", "", "bank", ""},
                                  {"", "Subtotal — Bank charges", "10.00", "0.00", "", ""},
                                  {"06/03/2025", "electricity", "500.00", "", "upi", ""},
                                  {"", "Subtotal — electricity", "500.00", "0.00", "", ""},
                                  {"09/03/2025", "Old", "4.00", "", "cash", ""},
                                  {"", "Subtotal — Old", "4.00", "0.00", "", ""},
                                  {"05/03/2025", "Rent", "1180.00", "180.00", "cash", "March rent"},
                                  {"08/03/2025", "Rent", "20.00", "", "cash", ""},
                                  {"", "Subtotal — Rent", "1200.00", "180.00", "", ""},
                                  {"09/03/2025", "Uncategorised", "3.00", "", "cash", ""},
                                  {"", "Subtotal — Uncategorised", "3.00", "0.00", "", ""},
                                  {"", "Total", "1717.00", "180.00", "", ""},
                              }));
    // The end of a period is not part of it, so this one covers February alone. With no rows there
    // is no totals row either.
    const ReportTable quiet = shop.run("expense-report", period(day(2025, 2, 1), day(2025, 3, 1)));
    EXPECT_TRUE(quiet.isEmpty());
    EXPECT_FALSE(quiet.totals);
}

TEST(CashFlow, SumsMoneyInAndOutByMethodOnACashBasis)
{
    ExpenseShop shop;
    // The period ends at the start of 1 May, yet the note names 30/04/2025, the last day that
    // counts.
    const ReportTable april = shop.run("cash-flow", period(day(2025, 4, 1), day(2025, 5, 1)));
    EXPECT_EQ(april.note, QStringLiteral("01/04/2025 to 30/04/2025 · Cash-basis view, not an "
                                         "accounting cash-flow statement."));
    // The sums of this report are ordinary rows of the table, so the separate totals row stays
    // unset.
    EXPECT_FALSE(april.totals);
    // Money in is 500 + 300 + 100 + 200 = 1100.00, and less the 400.00 of expenses that leaves
    // 700.00. The empty rows separate the sections.
    EXPECT_EQ(cellsOf(april), (QList<QStringList>{
                                  {"Money in", ""},
                                  {"Cash", "500.00"},
                                  {"UPI", "300.00"},
                                  {"Cheque", "100.00"},
                                  {"Other income", "200.00"},
                                  {"Total money in", "1100.00"},
                                  {"", ""},
                                  {"Money out", ""},
                                  {"Expenses", "400.00"},
                                  {"Total money out", "400.00"},
                                  {"", ""},
                                  {"Net cash movement", "700.00"},
                              }));
    // With nothing received in May, the whole "Money in" section and its separator are dropped,
    // and the net movement turns negative.
    EXPECT_EQ(cellsOf(shop.run("cash-flow", period(day(2025, 5, 1), day(2025, 6, 1)))),
              (QList<QStringList>{{"Money out", ""},
                                  {"Expenses", "1.00"},
                                  {"Total money out", "1.00"},
                                  {"", ""},
                                  {"Net cash movement", "-1.00"}}));
    // June has no entries, so the table is empty and not a net movement of 0.00.
    EXPECT_TRUE(shop.run("cash-flow", period(day(2025, 6, 1), day(2025, 7, 1))).isEmpty());
}

} // namespace
} // namespace tarsin
