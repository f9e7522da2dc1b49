/*
 * Opens the party ledger page on seeded books and checks the figures, rows, buttons and exported
 * CSV it shows. LedgerUi fixes the clock, supplies the database and window, and replaces the
 * folder picker with a fake. A test first writes its parties and bills, sets any hooks the page
 * needs, then shows the page and waits for loaded() before reading labels or the table. Amounts
 * are stored in paise, and days begin at IST midnight whatever zone the machine is in.
 */
#include "money/books_fixture.h"
#include "parties/ui/party_ledger_page.h"
#include "parties/ui/party_screen_hooks.h"
#include "parties/ui/statement_folder_picker.h"
#include "platform/fake_folder_picker.h"
#include "router/app_router.h"
#include "router/router_provider.h"
#include "shared/money_format.h"
#include "shared/scoped_time_zone.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/segmented_control.h"
#include "support/fixed_clock.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Holds all that a ledger test needs. The folder override captures this object's address, so the
// object must stay in place while the container can still build the picker.
struct LedgerUi
{
    // 15 March 2026, 23:00 IST: still 15 March on an IST calendar, whatever the machine says.
    FixedClock clock{istMidnightMillis(2026, 3, 15) + 23 * 3'600'000};
    // Declared after the clock, so the clock is set before the window and container exist and
    // outlives them.
    UiFixture ui;
    QTemporaryDir folder;
    // Not owned here: the container keeps the fake. It stays null until something first reads the
    // provider, so use it only after an export.
    FakeFolderPicker *picker = nullptr;

    LedgerUi()
    {
        ui.container().addOverride(
            statementFolderPickerProvider.overrideWith([this](ProviderContainer &) {
                auto made = std::make_unique<FakeFolderPicker>(folder.path());
                picker = made.get();
                return made;
            }));
    }

    // Can be called more than once in a test; each page joins the same layout and belongs to the
    // window.
    PartyLedgerPage *show(std::int64_t partyId)
    {
        if (!ui.window.layout())
            ui.window.setLayout(new QVBoxLayout);
        auto *page = new PartyLedgerPage(ui.container(), partyId, {}, &ui.window);
        ui.window.layout()->addWidget(page);
        return page;
    }

    QString text(QWidget *page, const char *name)
    {
        auto *label = page->findChild<QLabel *>(QString::fromLatin1(name));
        return label && label->isVisibleTo(page) ? label->text() : QStringLiteral("<none>");
    }
};

// The party's name becomes visible when the ledger has been read. After a change of period this
// may still hold for the old one, so callers also check the period's label or the row count.
bool loaded(PartyLedgerPage *page)
{
    auto *name = page->findChild<QLabel *>(QStringLiteral("ledgerName"));
    return name && name->isVisible();
}

} // namespace

// This FY on open; the statement keeps the period's figures while the limit line and the
// Reminder follow what the party owes today; the CSV is saved under IST dates.
TEST(PartyLedgerPageTest, ShowsThePeriodAndExportsItsCsv)
{
    // Los Angeles is behind IST: midnight on 1 April 2025 IST is still 31 March there. A date
    // worked out in the machine's zone would therefore come out a day early in the rows and the
    // file name.
    const ScopedTimeZone zone("America/Los_Angeles");
    LedgerUi t;
    PartyScreenHooks &hooks = t.ui.container().read(partyScreenHooksProvider);
    int reminders = 0;
    hooks.sendReminder = [&reminders](QWidget *, Party) -> QCoro::Task<> {
        ++reminders;
        co_return;
    };
    const std::int64_t id = t.ui.run([](Connection &c) {
        const std::int64_t made =
            books::addParty(c, QStringLiteral("A&B Traders"), 100000, QStringLiteral("receivable"));
        c.execute(QStringLiteral("UPDATE parties SET credit_limit_paise = 100000, "
                                 "gstin = '27ABCDE1234F1Z5', phone = '9876543210' WHERE id = ?"),
                  {made});
        // Dated before 1 April 2025, this sale goes into the opening balance: 100000 + 50000 =
        // 150000 paise, or ₹1,500.00.
        const Invoice sale =
            books::sale(c, made, 50000, books::day(2025, 3, 15), QStringLiteral("INV-1"));
        // Pays off the whole opening balance on the period's first day, so the balance after this
        // row is 0.
        books::payInvoice(c, sale, {QStringLiteral("in"), 150000, books::day(2025, 4, 1)});
        books::sale(c, made, 32000, books::day(2025, 6, 2), QStringLiteral("INV-2"));
        // Dated after the period: not in the statement, but owed all the same.
        books::sale(c, made, 99900, books::day(2026, 4, 2), QStringLiteral("INV-9"));
        return made;
    });
    PartyLedgerPage *page = t.show(id);
    ASSERT_TRUE(spinUntil([&] { return loaded(page); }));
    EXPECT_EQ(page->period().label, QStringLiteral("This FY"));
    // The clock says March 2026, which belongs to the financial year that began on 1 April 2025.
    EXPECT_EQ(page->period().fromMillis, istMidnightMillis(2025, 4, 1));
    EXPECT_EQ(page->findChild<SegmentedControl *>(QStringLiteral("ledgerPeriods"))->currentId(), 3);
    EXPECT_EQ(t.text(page, "ledgerDetails"), QStringLiteral("27ABCDE1234F1Z5  ·  9876543210"));
    EXPECT_EQ(t.text(page, "ledgerClosing"), QStringLiteral("₹320.00 Dr"));
    // Outstanding takes in INV-9, although it lies outside the period: 32000 + 99900 = 131900
    // paise. That is above the limit of 100000, hence the warning sign.
    EXPECT_EQ(t.text(page, "ledgerLimit"),
              QStringLiteral("Limit ₹1,000.00 · Outstanding ₹1,319.00 ⚠"));
    EXPECT_EQ(t.text(page, "ledgerOpeningCell4"), QStringLiteral("₹1,500.00 Dr"));
    DataTableView *table = page->table();
    // Only the payment and INV-2 are table rows; the opening and closing lines are labels of their
    // own. Columns 0 to 4 are date, particulars, debit, credit and balance.
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->cellText(0, 0), QStringLiteral("01/04/2025"));
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("Payment received · vs INV-1"));
    EXPECT_EQ(table->cellText(0, 2), QString());
    EXPECT_EQ(table->cellText(0, 3), QStringLiteral("₹1,500.00"));
    // A balance of zero carries neither Dr nor Cr.
    EXPECT_EQ(table->cellText(0, 4), QStringLiteral("₹0.00"));
    EXPECT_EQ(table->cellText(1, 4), QStringLiteral("₹320.00 Dr"));
    // The closing row totals the period's own entries and leaves the opening balance out of the
    // debit: 1500 + 320 - 1500 gives the closing 320.
    EXPECT_EQ(t.text(page, "ledgerClosingRowCell2"), QStringLiteral("₹320.00"));
    EXPECT_EQ(t.text(page, "ledgerClosingRowCell3"), QStringLiteral("₹1,500.00"));

    // A bill's row opens the bill; a payment, which has no page, opens nothing.
    t.ui.container().addOverride(routerProvider.overrideWith([](ProviderContainer &) {
        return std::make_unique<AppRouter>([](const QString &) { return std::nullopt; },
                                           QStringLiteral("/parties"));
    }));
    AppRouter &router = t.ui.container().read(routerProvider);
    QTableView *grid = table->tableView();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Return);
    // The location is still the one the router started with, so Return on the payment went
    // nowhere.
    EXPECT_EQ(router.current().location, QStringLiteral("/parties"));
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QTest::keyClick(grid, Qt::Key_Return);
    // The invoice's id was not kept when the books were filled, so it is looked up by number to
    // build the expected location.
    const std::int64_t inv2 = t.ui.run([](Connection &c) {
        return std::get<std::int64_t>(
            c.queryValue(QStringLiteral("SELECT id FROM invoices WHERE invoice_number = 'INV-2'")));
    });
    EXPECT_EQ(router.current().location, QStringLiteral("/invoices/") + QString::number(inv2));
    ASSERT_NE(page->findChild<QPushButton *>(QStringLiteral("ledgerReminder")), nullptr);
    click(page, QStringLiteral("ledgerReminder"));
    EXPECT_EQ(reminders, 1);

    click(page, QStringLiteral("ledgerExport"));
    // The name is lowercased with "&" and the space turned into hyphens. The second date is the
    // period's last day, not the midnight at which the period ends.
    const QString path =
        QDir(t.folder.path())
            .filePath(QStringLiteral("tarsin-statement-a-b-traders-2025-04-01_to_2026-03-31.csv"));
    // Wait for the message before opening the file, as it is what tells that the save has
    // finished.
    ASSERT_TRUE(snackShows(t.ui.window, QStringLiteral("Saved ") + path));
    EXPECT_EQ(t.picker->confirmTexts(), QStringList{QStringLiteral("Save CSV here")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Amounts in the CSV are plain numbers, with no rupee sign, thousands separator or Dr. Lines
    // end in CRLF, except the last, which has no line break.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("Statement,A&B Traders\r\n"
                             "01/04/2025 to 31/03/2026\r\n"
                             "\r\n"
                             "Date,Particulars,Debit,Credit,Balance\r\n"
                             ",Opening balance,,,1500.00\r\n"
                             "01/04/2025,Payment received · vs INV-1,,1500.00,0.00\r\n"
                             "02/06/2025,Sales · INV-2,320.00,,320.00\r\n"
                             ",Closing balance,320.00,1500.00,320.00"));
}

// A period before the only sale closes at 0; the Reminder stays while the party still owes.
// The custom chip opens on the IST days of the period shown and its choice becomes "Custom".
TEST(PartyLedgerPageTest, PeriodsAndTheCustomRange)
{
    // Kiritimati is ahead of IST: the clock's 23:00 on 15 March is already 07:30 on 16 March
    // there, so using the machine's calendar would shift the days the other way.
    const ScopedTimeZone zone("Pacific/Kiritimati");
    LedgerUi t;
    t.ui.container().read(partyScreenHooksProvider).sendReminder =
        [](QWidget *, Party) -> QCoro::Task<> { co_return; };
    const std::int64_t id = t.ui.run([](Connection &c) {
        const std::int64_t made = books::addParty(c, QStringLiteral("Ravi"));
        books::sale(c, made, 20000, books::day(2026, 3, 14), QStringLiteral("INV-1"));
        return made;
    });
    PartyLedgerPage *page = t.show(id);
    ASSERT_TRUE(spinUntil([&] { return loaded(page); }));
    click(page, QStringLiteral("ledgerPeriod2")); // Last month: before the sale
    // Checking the label as well keeps the wait from ending on the period shown before the click.
    ASSERT_TRUE(spinUntil(
        [&] { return loaded(page) && page->period().label == QStringLiteral("Last month"); }));
    EXPECT_EQ(t.text(page, "ledgerClosing"), QStringLiteral("₹0.00"));
    EXPECT_EQ(page->table()->rowCount(), 0);
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("ledgerEmpty"))->isVisible());
    EXPECT_NE(page->findChild<QPushButton *>(QStringLiteral("ledgerReminder")), nullptr);

    click(page, QStringLiteral("ledgerPeriodCustom"));
    AppDialog *picker = openDialog(t.ui.window, QStringLiteral("dateRangePicker"));
    ASSERT_NE(picker, nullptr);
    auto *from = picker->findChild<QCalendarWidget *>(QStringLiteral("dateRangeFromCalendar"));
    auto *to = picker->findChild<QCalendarWidget *>(QStringLiteral("dateRangeToCalendar"));
    // The calendars show both ends as days included in the range, so February ends on the 28th
    // here.
    EXPECT_EQ(from->selectedDate(), QDate(2026, 2, 1));
    EXPECT_EQ(to->selectedDate(), QDate(2026, 2, 28));
    EXPECT_EQ(to->maximumDate(), QDate(2027, 12, 31));
    // For a moment From lies after To, which is still 28 February. Both are set before Apply is
    // clicked.
    from->setSelectedDate(QDate(2026, 3, 14));
    to->setSelectedDate(QDate(2026, 3, 14));
    click(picker, QStringLiteral("dateRangeApply"));
    ASSERT_TRUE(spinUntil(
        [&] { return loaded(page) && page->period().label == QStringLiteral("Custom"); }));
    // One day chosen at both ends becomes a range from its midnight to the next, with the end
    // excluded. The sale of 14 March falls inside it.
    EXPECT_EQ(page->period().fromMillis, istMidnightMillis(2026, 3, 14));
    EXPECT_EQ(page->period().toMillis, istMidnightMillis(2026, 3, 15));
    EXPECT_EQ(page->table()->rowCount(), 1);
    auto *chips = page->findChild<SegmentedControl *>(QStringLiteral("ledgerPeriods"));
    EXPECT_EQ(chips->currentId(), 4);
    EXPECT_EQ(chips->segment(4)->text(), QStringLiteral("Custom"));
}

TEST(PartyLedgerPageTest, MissingPartyAndUnsettledAdvances)
{
    LedgerUi t;
    // Adds a soft-deleted party first and a live one second, and returns the live one's id. The
    // deleted party is then id - 1, as the two rows are inserted one after the other.
    const std::int64_t id = t.ui.run([](Connection &c) {
        const std::int64_t made = books::addParty(c, QStringLiteral("Gone"));
        c.execute(QStringLiteral("UPDATE parties SET deleted_at = 1 WHERE id = ?"), {made});
        return books::addParty(c, QStringLiteral("Asha"));
    });
    // The row still exists with deleted_at set, and the page treats it as if there were no such
    // party.
    PartyLedgerPage *missing = t.show(id - 1);
    ASSERT_TRUE(spinUntil(
        [&] { return t.text(missing, "ledgerMessage") == QStringLiteral("Party not found"); }));

    PartyScreenHooks &hooks = t.ui.container().read(partyScreenHooksProvider);
    // The first advance has 200000 - 150000 = 50000 paise left, which is the total expected below.
    // The second comes to 1000 - 1000 = 0 and gets no Settle button. The hook is set before the
    // second page is shown, so that page can use it.
    hooks.loadAdvances = [](std::int64_t) {
        return QtFuture::makeReadyFuture(std::vector<PartyAdvance>{
            {1, QStringLiteral("in"), 200000, 150000, istMidnightMillis(2025, 5, 1)},
            {2, QStringLiteral("out"), 1000, 1000, istMidnightMillis(2025, 5, 2)},
        });
    };
    int settled = 0;
    // Keeps the payment id, so the test can tell which advance the button passed on.
    hooks.settleAdvance = [&settled](QWidget *, Party, PartyAdvance advance) -> QCoro::Task<bool> {
        settled = int(advance.paymentId);
        co_return true;
    };
    PartyLedgerPage *page = t.show(id);
    ASSERT_TRUE(spinUntil([&] { return loaded(page); }));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("ledgerAdvances"))->isVisible());
    EXPECT_EQ(t.text(page, "ledgerAdvancesTotal"), formatMoney(50000));
    EXPECT_EQ(page->findChildren<QPushButton *>(QStringLiteral("ledgerSettle")).size(), 1);
    click(page, QStringLiteral("ledgerSettle"));
    EXPECT_EQ(settled, 1);
    // Asha has no sales, and the test sets neither a credit limit nor a reminder hook, so there is
    // no Reminder button and no limit line.
    EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("ledgerReminder")), nullptr);
    EXPECT_EQ(t.text(page, "ledgerLimit"), QStringLiteral("<none>"));
}

// A ledger longer than a page of references: every row's balance shows at once, a row further
// down gets its reference once scrolled to, and a new period starts from its own first page.
TEST(PartyLedgerPageTest, RowsPastTheFirstPageGetTheirReferencesWhenScrolledTo)
{
    LedgerUi t;
    // Large enough that the last row lies outside the first page of references, as the empty cell
    // checked below requires.
    constexpr int kBills = 450;
    const std::int64_t party = t.ui.run([](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Asha"));
        // The bills are a minute apart, so all 450 fit in 1 May (7.5 hours) while their times
        // still fix the order. Numbers are padded to three digits, from S-000 to S-449.
        for (int i = 0; i < kBills; ++i)
            books::sale(c, id, 100, istMidnightMillis(2025, 5, 1) + i * 60'000,
                        QStringLiteral("S-%1").arg(i, 3, 10, QLatin1Char('0')));
        return id;
    });
    PartyLedgerPage *page = t.show(party);
    ASSERT_TRUE(spinUntil([&] { return loaded(page); }));
    DataTableView *table = page->table();
    ASSERT_EQ(table->rowCount(), kBills);
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("Sales · S-000"));
    // The running balance of the last row covers all 450 bills, 45000 paise, even though its
    // reference is still to come.
    EXPECT_EQ(table->cellText(kBills - 1, 4), formatBalanceDrCr(kBills * 100));
    EXPECT_EQ(table->cellText(kBills - 1, 1), QString()); // not read yet

    // Bringing the last rows into view is what makes the table ask for their references; they
    // arrive later, hence the wait.
    table->tableView()->scrollToBottom();
    EXPECT_TRUE(spinUntil(
        [&] { return table->cellText(kBills - 1, 1) == QStringLiteral("Sales · S-449"); }));

    // Starts 400 minutes into the day, at bill S-400, which leaves bills 400 to 449: 50 rows.
    page->setPeriod({QStringLiteral("Custom"), istMidnightMillis(2025, 5, 1) + 400 * 60'000,
                     istMidnightMillis(2026, 1, 1)});
    ASSERT_TRUE(spinUntil([&] { return loaded(page) && table->rowCount() == 50; }));
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("Sales · S-400"));
    // The 400 earlier bills form the opening balance and S-400 adds one more, so the first row
    // stands at 401 × 100 = 40100 paise.
    EXPECT_EQ(table->cellText(0, 4), formatBalanceDrCr(401 * 100));
}
