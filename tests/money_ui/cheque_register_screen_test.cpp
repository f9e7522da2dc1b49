/*
 * Drives the cheque register screen against a real test database and checks both what it shows and
 * what it stores. makeCheques seeds five cheques through the payment code, so it runs before the
 * screen opens and its ids let a test read or change a payment without going through the screen.
 * The helpers find a row by its cheque date, read its cells and call its action callbacks
 * directly. Loading and saving finish later than the call that starts them, so the tests poll with
 * spinUntil before they read cells, and compare account balances or the stored status in the
 * database afterwards.
 */
#include "money/books_fixture.h"
#include "money/money_providers.h"
#include "money/ui/cheque_register_screen.h"
#include "shared/money_format.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/list_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "parties_ui/ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// Ids of the seeded payments, named after the state each is left in. bankB is text because a
// payment holds its account as an optional string, where no value means no account was recorded.
struct Cheques
{
    std::int64_t open1 = 0;
    std::int64_t open2 = 0;
    std::int64_t onBankB = 0;
    std::int64_t cleared = 0;
    std::int64_t bounced = 0;
    QString bankB;
};

Cheques makeCheques(UiFixture &ui)
{
    return ui.run([](Connection &c) {
        Cheques cheques;
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        // The invoice is larger than the five cheques together (450000 of 900000), so none of them
        // overpays it.
        const Invoice sale = books::sale(c, party, 900000, day(2024, 8, 1), QStringLiteral("S-1"));
        cheques.bankB = books::addBank(c, QStringLiteral("Bank B"));
        // Give every cheque its own day: rowOf identifies a row by date alone, and two cheques on
        // one day would make it return the first it meets.
        const auto cheque = [&](std::int64_t amount, int dayOfMonth,
                                std::optional<QString> account) {
            return books::payInvoice(c, sale,
                                     {QStringLiteral("in"), amount, day(2024, 8, dayOfMonth),
                                      QStringLiteral("cheque"), account});
        };
        cheques.open1 = cheque(100000, 2, std::nullopt);
        cheques.open2 = cheque(200000, 3, std::nullopt);
        cheques.onBankB = cheque(50000, 4, cheques.bankB);
        // One numbered cheque is enough to test both titles, with and without a number, and gives
        // the search test something to find.
        c.execute(QStringLiteral("UPDATE payments SET cheque_number = '000123' WHERE id = ?"),
                  {cheques.open1});
        cheques.cleared = cheque(70000, 5, std::nullopt);
        cheques.bounced = cheque(30000, 6, std::nullopt);
        PaymentsDao dao(c);
        // This cheque was recorded with no account, so Bank B comes from the clearing itself. Its
        // 70000 is the whole balance of Bank B at the start of a test; the 50000 cheque recorded
        // on Bank B does not count until it is cleared.
        dao.markChequeCleared(cheques.cleared, cheques.bankB);
        dao.markChequeBounced(cheques.bounced);
        return cheques;
    });
}

// Columns of the register's table.
constexpr int kTitle = 0, kStatus = 1, kDate = 2, kParty = 3, kInvoice = 4, kDeposit = 5,
              kAmount = 6;

// The view row of the cheque dated that day of August 2024 (each fixture cheque has its own).
int rowOf(ChequeRegisterScreen *screen, int dayOfMonth)
{
    // The day is padded to two digits to match the table's text: day 4 gives "04/08/2024".
    const QString date = QStringLiteral("%1/08/2024").arg(dayOfMonth, 2, 10, QLatin1Char('0'));
    DataTableView *table = screen->list()->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->cellText(row, kDate) == date)
            return row;
    }
    // Also the answer while the rows are still loading, which is why tests can poll on rowOf(...)
    // >= 0.
    return -1;
}

QString cell(ChequeRegisterScreen *screen, int dayOfMonth, int column)
{
    const int row = rowOf(screen, dayOfMonth);
    return row < 0 ? QStringLiteral("<none>") : screen->list()->table()->cellText(row, column);
}

// The row is passed on without a check for -1, so call this once the cheque is known to be on
// view.
QStringList actionLabels(ChequeRegisterScreen *screen, int dayOfMonth)
{
    QStringList labels;
    for (const RowAction &action : screen->list()->table()->actionsOf(rowOf(screen, dayOfMonth)))
        labels << action.label;
    return labels;
}

// Runs the action's callback without opening a menu. The assertions here end this helper and mark
// the test failed, but the calling test goes on to its next line.
void choose(ChequeRegisterScreen *screen, int dayOfMonth, const QString &label)
{
    const int row = rowOf(screen, dayOfMonth);
    ASSERT_GE(row, 0) << dayOfMonth;
    for (const RowAction &action : screen->list()->table()->actionsOf(row)) {
        if (action.label == label) {
            action.onSelected();
            return;
        }
    }
    FAIL() << "no " << label.toStdString();
}

QString text(QWidget *root, const QString &name)
{
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

// Call this once per fixture, since Qt does not replace a layout that a widget already has. The
// window owns the screen, and the rows may not have arrived when this returns.
ChequeRegisterScreen *openRegister(UiFixture &ui)
{
    auto *screen = new ChequeRegisterScreen(ui.container(), &ui.window);
    ui.window.setLayout(new QVBoxLayout);
    ui.window.layout()->addWidget(screen);
    return screen;
}

} // namespace

// Covers the read side: order, totals, cell texts, the actions offered in each state, then the
// filter and the search.
TEST(ChequeRegisterScreenTest, ListsOpenAndClosedChequesWithWhatEachAllows)
{
    UiFixture ui;
    makeCheques(ui);
    ChequeRegisterScreen *screen = openRegister(ui);
    DataTableView *table = screen->list()->table();
    ASSERT_TRUE(spinUntil([&] { return table->rowCount() == 5; }));

    // Open cheques first, each part newest cheque date first.
    QStringList dates;
    // The first two characters are the day, which names a cheque here. Days 04, 03 and 02 are
    // open; 06 (bounced) and 05 (cleared) follow as the closed part.
    for (int row = 0; row < table->rowCount(); ++row)
        dates << table->cellText(row, kDate).left(2);
    EXPECT_EQ(dates, (QStringList{QStringLiteral("04"), QStringLiteral("03"), QStringLiteral("02"),
                                  QStringLiteral("06"), QStringLiteral("05")}));
    // The totals come after the first rows.
    const QString pending = QStringLiteral("3 pending \u00b7 ") + formatMoney(350000) +
                            QStringLiteral(" not yet in any account");
    // The expected sum is that of the three open cheques: 100000 + 200000 + 50000 = 350000.
    EXPECT_TRUE(spinUntil([&] {
        return text(screen, QStringLiteral("listTotalsCount")) == pending;
    })) << text(screen, QStringLiteral("listTotalsCount")).toStdString();
    // The 2 is part of the object name being looked up and matches the one cleared and one bounced
    // cheque, so finding the label is the whole check.
    EXPECT_TRUE(screen->findChild<QLabel *>(QStringLiteral("listTotal2 cleared / bounced")));
    EXPECT_EQ(cell(screen, 2, kTitle), QStringLiteral("Cheque #000123"));
    EXPECT_EQ(cell(screen, 3, kTitle), QStringLiteral("Cheque"));
    EXPECT_EQ(cell(screen, 3, kParty), QStringLiteral("Asha"));
    EXPECT_EQ(cell(screen, 3, kInvoice), QStringLiteral("S-1"));
    EXPECT_EQ(cell(screen, 3, kAmount), formatMoney(200000));
    EXPECT_EQ(cell(screen, 6, kStatus), QStringLiteral("Bounced"));
    EXPECT_EQ(cell(screen, 2, kStatus), QStringLiteral("Open"));
    // Bounced is a final state and offers nothing. A cleared cheque can still bounce, but cannot
    // be cleared a second time.
    EXPECT_TRUE(actionLabels(screen, 6).isEmpty());
    EXPECT_EQ(actionLabels(screen, 2),
              (QStringList{QStringLiteral("Mark cleared"), QStringLiteral("Mark bounced")}));
    EXPECT_EQ(actionLabels(screen, 5), QStringList{QStringLiteral("Mark bounced")});
    // Only a cleared cheque says where it went; an open one recorded on Bank B does not.
    EXPECT_EQ(cell(screen, 5, kDeposit), QStringLiteral("Bank B"));
    EXPECT_EQ(cell(screen, 4, kDeposit), QString());

    // The chips keep the two parts; the search reads the number, the party and the invoice.
    screen->list()->setFilter(2);
    ASSERT_TRUE(spinUntil([&] { return table->rowCount() == 2; }));
    EXPECT_TRUE(spinUntil([&] {
        return text(screen, QStringLiteral("listTotalsCount")) ==
               QStringLiteral("No uncleared cheques");
    })) << text(screen, QStringLiteral("listTotalsCount")).toStdString();
    // The filter has to be reset first: the numbered cheque is open, and the closed part would
    // hide it from the search.
    screen->list()->setFilter(0);
    QTest::keyClicks(screen->list()->searchField(), QStringLiteral("0001"));
    ASSERT_TRUE(spinUntil([&] { return table->rowCount() == 1; }));
    EXPECT_EQ(table->cellText(0, kTitle), QStringLiteral("Cheque #000123"));
}

// Takes one cheque from open to cleared to bounced, and follows the money into and out of the
// deposit account.
TEST(ChequeRegisterScreenTest, ClearingIntoTheChosenAccountThenBouncingIt)
{
    UiFixture ui;
    const Cheques cheques = makeCheques(ui);
    ChequeRegisterScreen *screen = openRegister(ui);
    ASSERT_TRUE(spinUntil([&] { return rowOf(screen, 4) >= 0; }));

    choose(screen, 4, QStringLiteral("Mark cleared"));
    AppDialog *deposit = openDialog(ui.window, QStringLiteral("appDialog"));
    ASSERT_NE(deposit, nullptr);
    EXPECT_EQ(deposit->windowTitle(), QStringLiteral("Clear cheque"));
    auto *account = deposit->findChild<QComboBox *>(QStringLiteral("chequeDepositAccount"));
    EXPECT_EQ(account->currentText(), QStringLiteral("Bank B")); // the account it was recorded on
    // Cash is the first entry, so Bank B being selected above comes from the cheque's own account
    // and not from the list's default.
    EXPECT_EQ(account->itemText(0), QStringLiteral("Cash"));
    click(deposit, QStringLiteral("chequeDepositConfirm"));
    EXPECT_TRUE(
        snackShows(ui.window, QStringLiteral("Cheque cleared \u00b7 ") + formatMoney(50000)));
    // The row changes once the table has read the new state, so this wait must come before the
    // deposit cell is read.
    ASSERT_TRUE(spinUntil([&] { return cell(screen, 4, kStatus) == QStringLiteral("Cleared"); }));
    EXPECT_EQ(cell(screen, 4, kDeposit), QStringLiteral("Bank B"));
    const auto balance = ui.run(
        [&](Connection &c) { return MoneyAccountsDao(c).accountCurrentBalance(cheques.bankB); });
    // 70000 from the cheque cleared in the fixture plus the 50000 cleared here.
    EXPECT_EQ(balance, 120000);

    choose(screen, 4, QStringLiteral("Mark bounced"));
    AppDialog *confirm = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Mark this cheque bounced?"));
    EXPECT_EQ(text(confirm, QStringLiteral("promptMessage")),
              QStringLiteral("This restores ") + formatMoney(50000) +
                  QStringLiteral(" to the invoice as outstanding and removes it from the deposit "
                                 "account balance. The cheque stays in the register as bounced. "
                                 "This cannot be undone."));
    click(confirm, QStringLiteral("promptYes"));
    EXPECT_TRUE(snackShows(ui.window, QStringLiteral("Cheque marked bounced")));
    ASSERT_TRUE(spinUntil([&] { return cell(screen, 4, kStatus) == QStringLiteral("Bounced"); }));
    // Bouncing takes the 50000 out again, 120000 - 50000, and leaves the fixture's cleared cheque
    // untouched.
    EXPECT_EQ(ui.run([&](Connection &c) {
        return MoneyAccountsDao(c).accountCurrentBalance(cheques.bankB);
    }),
              70000);
}

// Checks the outcomes in which the user's dialog changes nothing: a cheque that moved on while the
// question was open, and both kinds of cancel.
TEST(ChequeRegisterScreenTest, ATransitionOvertakenMeanwhileSaysSoInsteadOfSuccess)
{
    UiFixture ui;
    const Cheques cheques = makeCheques(ui);
    ChequeRegisterScreen *screen = openRegister(ui);
    ASSERT_TRUE(spinUntil([&] { return rowOf(screen, 3) >= 0; }));

    choose(screen, 3, QStringLiteral("Mark bounced"));
    AppDialog *confirm = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(confirm, nullptr);
    // Bounced elsewhere (another window, or a synced device) before the user confirms.
    await(ui.container().read(paymentRepositoryProvider).markChequeBounced(cheques.open2));
    // The dialog was opened for an open cheque, but the stored one is bounced by now. The request
    // has nothing left to change, and the user must be told that instead of seeing the success
    // message.
    click(confirm, QStringLiteral("promptYes"));
    EXPECT_TRUE(
        snackShows(ui.window, QStringLiteral("This cheque was already cleared or bounced.")));

    // Cancelling the confirmation changes nothing.
    ASSERT_TRUE(spinUntil([&] { return cell(screen, 2, kStatus) == QStringLiteral("Open"); }));
    choose(screen, 2, QStringLiteral("Mark bounced"));
    confirm = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(confirm, nullptr);
    // A QPointer becomes null if the dialog is deleted on closing, where a plain pointer would
    // dangle.
    const QPointer<AppDialog> cancelled(confirm);
    click(confirm, QStringLiteral("promptNo"));
    ASSERT_TRUE(closes(cancelled));
    EXPECT_EQ(cell(screen, 2, kStatus), QStringLiteral("Open"));

    // So does cancelling the deposit choice; a cheque with no account offers Cash first.
    choose(screen, 2, QStringLiteral("Mark cleared"));
    AppDialog *deposit = openDialog(ui.window, QStringLiteral("appDialog"));
    ASSERT_NE(deposit, nullptr);
    EXPECT_EQ(
        deposit->findChild<QComboBox *>(QStringLiteral("chequeDepositAccount"))->currentText(),
        QStringLiteral("Cash"));
    const QPointer<AppDialog> dismissed(deposit);
    click(deposit, QStringLiteral("chequeDepositCancel"));
    ASSERT_TRUE(closes(dismissed));
    // Settle before reading, so that a write wrongly started by either cancel would show up in the
    // stored status.
    settle(ui.db());
    // Reads the database rather than the cell, which could be out of date. A payment without a
    // status gives an empty string and fails the comparison.
    EXPECT_EQ(ui.run([&](Connection &c) {
        return PaymentsDao(c).getPaymentById(cheques.open1)->chequeStatus.value_or(QString());
    }),
              QStringLiteral("open"));
}
