/*
 * Checks how an account statement is written as CSV, how its file is named and how it is loaded
 * from the books. The export tests use values built by hand, so they pin the exact text without a
 * database; the last test goes through CashBankRepository. A date range does not include its end:
 * fy2025 ends at 1 April 2026 but is written as 31/03/2026.
 */
#include "money/account_statement_export.h"
#include "money/books_fixture.h"
#include "money/cash_bank_repository.h"
#include "shared/csv.h"
#include "shared/date_range.h"
#include "shared/scoped_time_zone.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

MoneyAccount account(const QString &name)
{
    MoneyAccount a;
    a.uuid = QStringLiteral("u-1");
    a.kind = QStringLiteral("bank");
    a.displayName = name;
    return a;
}

DateRange fy2025()
{
    return {QStringLiteral("This FY"), day(2025, 4, 1), day(2026, 4, 1)};
}

} // namespace

TEST(AccountStatementExportTest, CsvBytesAreExact)
{
    AccountStatement statement;
    statement.opening = 1050;
    // Each balance in paise follows from the one before: 1050 + 5000 = 6050, then 6050 - 8550 =
    // -2500. The last row has a type that is written out as it stands, and its two zero amounts
    // become empty cells.
    statement.rows = {
        {QStringLiteral("payment_in"), day(2025, 4, 1), QString(), 5000, 0, 6050},
        {QStringLiteral("transfer_out"), day(2025, 5, 2), QStringLiteral("To \"savings\""), 0, 8550,
         -2500},
        {QStringLiteral("refund"), day(2025, 6, 3), QStringLiteral("a, b"), 0, 0, -2500},
    };
    statement.totalIn = 5000;
    statement.totalOut = 8550;
    statement.closing = -2500;
    const QString csv =
        toCsv(accountStatementCsvRows(account(QStringLiteral("A&B, Co")), statement, fy2025()));
    EXPECT_EQ(csv.toStdString(),
              "Statement,\"A&B, Co\"\r\n"
              "01/04/2025 to 31/03/2026\r\n"
              "\r\n"
              "Date,Particulars,In,Out,Balance\r\n"
              ",Opening balance,,,10.50\r\n"
              "01/04/2025,Payment received,50.00,,60.50\r\n"
              "02/05/2025,\"Transfer out · To \"\"savings\"\"\",,85.50,-25.00\r\n"
              "03/06/2025,\"refund · a, b\",,,-25.00\r\n"
              ",Closing balance,50.00,85.50,-25.00");
}

TEST(AccountStatementExportTest, EmptyPeriodHasTheOpeningThenTheClosingRow)
{
    // A default statement has zero totals. They are written as 0.00 in the closing row, unlike the
    // zero amounts of a movement.
    AccountStatement statement;
    const QString csv =
        toCsv(accountStatementCsvRows(account(QStringLiteral("Cash")), statement, fy2025()));
    EXPECT_TRUE(csv.endsWith(QStringLiteral(",Opening balance,,,0.00\r\n"
                                            ",Closing balance,0.00,0.00,0.00")));
}

TEST(AccountStatementExportTest, FileNameUsesTheIndianCalendarOnAnyMachine)
{
    // Midnight IST on 1 April 2025 is 11:30 on 31 March in Los Angeles, so a name built from local
    // dates would start a day early there.
    for (const char *zone : {"Asia/Kolkata", "America/Los_Angeles", "Pacific/Kiritimati", "UTC"}) {
        SCOPED_TRACE(zone);
        const ScopedTimeZone local(zone);
        EXPECT_EQ(accountStatementFileName(account(QStringLiteral("HDFC Current")), fy2025()),
                  QStringLiteral("tarsin-statement-hdfc-current-2025-04-01_to_2026-03-31.csv"));
        EXPECT_EQ(accountStatementFileName(account(QStringLiteral("A&B, Co")),
                                           customDateRange(QDate(2025, 7, 9), QDate(2025, 7, 9))),
                  QStringLiteral("tarsin-statement-a-b-co-2025-07-09_to_2025-07-09.csv"));
    }
}

TEST(AccountStatementExportTest, LoadTakesTheStartAndLeavesOutTheEnd)
{
    TestDatabase t;
    // 10000 + 100 before the period gives the opening 10100. The 200 on the first day counts, 50
    // goes out, and the 400 dated at the end is left out, so the closing is 10250.
    const QString bank = t.run([](Connection &c) {
        const QString uuid = books::addBank(c, QStringLiteral("HDFC"), 10000);
        MoneyAccountsDao dao(c);
        dao.adjustAccountBalance(uuid, true, 100, day(2025, 3, 31), std::nullopt);
        dao.adjustAccountBalance(uuid, true, 200, day(2025, 4, 1), QStringLiteral("start"));
        dao.adjustAccountBalance(uuid, false, 50, day(2025, 6, 1), std::nullopt);
        dao.adjustAccountBalance(uuid, true, 400, day(2026, 4, 1), std::nullopt);
        return uuid;
    });
    CashBankRepository repository(t.db());
    const auto data =
        await(repository.loadAccountStatement(bank, day(2025, 4, 1), day(2026, 4, 1)));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->account.displayName, QStringLiteral("HDFC"));
    EXPECT_EQ(data->statement.opening, 10100);
    ASSERT_EQ(data->statement.rows.size(), 2u);
    EXPECT_EQ(data->statement.rows[0].description, QStringLiteral("start"));
    EXPECT_EQ(data->statement.rows[0].in, 200);
    EXPECT_EQ(data->statement.rows[1].out, 50);
    EXPECT_EQ(data->statement.closing, 10250);
    // An unknown account gives an empty result, not an error.
    EXPECT_FALSE(await(repository.loadAccountStatement(QStringLiteral("nope"), 0, 1)));
}
