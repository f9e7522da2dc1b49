/*
 * These tests build one small shop of parties, bills and payments in a fresh database and compare
 * whole reports, cell by cell, with amounts worked out by hand. The fixture fills the database in
 * its constructor, and each test then runs reports by id for March 2025. The same bills feed the
 * aging, balance and sale-purchase reports, so changing one amount in the fixture moves the
 * expected cells of several tests. One test also checks the reports against the balances that the
 * parties list computes by its own route.
 */
#include "parties/party_balances_dao.h"
#include "reports/party_reports.h"

#include <gtest/gtest.h>

#include <map>

#include "report_fixture.h"

namespace tarsin {
namespace {

using namespace test;
using namespace test::reports;

// Dated so that on 31 March 2025, the last instant of March, it is `age` whole days old.
std::int64_t aged(int age)
{
    return day(2025, 4, 1) - std::int64_t(age + 1) * kMillisPerDay;
}

// Every amount is in paise, so 1000 shows as 10.00. Each party stands for one case: every age
// bucket, both sides of a ledger, a settled bill, a vendor, a deleted party, an opening balance
// with an advance, and an opening balance alone.
struct PartyShop
{
    TestDatabase t;
    std::int64_t asha = 0;
    std::vector<ReportDefinition> reports = partyReportDefinitions();

    PartyShop()
    {
        t.run([this](Connection &c) {
            asha = addParty(c, QStringLiteral("Asha"));
            const std::int64_t bina = addParty(c, QStringLiteral("Bina"), QStringLiteral("both"));
            const std::int64_t chetan = addParty(c, QStringLiteral("Chetan"));
            const std::int64_t ravi = addParty(c, QStringLiteral("Ravi"), QStringLiteral("vendor"));
            const std::int64_t gone = addParty(c, QStringLiteral("Gone"));
            const auto open = [&](const char *type, std::optional<std::int64_t> party,
                                  std::int64_t date, std::int64_t total, std::int64_t paid) {
                // The counter is static, so it runs on across the fixtures of one process; bill
                // numbers are distinct within a shop, but no test can rely on a particular one.
                static int number = 0;
                const std::int64_t id =
                    addInvoice(c, {QString::fromLatin1(type), QStringLiteral("N%1").arg(++number),
                                   date, party, total, 0, 0, 0, 0, total, paid, "unpaid"});
                // A paid amount is recorded twice, on the bill and as a payment linked to it, so
                // that reports reading either one agree. The direction is fixed to "in", which
                // suits the sales that pass a paid amount here.
                if (paid != 0)
                    addPayment(c, {"in", paid, date, "cash", id, party, std::nullopt});
            };
            // The ages lie on both sides of each bucket edge: 30 falls in the first bucket, 31 and
            // 60 share the second (20.00 + 30.00 = 50.00), 61 and 90 the third, and 91 the last.
            const std::pair<int, std::int64_t> ashaSales[] = {{30, 1000}, {31, 2000}, {60, 3000},
                                                              {61, 4000}, {90, 5000}, {91, 6000}};
            for (const auto &[age, amount] : ashaSales)
                open("sales", asha, aged(age), amount, 0);
            open("sales_return", asha, aged(40), -700, 0);
            // Its open amount is 1000 − 1500 = −500, so the shop owes Bina 5.00 and the bill turns
            // up among the payables.
            open("sales", bina, day(2025, 3, 10), 1000, 1500); // overpaid
            open("purchase", bina, aged(49), 2000, 0);
            // Too late for a March bucket, yet still part of the balance: it becomes the −3.00
            // beside Bina's payable buckets.
            open("sales", bina, day(2025, 4, 5), 300, 0); // after the period's end
            open("sales", chetan, day(2025, 3, 15), 1000, 1000);
            open("purchase", ravi, aged(10), 8000, 0);
            open("purchase_return", ravi, aged(5), -500, 0);
            // A bill without a party has no row to go to, so its 9.99 is missing from every total
            // below.
            open("sales", std::nullopt, day(2025, 3, 3), 999, 0);
            open("sales", gone, day(2025, 3, 3), 100, 0);
            softDelete(c, "parties", gone);
            // An opening balance and an advance not yet set against a bill; an opening alone.
            const std::int64_t dev = addParty(c, QStringLiteral("Dev"));
            c.execute(QStringLiteral("UPDATE parties SET opening_balance_paise = 100, "
                                     "balance_type = 'receivable' WHERE id = ?"),
                      {dev});
            open("sales", dev, aged(10), 1000, 0);
            // With no invoice id the money is an advance, which lowers Dev's balance to 10.00 +
            // 1.00 − 1.80 = 9.20.
            addPayment(c, {"in", 180, aged(3), "cash", std::nullopt, dev, std::nullopt});
            const std::int64_t esha = addParty(c, QStringLiteral("Esha"), QStringLiteral("vendor"));
            c.execute(QStringLiteral("UPDATE parties SET opening_balance_paise = 5000, "
                                     "balance_type = 'payable' WHERE id = ?"),
                      {esha});
        });
    }
    ReportTable run(const char *id) { return runReport(t, findReport(reports, id), march2025()); }
};

TEST(PartyAging, BucketsOpenInvoicesByAgeAtThePeriodsEnd)
{
    PartyShop shop;
    const ReportTable receivables = shop.run("aging-receivables");
    // Buckets hold the bills of the side; the rest of the balance has its own columns.
    EXPECT_EQ(cellsOf(receivables),
              (QList<QStringList>{
                  {"Asha", "10.00", "50.00", "90.00", "60.00", "-7.00", "0.00", "0.00", "203.00"},
                  {"Dev", "10.00", "0.00", "0.00", "0.00", "0.00", "1.00", "-1.80", "9.20"},
                  {"Total", "20.00", "50.00", "90.00", "60.00", "-7.00", "1.00", "-1.80", "212.20"},
              }));
    EXPECT_EQ(openPartyLedgerFromReportRow(receivables.rows[0]),
              QStringLiteral("/parties/") + QString::number(shop.asha) + QStringLiteral("/ledger"));
    // The totals row belongs to no party, so it must not open a ledger.
    EXPECT_EQ(openPartyLedgerFromReportRow(*receivables.totals), std::nullopt);

    // A party is listed on the side its net balance falls on, with signs turned so that what the
    // shop owes is positive. Bina nets 5.00 + 20.00 − 3.00 = 22.00 here and so has no row among
    // the receivables.
    EXPECT_EQ(cellsOf(shop.run("aging-payables")),
              (QList<QStringList>{
                  {"Bina", "5.00", "20.00", "0.00", "0.00", "-3.00", "0.00", "0.00", "22.00"},
                  {"Esha", "0.00", "0.00", "0.00", "0.00", "0.00", "50.00", "0.00", "50.00"},
                  {"Ravi", "80.00", "0.00", "0.00", "0.00", "-5.00", "0.00", "0.00", "75.00"},
                  {"Total", "85.00", "20.00", "0.00", "0.00", "-8.00", "50.00", "0.00", "147.00"},
              }));
}

TEST(PartyBalances, NetEachLivePartysOpenInvoices)
{
    PartyShop shop;
    // The last column is receivable less payable plus opening and advance, negative when the shop
    // owes. Bina gives −2.00 − 20.00 = −22.00, where −2.00 is the overpaid 5.00 set against the
    // 3.00 sale of April.
    EXPECT_EQ(cellsOf(shop.run("party-balances")),
              (QList<QStringList>{
                  {"Asha", "Customer", "203.00", "0.00", "0.00", "0.00", "203.00"},
                  {"Bina", "Both", "-2.00", "20.00", "0.00", "0.00", "-22.00"},
                  {"Dev", "Customer", "10.00", "0.00", "1.00", "-1.80", "9.20"},
                  {"Esha", "Vendor", "0.00", "0.00", "-50.00", "0.00", "-50.00"},
                  {"Ravi", "Vendor", "0.00", "75.00", "0.00", "0.00", "-75.00"},
                  {"Total", "", "211.00", "95.00", "-49.00", "-1.80", "65.20"},
              }));
}

TEST(PartyBalances, EveryPartyAgreesWithThePartiesList)
{
    PartyShop shop;
    const PartyOutstandingMap list =
        shop.t.run([](Connection &c) { return PartyBalancesDao(c).partyOutstanding(); });
    // Maps each row's party id to the paise in one column. Column 6 of the balances and column 8
    // of the aging reports hold the net amount; a new column before them would shift these
    // indexes.
    const auto byParty = [](const ReportTable &table, int column) {
        std::map<std::int64_t, std::int64_t> out;
        for (const ReportRow &row : table.rows)
            out[row.navKeys.partyId().value_or(0)] =
                std::get<std::int64_t>(row.cells.at(std::size_t(column)));
        return out;
    };
    const auto balances = byParty(shop.run("party-balances"), 6);
    const auto owed = byParty(shop.run("aging-receivables"), 8);
    const auto owing = byParty(shop.run("aging-payables"), 8);
    const std::vector<std::int64_t> parties = shop.t.run([](Connection &c) {
        std::vector<std::int64_t> ids;
        for (const SqlRow &r :
             c.query(QStringLiteral("SELECT id FROM parties WHERE deleted_at IS NULL")))
            ids.push_back(r.intValue("id"));
        return ids;
    });
    // Chetan is counted and Gone is not. Without this check an empty list would let the loop below
    // pass without comparing anything.
    ASSERT_EQ(parties.size(), 6u);
    for (const std::int64_t id : parties) {
        SCOPED_TRACE(id);
        const std::int64_t balance = list.value(id, 0);
        // A settled party such as Chetan has no row in these reports, so a missing entry counts as
        // zero.
        EXPECT_EQ(balances.count(id) ? balances.at(id) : 0, balance);
        EXPECT_EQ((owed.count(id) ? owed.at(id) : 0) - (owing.count(id) ? owing.at(id) : 0),
                  balance);
    }
}

TEST(SalePurchaseByParty, SumsThePeriodsBillsOfEveryPartyWithBills)
{
    PartyShop shop;
    // Bills count in full by date, whatever was paid on them. Asha's bill aged 30 is dated 1 March
    // and counts, the one aged 31 falls on 28 February and does not; Ravi's purchase less his
    // return gives 80.00 − 5.00 = 75.00.
    EXPECT_EQ(cellsOf(shop.run("sale-purchase-by-party")), (QList<QStringList>{
                                                               {"Asha", "10.00", "0.00"},
                                                               {"Bina", "10.00", "0.00"},
                                                               {"Chetan", "10.00", "0.00"},
                                                               {"Dev", "10.00", "0.00"},
                                                               {"Ravi", "0.00", "75.00"},
                                                               {"Total", "40.00", "75.00"},
                                                           }));
}

} // namespace
} // namespace tarsin
