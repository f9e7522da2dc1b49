/*
 * Checks the figures of the home page and the cards made from them. Small helpers write bills and
 * items straight into a fresh temporary database, and computeDashboardSummary reads them as of a
 * moment the test passes in, so no clock has to be replaced. Money is in paise, stock in
 * thousandths of a unit, and days and months begin at midnight IST. The card test works without a
 * database, since dashboardKpis takes a finished summary and a set of further inputs. The last
 * test looks at query plans instead of results.
 */
#include "app/dashboard_summary.h"
#include "database/change_set_writer.h"
#include "database/connection.h"
#include "database/tables/money_tables.h"
#include "database/tables/party_tables.h"
#include "invoicing/invoices_dao.h"
#include "items/low_stock.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "support/query_plan.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

using namespace tarsin;
using test::TestDatabase;

namespace {

constexpr std::int64_t kHour = 3'600'000;

// The columns these tests vary; the rest keep the defaults of InvoicesCompanion. The tests fill it
// by position, so a new field belongs at the end.
struct Bill
{
    const char *type = "sales";
    std::int64_t date = 0;
    std::int64_t totalPaise = 0;
    std::int64_t paidPaise = 0;
    bool isDeleted = false;
};

// Numbers the bills B-1, B-2 and so on in list order, which lets a test name the rows it expects.
// The count restarts with each call, so a second call on the same database would repeat numbers.
void addBills(TestDatabase &db, const std::vector<Bill> &bills)
{
    db.run([bills](Connection &c) {
        int n = 0;
        for (const Bill &bill : bills) {
            InvoicesCompanion row;
            row.invoiceType = QString::fromLatin1(bill.type);
            row.invoiceNumber = QStringLiteral("B-%1").arg(++n);
            row.invoiceDate = bill.date;
            row.totalPaise = bill.totalPaise;
            row.paidPaise = bill.paidPaise;
            // Deletion is only a mark: the row stays in the table, and the queries have to leave
            // it out.
            if (bill.isDeleted)
                row.deletedAt = std::optional<std::int64_t>(bill.date);
            insert(c, row);
        }
    });
}

// Stock and threshold are in thousandths, so 4'000 is four units. Filled by position, like Bill.
struct Stock
{
    const char *name;
    std::int64_t stockMilli;
    std::int64_t thresholdMilli;
    bool isService = false;
};

void addItems(TestDatabase &db, const std::vector<Stock> &items)
{
    db.run([items](Connection &c) {
        for (const Stock &stock : items) {
            ItemsCompanion row;
            row.name = QString::fromLatin1(stock.name);
            row.currentStockMilli = stock.stockMilli;
            row.lowStockThresholdMilli = stock.thresholdMilli;
            row.isService = stock.isService;
            insert(c, row);
        }
    });
}

// Computes the whole summary in one run on the test's connection. The moment decides which day and
// month count as current.
DashboardSummary summaryAt(TestDatabase &db, std::int64_t now)
{
    return db.run([now](Connection &c) { return computeDashboardSummary(c, now); });
}

} // namespace

TEST(DashboardSummary, SalesOfTheDayAndMonthWithCreditNotesAndDues)
{
    TestDatabase db;
    // Noon on the last day of a month, so that tomorrow already belongs to the next month.
    const std::int64_t now = istMidnightMillis(2025, 3, 31) + 12 * kHour;
    const std::int64_t today = istMidnightMillis(2025, 3, 31);
    addBills(db,
             {
                 {"sales", today + kHour, 150'000, 0, false},            // 1,500 rupees, all due
                 {"sales_return", today + 2 * kHour, -50'000, 0, false}, // a credit note of 500
                 {"sales", today + 23 * kHour + 30 * 60'000, 20'000, 20'000, false}, // 23:30, paid
                 {"sales", istMidnightMillis(2025, 4, 1), 7'000, 0, false},       // next month, due
                 {"sales", istMidnightMillis(2025, 3, 1), 10'000, 15'000, false}, // overpaid
                 {"sales", istMidnightMillis(2025, 2, 28) + 23 * kHour, 3'000, 1'000, false},
                 {"purchase", today + kHour, 99'000, 0, false}, // another side
                 {"sales", today + kHour, 55'000, 0, true},     // deleted
             });
    const SalesFigures sales = summaryAt(db, now).sales;
    // 120,000 paise. The bill of 23:30 counts although now is noon, because the window covers the
    // whole day and does not end at the present moment.
    EXPECT_EQ(sales.todayPaise, 150'000 - 50'000 + 20'000);
    EXPECT_EQ(sales.todayCount, 2); // the credit note lowers the total but is not counted
    // The day's 120,000 plus the bill of 1 March, which counts with its total of 10,000 and not
    // with the 15,000 paid. The bill of 28 February at 23:00 falls just outside.
    EXPECT_EQ(sales.monthPaise, 150'000 - 50'000 + 20'000 + 10'000);
    EXPECT_EQ(sales.monthCount, 3);
    // Only what is still due: the credit note, the paid and the overpaid bill add nothing.
    EXPECT_EQ(sales.receivablesPaise, 150'000 + 7'000 + 2'000);

    // At 00:00 IST on 1 April the month and the day are April's.
    const SalesFigures april = summaryAt(db, istMidnightMillis(2025, 4, 1)).sales;
    EXPECT_EQ(april.todayPaise, 7'000);
    EXPECT_EQ(april.todayCount, 1);
    EXPECT_EQ(april.monthPaise, 7'000);
    // Moving to another day changes the sales windows but not the dues.
    EXPECT_EQ(april.receivablesPaise, sales.receivablesPaise);
}

TEST(DashboardSummary, ReceivablesAreThePartiesBalancesInTheShopsFavour)
{
    TestDatabase db;
    db.run([](Connection &c) {
        // Adds a party and returns its row id, for the bills and payments that refer to it. The
        // side says in whose favour the opening balance stands.
        const auto party = [&c](const char *name, const char *type, std::int64_t opening,
                                const char *side) {
            PartiesCompanion row;
            row.name = QString::fromLatin1(name);
            row.type = QString::fromLatin1(type);
            row.openingBalancePaise = opening;
            row.balanceType = QString::fromLatin1(side);
            return insert(c, row);
        };
        // The bill number is made from the total, so each bill in this test needs a total of its
        // own.
        const auto bill = [&c](std::optional<std::int64_t> partyId, const char *type,
                               std::int64_t total) {
            InvoicesCompanion row;
            row.invoiceType = QString::fromLatin1(type);
            row.invoiceNumber = QStringLiteral("B-%1").arg(total);
            row.invoiceDate = istMidnightMillis(2025, 3, 10);
            row.partyId = partyId;
            row.totalPaise = total;
            row.paidPaise = 0;
            insert(c, row);
        };
        // Asha: an opening of 50, a bill of 100, an advance of 20 not set against it.
        const std::int64_t asha = party("Asha", "customer", 5'000, "receivable");
        bill(asha, "sales", 10'000);
        // Tied to the party but to no bill, so it can lower only the party's balance; the bill
        // itself stays unpaid.
        PaymentsCompanion advance;
        advance.partyId = std::optional<std::int64_t>(asha);
        advance.direction = QStringLiteral("in");
        advance.amountPaise = 2'000;
        advance.paymentDate = istMidnightMillis(2025, 3, 11);
        advance.method = QStringLiteral("cash");
        insert(c, advance);
        // A vendor the shop owes and a customer who has overpaid lower nothing.
        bill(party("Ravi", "vendor", 0, "receivable"), "purchase", 40'000);
        party("Bina", "customer", 3'000, "payable");
        bill(std::nullopt, "sales", 700); // a bill without a party is due all the same
    });
    const std::int64_t receivables =
        db.run([](Connection &c) { return readDashboardReceivables(c); });
    // 13,700 paise. Balances are taken party by party and only those in the shop's favour are
    // added: netting Ravi's 40,000 and Bina's 3,000 against them would give -29,300.
    EXPECT_EQ(receivables, 5'000 + 10'000 - 2'000 + 700);
    // The summary must show the same figure as the separate read.
    EXPECT_EQ(summaryAt(db, istMidnightMillis(2025, 3, 31)).sales.receivablesPaise, receivables);
}

TEST(DashboardSummary, WindowsRollOverTheMonthAndTheYear)
{
    const SalesWindows december = salesWindowsAt(istMidnightMillis(2025, 12, 31) + 20 * kHour);
    EXPECT_EQ(december.todayStart, istMidnightMillis(2025, 12, 31));
    EXPECT_EQ(december.tomorrowStart, istMidnightMillis(2026, 1, 1));
    EXPECT_EQ(december.monthStart, istMidnightMillis(2025, 12, 1));
    // On the last day of the year, tomorrow and the next month begin at the same moment. Both have
    // to carry into 2026.
    EXPECT_EQ(december.nextMonthStart, istMidnightMillis(2026, 1, 1));
    // 20:00 UTC on 31 January is already 1 February in India.
    const SalesWindows february = salesWindowsAt(istMidnightMillis(2025, 2, 1) + kHour);
    EXPECT_EQ(february.monthStart, istMidnightMillis(2025, 2, 1));
    EXPECT_EQ(february.nextMonthStart, istMidnightMillis(2025, 3, 1));
}

TEST(DashboardSummary, AnEmptyBookHasNothingToShow)
{
    TestDatabase db;
    const DashboardSummary summary = summaryAt(db, istMidnightMillis(2025, 6, 1));
    // In SQL a SUM over no rows is null, not 0; the figures must still equal a default
    // SalesFigures.
    EXPECT_EQ(summary.sales, SalesFigures{});
    EXPECT_EQ(summary.lowStockCount, 0);
    EXPECT_TRUE(summary.lowStockItems.empty());
    EXPECT_TRUE(summary.recentInvoices.empty());
}

TEST(DashboardSummary, CountsEveryLowStockItemAndListsTheSixLowest)
{
    TestDatabase db;
    // Nine items at or below their threshold, and the ones that never count.
    addItems(db, {
                     {"Rice", 4'000, 5'000, false},
                     {"Dal", 5'000, 5'000, false}, // equal counts as low
                     {"Oil", 1'000, 5'000, false},
                     {"Salt", 0, 2'000, false},
                     {"Tea", 2'500, 3'000, false},
                     {"Soap", 3'000, 10'000, false},
                     {"Ghee", -1'000, 1'000, false},
                     {"Jam", 6'000, 6'000, false},
                     {"Atta", 7'000, 9'000, false},
                     {"Sugar", 9'000, 5'000, false}, // above: not low
                     {"Paper", 0, 0, false},         // no threshold
                     {"Repairs", 0, 5'000, true},    // a service
                 });
    const DashboardSummary summary = summaryAt(db, istMidnightMillis(2025, 6, 1));
    // The count covers all nine, while the list stops at six, so the size of the list cannot stand
    // in for it.
    EXPECT_EQ(summary.lowStockCount, 9);
    QStringList lowest;
    for (const Item &item : summary.lowStockItems)
        lowest << item.name;
    // Ordered by the stock left, not by how much is lacking: Oil with 1,000 comes before Soap with
    // 3,000, though Soap is 7,000 short and Oil only 4,000. Dal, Jam and Atta have the most left
    // and drop off.
    EXPECT_EQ(lowest, (QStringList{"Ghee", "Salt", "Oil", "Tea", "Soap", "Rice"}));

    // The SQL and the in-memory rule agree on every item.
    const auto items = db.run(
        [](Connection &c) { return c.select<ItemsTable>(QStringLiteral("SELECT * FROM items")); });
    std::int64_t low = 0;
    for (const Item &item : items)
        low += isLowStockItem(item) ? 1 : 0;
    EXPECT_EQ(low, summary.lowStockCount);
}

TEST(DashboardSummary, RecentInvoicesAreTheSixNewestSalesDocuments)
{
    TestDatabase db;
    const std::int64_t day = istMidnightMillis(2025, 6, 1);
    std::vector<Bill> bills;
    // Every third bill is a credit note: B-3 and B-6. The purchase added after the loop becomes
    // B-9 and is the newest of all.
    for (int i = 0; i < 8; ++i)
        bills.push_back({i % 3 == 2 ? "sales_return" : "sales", day + i * kHour, 1'000, 0, false});
    bills.push_back({"purchase", day + 20 * kHour, 1'000, 0, false});
    addBills(db, bills);
    const DashboardSummary summary = summaryAt(db, day + 22 * kHour);
    QStringList numbers;
    for (const BillListRow &row : summary.recentInvoices)
        numbers << row.invoiceNumber;
    // B-9 is missing because it is a purchase, while the credit notes B-6 and B-3 take their
    // places among the sales.
    EXPECT_EQ(numbers, (QStringList{"B-8", "B-7", "B-6", "B-5", "B-4", "B-3"}));
}

TEST(DashboardSummary, CardsWithAndWithoutData)
{
    // A case checks only the cards it names, so a short case can look at a single card and leave
    // the others open.
    struct Case
    {
        const char *name;
        DashboardSummary summary;
        // By position: the month's expenses, cash in hand, bank balance, batches about to expire
        // and batches expired. The three amounts are optional, and an amount that is not set shows
        // as zero money.
        DashboardInputs inputs;
        std::vector<std::pair<QString, QString>> captions; // card key, caption
        std::vector<std::pair<QString, KpiAccent>> accents;
        std::vector<std::pair<QString, QString>> values;
    };
    DashboardSummary busy;
    // The last figure, a single paisa receivable, is enough to turn "all settled" into "owed by
    // parties".
    busy.sales = {100'000, 1, 250'000, 4, 1};
    busy.lowStockCount = 9;
    // On the expiring card the value is the sum of both kinds, 2 + 1 = 3 in the last case, while
    // the caption keeps them apart. One expired batch turns the accent from Warning to Error.
    const Case cases[] = {
        {"nothing yet",
         {},
         {},
         {{"todaySales", "0 invoices"},
          {"monthSales", "0 invoices"},
          {"receivables", "all settled"},
          {"lowStock", "all stocked up"},
          {"expiring", "all in date"},
          {"monthExpenses", "this month"},
          {"cashInHand", "in the drawer"},
          {"bankBalance", "across bank accounts"}},
         {{"receivables", KpiAccent::None},
          {"lowStock", KpiAccent::None},
          {"expiring", KpiAccent::None}},
         {{"todaySales", formatMoney(0)},
          {"monthExpenses", formatMoney(0)},
          {"cashInHand", formatMoney(0)},
          {"bankBalance", formatMoney(0)},
          {"lowStock", "0"},
          {"expiring", "0"}}},
        {"a busy day, three batches expiring",
         busy,
         {40'000, 12'300, 99'900, 3, 0},
         {{"todaySales", "1 invoice"},
          {"monthSales", "4 invoices"},
          {"receivables", "owed by parties"},
          {"lowStock", "need restock"},
          {"expiring", "3 expiring \u00b7 0 expired"}},
         {{"receivables", KpiAccent::Success},
          {"lowStock", KpiAccent::Warning},
          {"expiring", KpiAccent::Warning}},
         {{"todaySales", formatMoney(100'000)},
          {"receivables", formatMoney(1)},
          {"monthExpenses", formatMoney(40'000)},
          {"cashInHand", formatMoney(12'300)},
          {"bankBalance", formatMoney(99'900)},
          {"lowStock", "9"},
          {"expiring", "3"}}},
        {"an expired batch",
         {},
         {std::nullopt, std::nullopt, std::nullopt, 2, 1},
         {{"expiring", "2 expiring \u00b7 1 expired"}},
         {{"expiring", KpiAccent::Error}},
         {{"expiring", "3"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<KpiFigure> cards = dashboardKpis(c.summary, c.inputs);
        // A fatal check: the loops below are pointless if the set of cards is not the expected
        // one.
        ASSERT_EQ(cards.size(), 8u);
        // Finds a card by key, so these checks do not depend on the order. An unknown key is a
        // failure that does not stop the test, and the empty card returned lets the remaining
        // checks run.
        const auto card = [&](const QString &key) {
            for (const KpiFigure &figure : cards)
                if (figure.key == key)
                    return figure;
            ADD_FAILURE() << key.toStdString();
            return KpiFigure{};
        };
        for (const auto &[key, caption] : c.captions)
            EXPECT_EQ(card(key).caption, caption) << key.toStdString();
        for (const auto &[key, accent] : c.accents)
            EXPECT_EQ(card(key).accent, accent) << key.toStdString();
        for (const auto &[key, value] : c.values)
            EXPECT_EQ(card(key).value, value) << key.toStdString();
    }
    // The order and where each card leads.
    QStringList labels, routes;
    // Even with nothing to show all eight cards are there, in a fixed order.
    for (const KpiFigure &figure : dashboardKpis({}, {})) {
        labels << figure.label;
        // The "#" only joins the two parts for this comparison. It tells the Expiring card from
        // Low stock, as both lead to /items. The two sales cards have no route.
        routes << figure.route + (figure.extra.isEmpty() ? QString() : QString("#" + figure.extra));
    }
    EXPECT_EQ(labels, (QStringList{"Today's sales", "This month", "Expenses (month)", "Receivables",
                                   "Low stock", "Cash in hand", "Expiring", "Total bank balance"}));
    EXPECT_EQ(routes, (QStringList{"", "", "/expenses", "/invoices", "/items", "/cash-bank",
                                   "/items#expiring", "/cash-bank"}));
}

// The summary and the palette's bill search read indexes alone, never the bills: on a
// big shop the home page would otherwise wait for every bill to be read.
TEST(DashboardSummary, ReadsItsFiguresFromTheIndexAlone)
{
    TestDatabase db;
    db.run([](Connection &c) {
        // Each query with the index its plan has to name. In SQLite's plan text "COVERING INDEX"
        // means that the table itself is not visited for that step.
        const std::pair<const QString *, const char *> reads[] = {
            {&salesFiguresSql(), "COVERING INDEX perf_invoices_sales_figures"},
            {&InvoicesDao::invoiceNumberSearchSql(), "COVERING INDEX perf_invoices_number_search"},
        };
        for (const auto &[sql, index] : reads) {
            // The database has no bills: only the plan is examined, not the rows it would return.
            const QStringList plan = test::queryPlan(c, *sql);
            EXPECT_TRUE(plan.join('\n').contains(QLatin1StringView(index)))
                << plan.join('\n').toStdString();
            // Needed beside the check above, since a plan may use the index in one step and still
            // scan a whole table in another.
            EXPECT_TRUE(test::fullScans(plan).isEmpty()) << plan.join('\n').toStdString();
        }
    });
}
