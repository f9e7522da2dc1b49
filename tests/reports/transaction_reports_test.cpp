/*
 * Checks the sale register, purchase register, all-transactions list and day book cell by cell
 * against one hand-made set of bills, payments and expenses. Each test builds its own shop, whose
 * constructor writes the rows and keeps the ids that the assertions need; run then finds a report
 * by id and fills a table from filters that default to March 2025. Amounts go in as hundredths of
 * a rupee and come out as text, so 11900 reads 119.00. A changed seed row shifts the expected rows
 * and totals of several tests.
 */
#include "reports/transaction_reports.h"

#include <gtest/gtest.h>

#include "report_fixture.h"

namespace tarsin {
namespace {

using namespace test;
using namespace test::reports;

// March 2025 of a small shop; every figure below is worked out by hand from these rows.
struct TransactionShop
{
    TestDatabase t;
    std::int64_t asha = 0, ravi = 0;
    std::int64_t s002 = 0, p1 = 0, dn1 = 0;
    std::int64_t chequePayment = 0, untaggedExpense = 0;
    std::vector<ReportDefinition> reports = transactionReportDefinitions();

    TransactionShop()
    {
        t.run([this](Connection &c) {
            asha = addParty(c, QStringLiteral("Asha"));
            ravi = addParty(c, QStringLiteral("Ravi"), QStringLiteral("vendor"));
            const std::int64_t gone = addParty(c, QStringLiteral("Gone"));
            const std::int64_t m5 = day(2025, 3, 5);
            // S-002 is written before S-001 on the same day, so a report that kept insertion order
            // would fail. Its total is 10000 + 900 + 900 + 0 + 100 = 11900; the last 100 counts in
            // the total but not in the tax column, which shows 18.00.
            s002 = addInvoice(
                c, {"sales", "S-002", m5, asha, 10000, 900, 900, 0, 100, 11900, 11900, "paid"});
            addInvoice(c, {"sales", "S-001", m5, {}, 5000, 0, 0, 0, 0, 5000, 0, "unpaid"});
            // Returns are stored with negative amounts, so totals are plain sums: this one takes
            // 5.90 off the sales total.
            addInvoice(c, {"sales_return", "CN-1", day(2025, 3, 7), asha, -500, -45, -45, 0, 0,
                           -590, 0, "unpaid"});
            p1 = addInvoice(c, {"purchase", "P-1", day(2025, 3, 6), ravi, 20000, 0, 0, 3600, 0,
                                23600, 10000, "partial"});
            dn1 = addInvoice(c, {"purchase_return", "DN-1", day(2025, 3, 8), ravi, -1000, 0, 0,
                                 -180, 0, -1180, 0, "unpaid"});
            addInvoice(
                c, {"sales", "S-003", day(2025, 3, 9), gone, 1000, 0, 0, 0, 0, 1000, 0, "unpaid"});
            // S-003 stays in the reports after its party is deleted; only the name turns into a
            // dash, as on S-001, which has no party at all.
            softDelete(c, "parties", gone);
            // The next two bills must stay out of the March reports: this one is dated the first
            // day after the period, the other is deleted though its date is inside.
            addInvoice(
                c, {"sales", "S-004", day(2025, 4, 1), asha, 999, 0, 0, 0, 0, 999, 0, "unpaid"});
            softDelete(c, "invoices",
                       addInvoice(c, {"sales", "S-005", day(2025, 3, 10), asha, 50, 0, 0, 0, 0, 50,
                                      0, "unpaid"}));

            addPayment(c, {"in", 11900, m5, "cash", s002, asha, {}});
            addPayment(c, {"out", 10000, day(2025, 3, 6), "upi", p1, ravi, {}});
            // A bounced cheque must leave no row in the day book, while the open one below is
            // listed but adds nothing to the cash total.
            addPayment(c, {"in", 2000, day(2025, 3, 6), "cheque", {}, asha, "bounced"});
            chequePayment =
                addPayment(c, {"in", 3000, day(2025, 3, 7), "cheque", {}, asha, "open"});
            const std::int64_t rent = addExpenseCategory(c, QStringLiteral("Rent"));
            addExpense(c, [&](ExpenseSpec &e) {
                e.categoryId = rent;
                e.date = m5;
                e.amount = 400;
                e.billNumber = QStringLiteral("B-9");
            });
            // With neither category nor bill number, the day book falls back to Uncategorised and
            // to the expense's own id.
            untaggedExpense = addExpense(c, [](ExpenseSpec &e) {
                e.date = day(2025, 3, 7);
                e.amount = 250;
                e.method = QStringLiteral("upi");
            });
            // Other income goes through the same expense helper under its own kind, and the day
            // book expectations have no row for its 7.00.
            const std::int64_t interest =
                addExpenseCategory(c, QStringLiteral("Interest"), QStringLiteral("other_income"));
            addExpense(c, [&](ExpenseSpec &e) {
                e.kind = QStringLiteral("other_income");
                e.categoryId = interest;
                e.date = day(2025, 3, 7);
                e.amount = 700;
            });
        });
    }
    // A mistyped id throws, which fails the test and names the id.
    const ReportDefinition &report(const char *id) const
    {
        for (const ReportDefinition &definition : reports) {
            if (definition.id == QLatin1StringView(id))
                return definition;
        }
        throw std::logic_error(id);
    }
    ReportTable run(const char *id, ReportFilters filters = march2025())
    {
        return runReport(t, report(id), filters);
    }
};

TEST(SaleRegister, ListsSalesAndCreditNotesWithTotalsAndFilters)
{
    TransactionShop shop;
    const ReportTable table = shop.run("sale-register");
    EXPECT_EQ(table.title, QStringLiteral("Sale report"));
    EXPECT_EQ(table.note, QStringLiteral("01/03/2025 to 31/03/2025"));
    // The totals add up all four rows: 50.00 + 119.00 - 5.90 + 10.00 = 173.10, of which 119.00 is
    // received and 54.10 is still open.
    EXPECT_EQ(
        cellsOf(table),
        (QList<QStringList>{
            {"S-001", "05/03/2025", "—", "50.00", "0.00", "50.00", "0.00", "50.00", "Unpaid"},
            {"S-002", "05/03/2025", "Asha", "100.00", "18.00", "119.00", "119.00", "0.00", "Paid"},
            {"CN-1", "07/03/2025", "Asha", "-5.00", "-0.90", "-5.90", "0.00", "-5.90", "Unpaid"},
            {"S-003", "09/03/2025", "—", "10.00", "0.00", "10.00", "0.00", "10.00", "Unpaid"},
            {"Total", "", "", "155.00", "17.10", "173.10", "119.00", "54.10", ""},
        }));
    EXPECT_EQ(openInvoiceFromReportRow(table.rows[1]),
              QStringLiteral("/invoices/") + QString::number(shop.s002));

    ReportFilters filters = march2025();
    filters.partyId = shop.asha;
    // Asha's April bill and her deleted one don't count, which leaves S-002 and CN-1; adding the
    // unpaid status then drops S-002.
    EXPECT_EQ(shop.run("sale-register", filters).rows.size(), 2u);
    filters.status = QStringLiteral("unpaid");
    const ReportTable both = shop.run("sale-register", filters);
    ASSERT_EQ(both.rows.size(), 1u);
    EXPECT_EQ(exportRow(both, both.rows[0])[0], QStringLiteral("CN-1"));

    filters = march2025();
    filters.range = {QStringLiteral("Custom"), day(2025, 2, 1), day(2025, 3, 1)};
    const ReportTable empty = shop.run("sale-register", filters);
    EXPECT_TRUE(empty.isEmpty());
    // Without rows there is no totals row either, yet all nine columns are kept.
    EXPECT_FALSE(empty.totals);
    EXPECT_EQ(empty.columns.size(), 9u);
}

TEST(PurchaseRegister, ListsBillsAndDebitNotesThatOpenAsPurchases)
{
    TransactionShop shop;
    const ReportTable table = shop.run("purchase-register");
    EXPECT_EQ(
        cellsOf(table),
        (QList<QStringList>{
            {"P-1", "06/03/2025", "Ravi", "200.00", "36.00", "236.00", "100.00", "136.00",
             "Partial"},
            {"DN-1", "08/03/2025", "Ravi", "-10.00", "-1.80", "-11.80", "0.00", "-11.80", "Unpaid"},
            {"Total", "", "", "190.00", "34.20", "224.20", "100.00", "124.20", ""},
        }));
    EXPECT_EQ(table.columns[6].label, QStringLiteral("Received"));
    EXPECT_EQ(openInvoiceFromReportRow(table.rows[0]),
              QStringLiteral("/purchases/") + QString::number(shop.p1));
    EXPECT_EQ(openInvoiceFromReportRow(*table.totals), std::nullopt);
}

TEST(AllTransactions, ListsEveryKindInDateOrderOrOneTypeWhenFiltered)
{
    TransactionShop shop;
    const ReportTable all = shop.run("all-transactions");
    QStringList numbers;
    // Number and type are joined so that one comparison covers both order and kind.
    for (const ReportRow &row : all.rows)
        numbers << std::get<QString>(row.cells[0]) + QLatin1Char('/') +
                       std::get<QString>(row.cells[2]);
    EXPECT_EQ(numbers, (QStringList{"S-001/Sale", "S-002/Sale", "P-1/Purchase", "CN-1/Sales return",
                                    "DN-1/Purchase return", "S-003/Sale"}));
    // Purchases are added to sales here, not netted off: 173.10 + 224.20 = 397.30, and the
    // balances 54.10 + 124.20 = 178.30.
    EXPECT_EQ(exportRow(all, *all.totals), (QStringList{"Total", "", "", "", "345.00", "51.30",
                                                        "397.30", "219.00", "178.30", ""}));

    ReportFilters filters = march2025();
    filters.invoiceType = QStringLiteral("purchase_return");
    const ReportTable debitNotes = shop.run("all-transactions", filters);
    ASSERT_EQ(debitNotes.rows.size(), 1u);
    EXPECT_EQ(openInvoiceFromReportRow(debitNotes.rows[0]),
              QStringLiteral("/purchases/") + QString::number(shop.dn1));
}

TEST(DayBook, MergesBillsPaymentsAndExpensesWithARunningCashTotal)
{
    TransactionShop shop;
    const ReportTable table = shop.run("day-book");
    const QString cheque = QStringLiteral("Payment #") + QString::number(shop.chequePayment);
    const QString untagged = QStringLiteral("Expense #") + QString::number(shop.untaggedExpense);
    // Amounts are signed by direction, so the purchase return stored as -1180 comes out as 11.80.
    // The last column moves only on cash rows: 119.00 in, less 4.00 rent, leaves 115.00, while upi
    // and cheque rows leave it blank. The amounts add up to -8.60, with a bill and its payment
    // both counted.
    EXPECT_EQ(cellsOf(table), (QList<QStringList>{
                                  {"05/03/2025", "Sale", "S-001", "—", "50.00", ""},
                                  {"05/03/2025", "Sale", "S-002", "Asha", "119.00", ""},
                                  {"05/03/2025", "Payment in", "S-002", "Asha", "119.00", "119.00"},
                                  {"05/03/2025", "Expense", "B-9", "Rent", "-4.00", "115.00"},
                                  {"06/03/2025", "Purchase", "P-1", "Ravi", "-236.00", ""},
                                  {"06/03/2025", "Payment out", "P-1", "Ravi", "-100.00", ""},
                                  {"07/03/2025", "Sales return", "CN-1", "Asha", "-5.90", ""},
                                  {"07/03/2025", "Payment in", cheque, "Asha", "30.00", ""},
                                  {"07/03/2025", "Expense", untagged, "Uncategorised", "-2.50", ""},
                                  {"08/03/2025", "Purchase return", "DN-1", "Ravi", "11.80", ""},
                                  {"09/03/2025", "Sale", "S-003", "—", "10.00", ""},
                                  {"", "", "", "", "-8.60", "115.00"},
                              }));
    // A purchase bill opens as a purchase here too, not in the sales invoice view.
    EXPECT_EQ(openInvoiceFromReportRow(table.rows[4]),
              QStringLiteral("/purchases/") + QString::number(shop.p1));
    EXPECT_EQ(openInvoiceFromReportRow(table.rows[1]),
              QStringLiteral("/invoices/") + QString::number(shop.s002));
    // This payment shows S-002 as its number but doesn't open that bill.
    EXPECT_EQ(openInvoiceFromReportRow(table.rows[2]), std::nullopt);

    ReportFilters quiet = march2025();
    // The end is exclusive, so only 6 March is covered, with a purchase and a upi payment. The
    // cash total must then read 0.00, not blank.
    quiet.range = {QStringLiteral("Custom"), day(2025, 3, 6), day(2025, 3, 7)};
    const ReportTable noCash = shop.run("day-book", quiet);
    ASSERT_TRUE(noCash.totals);
    EXPECT_EQ(exportRow(noCash, *noCash.totals).last(), QStringLiteral("0.00"));
}

} // namespace
} // namespace tarsin
