#include "money/books_fixture.h"
#include "money/money_accounts_dao.h"
#include "money/ui/account_statement_page.h"
#include "shared/money_format.h"
#include "shared/ui/data_table_view.h"
#include "support/fixed_clock.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "money_ui/money_ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

AccountStatementPage *showPage(UiFixture &ui, const QString &uuid)
{
    auto *page = new AccountStatementPage(
        ui.container(), uuid, [] {}, &ui.window);
    ui.window.setLayout(new QVBoxLayout);
    ui.window.layout()->addWidget(page);
    spinUntil([page] { return page->isLoaded(); });
    settle(ui.db());
    return page;
}

QString labelIn(QWidget *root, const QString &name)
{
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

QStringList fixedRow(QWidget *page, const char *name)
{
    QStringList cells;
    for (int i = 0; i < 5; ++i)
        cells.append(labelIn(page, QString::fromLatin1(name) + QStringLiteral("_%1").arg(i)));
    return cells;
}

DataTableView *rows(QWidget *page)
{
    return page->findChild<DataTableView *>(QStringLiteral("statementRows"));
}

QString hdfcWithEntries(UiFixture &ui)
{
    return ui.run([](Connection &c) {
        const QString uuid = books::addBank(c, QStringLiteral("HDFC Current"), 10000);
        c.execute(QStringLiteral("UPDATE money_accounts SET bank_name = 'HDFC Bank', "
                                 "account_number_last4 = '1234', upi_id = 'shop@okhdfc' "
                                 "WHERE uuid = ?"),
                  {uuid});
        MoneyAccountsDao dao(c);
        dao.adjustAccountBalance(uuid, true, 500, day(2025, 3, 31), std::nullopt);
        dao.adjustAccountBalance(uuid, true, 2000, day(2025, 4, 1), QStringLiteral("Deposit"));
        dao.adjustAccountBalance(uuid, false, 30000, day(2026, 3, 2), std::nullopt);
        dao.adjustAccountBalance(uuid, true, 7000, day(2026, 4, 1), std::nullopt);
        return uuid;
    });
}

} // namespace

TEST(AccountStatementPageTest, ThisFinancialYearWithOpeningRowsAndClosing)
{
    FixedClock clock(day(2026, 3, 31) + 3600000);
    UiFixture ui;
    const QString uuid = hdfcWithEntries(ui);
    auto *page = showPage(ui, uuid);
    EXPECT_EQ(page->period().label, QStringLiteral("This FY"));
    EXPECT_EQ(page->period().fromMillis, day(2025, 4, 1));
    EXPECT_EQ(page->period().toMillis, day(2026, 4, 1));
    EXPECT_TRUE(child<QPushButton>(page, "statementPeriod_3")->isChecked());
    EXPECT_FALSE(child<QPushButton>(page, "statementPeriod_1")->isChecked());
    EXPECT_EQ(child<QPushButton>(page, "statementPeriodCustom")->text(),
              QStringLiteral("Custom\u2026"));

    EXPECT_EQ(labelIn(page, QStringLiteral("statementAccountName")),
              QStringLiteral("HDFC Current"));
    EXPECT_EQ(labelIn(page, QStringLiteral("statementAccountSubtitle")),
              QStringLiteral("HDFC Bank  ·  ••1234"));
    EXPECT_EQ(labelIn(page, QStringLiteral("statementClosing")), formatMoney(-17500));
    EXPECT_EQ(fixedRow(page, "statementOpening"),
              QStringList({"", "Opening balance", "", "", formatMoney(10500)}));
    ASSERT_EQ(rows(page)->rowCount(), 2);
    EXPECT_EQ(rows(page)->cellText(0, 0), QStringLiteral("01/04/2025")); // the start is a row
    EXPECT_EQ(rows(page)->cellText(0, 1), QStringLiteral("Adjustment (added) · Deposit"));
    EXPECT_EQ(rows(page)->cellText(0, 2), formatMoney(2000));
    EXPECT_EQ(rows(page)->cellText(0, 3), QString());
    EXPECT_EQ(rows(page)->cellText(0, 4), formatMoney(12500));
    EXPECT_EQ(rows(page)->cellText(1, 1), QStringLiteral("Adjustment (reduced)"));
    EXPECT_EQ(rows(page)->cellText(1, 4), formatMoney(-17500));
    EXPECT_EQ(fixedRow(page, "statementClosingRow"),
              QStringList({"", "Closing balance", formatMoney(2000), formatMoney(30000),
                           formatMoney(-17500)}));

    // "This month" reloads; a month without entries says so and keeps the balance.
    click(page, QStringLiteral("statementPeriod_1"));
    ASSERT_TRUE(spinUntil([&] { return page->isLoaded(); }));
    EXPECT_EQ(page->period().label, QStringLiteral("This month"));
    EXPECT_TRUE(child<QPushButton>(page, "statementPeriod_1")->isChecked());
    EXPECT_EQ(rows(page)->rowCount(), 1);
    click(page, QStringLiteral("statementPeriod_2")); // Last month: February, empty
    ASSERT_TRUE(spinUntil([&] { return page->isLoaded(); }));
    EXPECT_EQ(rows(page)->rowCount(), 0);
    EXPECT_EQ(labelIn(page, QStringLiteral("statementEmpty")),
              QStringLiteral("No entries in this period."));
    EXPECT_EQ(
        fixedRow(page, "statementClosingRow"),
        QStringList({"", "Closing balance", formatMoney(0), formatMoney(0), formatMoney(12500)}));
}

TEST(AccountStatementPageTest, FirstOfAprilStartsTheNewYear)
{
    FixedClock clock(day(2026, 4, 1) + 3600000);
    UiFixture ui;
    const QString uuid = hdfcWithEntries(ui);
    auto *page = showPage(ui, uuid);
    EXPECT_EQ(page->period().fromMillis, day(2026, 4, 1));
    EXPECT_EQ(page->period().toMillis, day(2027, 4, 1));
    EXPECT_EQ(rows(page)->rowCount(), 1);
}

TEST(AccountStatementPageTest, MissingAccount)
{
    UiFixture ui;
    auto *page = showPage(ui, QStringLiteral("no-such-account"));
    EXPECT_EQ(labelIn(page, QStringLiteral("statementNotFound")),
              QStringLiteral("Account not found"));
}
