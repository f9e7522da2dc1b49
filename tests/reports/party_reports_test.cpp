#include "reports/party_reports.h"

#include <gtest/gtest.h>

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
                static int number = 0;
                addInvoice(c, {QString::fromLatin1(type), QStringLiteral("N%1").arg(++number), date,
                               party, total, 0, 0, 0, 0, total, paid, "unpaid"});
            };
            const std::pair<int, std::int64_t> ashaSales[] = {{30, 1000}, {31, 2000}, {60, 3000},
                                                              {61, 4000}, {90, 5000}, {91, 6000}};
            for (const auto &[age, amount] : ashaSales)
                open("sales", asha, aged(age), amount, 0);
            open("sales_return", asha, aged(40), -700, 0);
            open("sales", bina, day(2025, 3, 10), 1000, 1500); // overpaid
            open("purchase", bina, aged(49), 2000, 0);
            open("sales", bina, day(2025, 4, 5), 300, 0); // after the period's end
            open("sales", chetan, day(2025, 3, 15), 1000, 1000);
            open("purchase", ravi, aged(10), 8000, 0);
            open("purchase_return", ravi, aged(5), -500, 0);
            open("sales", std::nullopt, day(2025, 3, 3), 999, 0);
            open("sales", gone, day(2025, 3, 3), 100, 0);
            softDelete(c, "parties", gone);
        });
    }
    ReportTable run(const char *id) { return runReport(t, findReport(reports, id), march2025()); }
};

TEST(PartyAging, BucketsOpenInvoicesByAgeAtThePeriodsEnd)
{
    PartyShop shop;
    const ReportTable receivables = shop.run("aging-receivables");
    EXPECT_EQ(cellsOf(receivables), (QList<QStringList>{
                                        {"Asha", "10.00", "50.00", "90.00", "60.00", "210.00"},
                                        {"Bina", "3.00", "0.00", "0.00", "0.00", "3.00"},
                                        {"Ravi", "5.00", "0.00", "0.00", "0.00", "5.00"},
                                        {"Total", "18.00", "50.00", "90.00", "60.00", "218.00"},
                                    }));
    EXPECT_EQ(openPartyLedgerFromReportRow(receivables.rows[0]),
              QStringLiteral("/parties/") + QString::number(shop.asha) + QStringLiteral("/ledger"));
    EXPECT_EQ(openPartyLedgerFromReportRow(*receivables.totals), std::nullopt);

    EXPECT_EQ(cellsOf(shop.run("aging-payables")),
              (QList<QStringList>{
                  {"Asha", "0.00", "7.00", "0.00", "0.00", "7.00"},
                  {"Bina", "0.00", "20.00", "0.00", "0.00", "20.00"},
                  {"Ravi", "80.00", "0.00", "0.00", "0.00", "80.00"},
                  {"Total", "80.00", "27.00", "0.00", "0.00", "107.00"},
              }));
}

TEST(PartyBalances, NetEachLivePartysOpenInvoices)
{
    PartyShop shop;
    EXPECT_EQ(cellsOf(shop.run("party-balances")),
              (QList<QStringList>{
                  {"Asha", "Customer", "203.00", "0.00", "203.00"},
                  {"Bina", "Both", "-2.00", "20.00", "-22.00"},
                  {"Ravi", "Vendor", "0.00", "75.00", "-75.00"},
                  {"Total", "", "201.00", "95.00", "106.00"},
              }));
}

TEST(SalePurchaseByParty, SumsThePeriodsBillsOfEveryPartyWithBills)
{
    PartyShop shop;
    EXPECT_EQ(cellsOf(shop.run("sale-purchase-by-party")), (QList<QStringList>{
                                                               {"Asha", "10.00", "0.00"},
                                                               {"Bina", "10.00", "0.00"},
                                                               {"Chetan", "10.00", "0.00"},
                                                               {"Ravi", "0.00", "75.00"},
                                                               {"Total", "30.00", "75.00"},
                                                           }));
}

} // namespace
} // namespace tarsin
