/*
 * Drives the account statement page through its widgets: the periods it offers, the opening and
 * closing balances around the rows, the CSV it exports and the late filling of row texts. The
 * clock is fixed in the tests that depend on today, because the periods are worked out from it.
 * Entries are written through the DAO first, then showPage builds the page and waits for its data,
 * and the checks read labels and cells by object name. A click that changes the period starts a
 * new load, so the tests wait again before reading.
 */
#include "money/books_fixture.h"
#include "money/money_accounts_dao.h"
#include "money/ui/account_statement_page.h"
#include "parties/ui/statement_folder_picker.h"
#include "platform/fake_folder_picker.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/scoped_time_zone.h"
#include "shared/ui/data_table_view.h"
#include "support/fixed_clock.h"

#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "money_ui/money_ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// Puts the page into the window and returns once its data is there. Use it once per window, since
// Qt does not replace a layout that is already installed. The window is the page's parent and so
// deletes it.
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

QString labelInAccountStatementPage(QWidget *root, const QString &name)
{
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

// The opening and closing lines are not rows of the table but five labels each, numbered _0 to _4
// in the column order date, particulars, in, out, balance.
QStringList fixedRow(QWidget *page, const char *name)
{
    QStringList cells;
    for (int i = 0; i < 5; ++i)
        cells.append(labelInAccountStatementPage(page, QString::fromLatin1(name) +
                                                           QStringLiteral("_%1").arg(i)));
    return cells;
}

DataTableView *rows(QWidget *page)
{
    return page->findChild<DataTableView *>(QStringLiteral("statementRows"));
}

// The entries sit on both edges of the year from April 2025 to March 2026. In paise the balance
// runs from 10000 to 10500 on the last day before it, 12500 on its first day, -17500 in March
// 2026, and -10500 on the first day after it.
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
    // One hour into 31 March 2026, the last day of the financial year.
    FixedClock clock(day(2026, 3, 31) + 3600000);
    UiFixture ui;
    const QString uuid = hdfcWithEntries(ui);
    auto *page = showPage(ui, uuid);
    EXPECT_EQ(page->period().label, QStringLiteral("This FY"));
    EXPECT_EQ(page->period().fromMillis, day(2025, 4, 1));
    // The end is exclusive: midnight of 1 April 2026 belongs to the next year, so the 7000 added
    // that day is left out.
    EXPECT_EQ(page->period().toMillis, day(2026, 4, 1));
    EXPECT_TRUE(child<QPushButton>(page, "statementPeriod_3")->isChecked());
    EXPECT_FALSE(child<QPushButton>(page, "statementPeriod_1")->isChecked());
    EXPECT_EQ(child<QPushButton>(page, "statementPeriodCustom")->text(),
              QStringLiteral("Custom\u2026"));

    EXPECT_EQ(labelInAccountStatementPage(page, QStringLiteral("statementAccountName")),
              QStringLiteral("HDFC Current"));
    EXPECT_EQ(labelInAccountStatementPage(page, QStringLiteral("statementAccountSubtitle")),
              QStringLiteral("HDFC Bank  ·  ••1234"));
    // 10500 + 2000 - 30000 = -17500, the balance at the end of the period and not the account's
    // current one.
    EXPECT_EQ(labelInAccountStatementPage(page, QStringLiteral("statementClosing")),
              formatMoney(-17500));
    // The account's own 10000 plus the 500 added on 31 March 2025, one day before the period
    // begins.
    EXPECT_EQ(fixedRow(page, "statementOpening"),
              QStringList({"", "Opening balance", "", "", formatMoney(10500)}));
    ASSERT_EQ(rows(page)->rowCount(), 2);
    EXPECT_EQ(rows(page)->cellText(0, 0), QStringLiteral("01/04/2025")); // the start is a row
    EXPECT_EQ(rows(page)->cellText(0, 1), QStringLiteral("Adjustment (added) · Deposit"));
    EXPECT_EQ(rows(page)->cellText(0, 2), formatMoney(2000));
    // The side an entry does not use stays blank instead of showing a zero.
    EXPECT_EQ(rows(page)->cellText(0, 3), QString());
    EXPECT_EQ(rows(page)->cellText(0, 4), formatMoney(12500));
    EXPECT_EQ(rows(page)->cellText(1, 1), QStringLiteral("Adjustment (reduced)"));
    EXPECT_EQ(rows(page)->cellText(1, 4), formatMoney(-17500));
    // The In and Out totals cover only the two rows shown; the 500 from before the period is in
    // the opening balance alone.
    EXPECT_EQ(fixedRow(page, "statementClosingRow"),
              QStringList({"", "Closing balance", formatMoney(2000), formatMoney(30000),
                           formatMoney(-17500)}));

    // "This month" reloads; a month without entries says so and keeps the balance.
    click(page, QStringLiteral("statementPeriod_1"));
    ASSERT_TRUE(spinUntil([&] { return page->isLoaded(); }));
    EXPECT_EQ(page->period().label, QStringLiteral("This month"));
    EXPECT_TRUE(child<QPushButton>(page, "statementPeriod_1")->isChecked());
    // March 2026 holds just the reduction of 30000 on the 2nd.
    EXPECT_EQ(rows(page)->rowCount(), 1);
    click(page, QStringLiteral("statementPeriod_2")); // Last month: February, empty
    ASSERT_TRUE(spinUntil([&] { return page->isLoaded(); }));
    EXPECT_EQ(rows(page)->rowCount(), 0);
    EXPECT_EQ(labelInAccountStatementPage(page, QStringLiteral("statementEmpty")),
              QStringLiteral("No entries in this period."));
    // February carries 12500 forward from the April deposit, before the March reduction. Its
    // totals print as formatted zeros here, unlike the blank cells of single rows.
    EXPECT_EQ(
        fixedRow(page, "statementClosingRow"),
        QStringList({"", "Closing balance", formatMoney(0), formatMoney(0), formatMoney(12500)}));
}

TEST(AccountStatementPageTest, FirstOfAprilStartsTheNewYear)
{
    // One hour into 1 April 2026: the period jumps to the year that ends in 2027, and only the
    // 7000 entry of that day is in it.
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
    // No account has this uuid. The page still has to finish loading, then tells the user so
    // instead of showing an empty statement.
    auto *page = showPage(ui, QStringLiteral("no-such-account"));
    EXPECT_EQ(labelInAccountStatementPage(page, QStringLiteral("statementNotFound")),
              QStringLiteral("Account not found"));
}

TEST(AccountStatementPageTest, CustomDayAndTheCsvFileNamedByTheIndianCalendar)
{
    // 31 March 2026, 23:00 IST: already 1 April in the East, still 31 March in the West.
    FixedClock clock(day(2026, 3, 31) + 23 * 3600000);
    // In Los Angeles it is still the morning of 31 March, so dates worked out in the machine's
    // zone would shift: midnight IST falls on the previous day there.
    const ScopedTimeZone west("America/Los_Angeles");
    UiFixture ui;
    QTemporaryDir folder;
    // The export asks this provider for a folder; the fake answers with the temporary one, so no
    // system dialog opens.
    ui.container().addOverride(
        statementFolderPickerProvider.overrideWith([&folder](ProviderContainer &) {
            return std::make_unique<FakeFolderPicker>(folder.path());
        }));
    const QString uuid = hdfcWithEntries(ui);
    auto *page = showPage(ui, uuid);

    click(page, QStringLiteral("statementExport"));
    // The account name goes in as lower-case words joined by hyphens. The last date is 31 March,
    // the last day inside the period, and not the exclusive end of 1 April.
    const QString fyName =
        QStringLiteral("tarsin-statement-hdfc-current-2025-04-01_to_2026-03-31.csv");
    EXPECT_TRUE(snackShows(ui.window, QStringLiteral("Saved ") + folder.filePath(fyName)));
    QFile file(folder.filePath(fyName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read without text mode, so the \r\n line ends are compared as written. Amounts are plain
    // rupees with two decimals, 10500 paise giving 105.00, and the last line has no line break
    // after it.
    EXPECT_EQ(file.readAll().toStdString(),
              "Statement,HDFC Current\r\n"
              "01/04/2025 to 31/03/2026\r\n"
              "\r\n"
              "Date,Particulars,In,Out,Balance\r\n"
              ",Opening balance,,,105.00\r\n"
              "01/04/2025,Adjustment (added) · Deposit,20.00,,125.00\r\n"
              "02/03/2026,Adjustment (reduced),,300.00,-175.00\r\n"
              ",Closing balance,20.00,300.00,-175.00");

    // A single custom day: 24 hours from 00:00 IST, the chip reading "Custom".
    click(page, QStringLiteral("statementPeriodCustom"));
    AppDialog *picker = openDialog(ui.window, QStringLiteral("dateRangePicker"));
    ASSERT_NE(picker, nullptr);
    auto *from = picker->findChild<QCalendarWidget *>(QStringLiteral("dateRangeFromCalendar"));
    auto *to = picker->findChild<QCalendarWidget *>(QStringLiteral("dateRangeToCalendar"));
    // The calendars open on the period being shown, again with the last included day and not the
    // exclusive end.
    EXPECT_EQ(from->selectedDate(), QDate(2025, 4, 1));
    EXPECT_EQ(to->selectedDate(), QDate(2026, 3, 31));
    from->setSelectedDate(QDate(2026, 3, 2));
    to->setSelectedDate(QDate(2026, 3, 2));
    click(picker, QStringLiteral("dateRangeApply"));
    // isLoaded alone could still be true from the period before, so the wait also asks for the new
    // label.
    ASSERT_TRUE(spinUntil(
        [&] { return page->isLoaded() && page->period().label == QStringLiteral("Custom"); }));
    settle(ui.db());
    EXPECT_EQ(page->period().fromMillis, day(2026, 3, 2));
    // Picking the same day twice gives a whole day, from its midnight to the next, and not an
    // empty span.
    EXPECT_EQ(page->period().toMillis - page->period().fromMillis, 24 * 3600000);
    EXPECT_EQ(child<QPushButton>(page, "statementPeriodCustom")->text(), QStringLiteral("Custom"));
    EXPECT_TRUE(child<QPushButton>(page, "statementPeriodCustom")->isChecked());
    EXPECT_FALSE(child<QPushButton>(page, "statementPeriod_3")->isChecked());
    EXPECT_EQ(rows(page)->rowCount(), 1);
    click(page, QStringLiteral("statementExport"));
    // A single day appears as both ends of the file name.
    EXPECT_TRUE(snackShows(ui.window,
                           QStringLiteral("Saved ") +
                               folder.filePath(QStringLiteral(
                                   "tarsin-statement-hdfc-current-2026-03-02_to_2026-03-02.csv"))));
}

// A year longer than a page of texts: the leading rows show theirs at once, a row further down
// gets its own once scrolled to, and every row's balance is there from the start.
TEST(AccountStatementPageTest, RowsPastTheFirstPageGetTheirTextsWhenScrolledTo)
{
    FixedClock clock(day(2026, 3, 31) + 3600000);
    UiFixture ui;
    // As a compile-time constant it can be used inside the lambda below, which captures nothing.
    constexpr int kRows = 450;
    const QString uuid = ui.run([](Connection &c) {
        const QString bank = books::addBank(c, QStringLiteral("HDFC Current"), 0);
        MoneyAccountsDao dao(c);
        // Entries are one minute apart, so their order is certain and row i carries the text r
        // followed by i. All 450 fit into 7.5 hours of the same day.
        for (int i = 0; i < kRows; ++i)
            dao.adjustAccountBalance(bank, true, 100, day(2025, 5, 1) + i * 60000,
                                     QStringLiteral("r%1").arg(i));
        return bank;
    });
    auto *page = showPage(ui, uuid);
    DataTableView *table = rows(page);
    ASSERT_EQ(table->rowCount(), kRows);
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("Adjustment (added) · r0"));
    // 450 entries of 100 add up to 45000. The last row already shows it although its text has not
    // arrived, so balances do not depend on which rows are in view.
    EXPECT_EQ(table->cellText(kRows - 1, 4), formatMoney(kRows * 100));
    EXPECT_EQ(table->cellText(kRows - 1, 1), QString()); // not read yet

    table->tableView()->scrollToBottom();
    // Scrolling only starts the reading of the texts, so the cell has to be waited for.
    EXPECT_TRUE(spinUntil([&] {
        return table->cellText(kRows - 1, 1) == QStringLiteral("Adjustment (added) · r449");
    }));
    // Loading the later texts must not drop the ones already shown at the top.
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("Adjustment (added) · r0"));
}
