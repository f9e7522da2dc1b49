/*
 * Drives the cash and bank overview and the page of a single account through their widgets:
 * totals, tiles, tile menus, deletion, transfers and the ledger. makeAccounts sets up five
 * accounts that differ in what a tile can show, and the expected sums build on its balances. Both
 * screens fill themselves after they are built and follow later changes in the database, so the
 * tests wait with spinUntil for a widget or a text instead of reading at once. Tiles are found by
 * account uuid, and a tile that can no longer be found is how a deletion is noticed.
 */
#include "money/books_fixture.h"
#include "money/money_accounts_dao.h"
#include "money/money_providers.h"
#include "money/ui/account_detail_page.h"
#include "money/ui/cash_bank_screen.h"
#include "router/router_provider.h"
#include "shared/money_format.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/data_table_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "money_ui/money_ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// Expects a window without a layout, since Qt refuses a second one; a test that shows two screens
// has to delete the first layout in between.
template <class Screen> Screen *show(UiFixture &ui, Screen *screen)
{
    ui.window.setLayout(new QVBoxLayout);
    ui.window.layout()->addWidget(screen);
    return screen;
}

// Returns null while the account has no tile, which the tests use to wait both for a tile to
// appear and for it to go.
QWidget *tile(QWidget *screen, const QString &uuid)
{
    return screen->findChild<QWidget *>(QStringLiteral("moneyAccountTile_") + uuid);
}

QString labelIn(QWidget *root, const char *name)
{
    auto *label = root ? root->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

// Returns the object names of the actions in menu order, so the checks cover which entries exist
// and how they are sorted without depending on their captions.
QStringList menuValues(QWidget *tileWidget)
{
    QStringList values;
    auto *button = tileWidget->findChild<QToolButton *>(QStringLiteral("accountMenu"));
    for (QAction *action : button->menu()->actions())
        values.append(action->objectName());
    return values;
}

// Triggers the action without opening the menu, whose popup would otherwise wait for input. The
// helper returns void because ASSERT_NE needs that; a failed assertion leaves only this helper,
// not the calling test.
void chooseCashBankScreens(QWidget *tileWidget, const char *value)
{
    auto *button = tileWidget->findChild<QToolButton *>(QStringLiteral("accountMenu"));
    auto *action = button->menu()->findChild<QAction *>(QString::fromLatin1(value));
    ASSERT_NE(action, nullptr) << value;
    action->trigger();
}

// The uuids of the accounts by role: hdfc has a bank name, last four digits and a UPI id, upiOnly
// just a UPI id, bare neither details nor a balance, and wallet is of a kind that is neither cash
// nor bank.
struct Accounts
{
    QString cash;
    QString hdfc;
    QString upiOnly;
    QString bare;
    QString wallet;
};

Accounts makeAccounts(UiFixture &ui)
{
    return ui.run([](Connection &c) {
        Accounts a;
        a.cash = books::cashUuid(c);
        a.hdfc = books::addBank(c, QStringLiteral("HDFC Current"), 250000);
        c.execute(QStringLiteral("UPDATE money_accounts SET bank_name = 'HDFC Bank', "
                                 "account_number_last4 = '1234', upi_id = 'shop@okhdfc' "
                                 "WHERE uuid = ?"),
                  {a.hdfc});
        a.upiOnly = books::addBank(c, QStringLiteral("Paytm"), 5000);
        c.execute(QStringLiteral("UPDATE money_accounts SET upi_id = 'shop@paytm' WHERE uuid = ?"),
                  {a.upiOnly});
        a.bare = books::addBank(c, QStringLiteral("SBI"));
        a.wallet = books::addBank(c, QStringLiteral("Wallet"), 7700);
        // Created as a bank account and then switched, so its 7700 must drop out of the bank
        // total.
        c.execute(QStringLiteral("UPDATE money_accounts SET kind = 'wallet' WHERE uuid = ?"),
                  {a.wallet});
        // The cash balance comes from an adjustment, which leaves one row in account_transactions.
        // The count in the deletion test and the ledger rows in the detail test include it.
        MoneyAccountsDao(c).adjustAccountBalance(a.cash, true, 30000, day(2025, 4, 2),
                                                 std::nullopt);
        return a;
    });
}

} // namespace

TEST(CashBankScreenTest, TotalsTilesAndMenus)
{
    UiFixture ui;
    const Accounts a = makeAccounts(ui);
    auto *screen = show(ui, new CashBankScreen(ui.container(), &ui.window));
    // The wallet is created last; once its tile is there, the checks below look at the others too.
    ASSERT_TRUE(spinUntil([&] { return tile(screen, a.wallet) != nullptr; }));

    EXPECT_EQ(labelIn(screen, "cashInHandAmount"), formatMoney(30000));
    // 250000 + 5000 + 0 for the three bank accounts; with the wallet it would be 262700.
    EXPECT_EQ(labelIn(screen, "totalBankAmount"), formatMoney(255000)); // the wallet in neither
    EXPECT_EQ(labelIn(tile(screen, a.hdfc), "accountSubtitle"),
              QStringLiteral("HDFC Bank  ·  ••1234  ·  shop@okhdfc"));
    EXPECT_EQ(labelIn(tile(screen, a.upiOnly), "accountSubtitle"), QStringLiteral("shop@paytm"));
    // With no bank name, digits or UPI id there is no subtitle label at all, not an empty one.
    EXPECT_EQ(labelIn(tile(screen, a.bare), "accountSubtitle"), QStringLiteral("<none>"));
    EXPECT_EQ(labelIn(tile(screen, a.cash), "defaultAccountBadge"), QStringLiteral("Default"));
    EXPECT_EQ(labelIn(tile(screen, a.bare), "defaultAccountBadge"), QStringLiteral("<none>"));
    EXPECT_EQ(labelIn(tile(screen, a.hdfc), "accountBalance"), formatMoney(250000));
    EXPECT_TRUE(screen->findChild<QPushButton *>(QStringLiteral("cashBankTransfer"))->isEnabled());
    // Cash offers no delete, while an ordinary account does.
    EXPECT_EQ(menuValues(tile(screen, a.cash)), QStringList({"adjust", "transfer", "edit"}));
    EXPECT_EQ(menuValues(tile(screen, a.bare)),
              QStringList({"adjust", "transfer", "edit", "delete"}));

    // A tap on the tile opens the account's page.
    QTest::mouseClick(tile(screen, a.hdfc), Qt::LeftButton, {}, QPoint(40, 10));
    // The tile navigates through the router, so the test reads the router's location instead of
    // looking for a new page in the window.
    EXPECT_EQ(ui.container().read(routerProvider).current().location,
              QStringLiteral("/cash-bank/") + a.hdfc);
}

TEST(CashBankScreenTest, OneAccountOffersNoTransfer)
{
    UiFixture ui;
    // Only the cash account is used here. A transfer needs a second account, so the button is
    // disabled and the menu leaves the entry out.
    const QString cash = ui.run([](Connection &c) { return books::cashUuid(c); });
    auto *screen = show(ui, new CashBankScreen(ui.container(), &ui.window));
    ASSERT_TRUE(spinUntil([&] { return tile(screen, cash) != nullptr; }));
    EXPECT_FALSE(screen->findChild<QPushButton *>(QStringLiteral("cashBankTransfer"))->isEnabled());
    EXPECT_EQ(menuValues(tile(screen, cash)), QStringList({"adjust", "edit"}));
}

TEST(CashBankScreenTest, DeletesAnEmptyAccountAtOnceAndAsksForOneWithABalance)
{
    UiFixture ui;
    const Accounts a = makeAccounts(ui);
    // 5000 - 9000 leaves -4000. A negative balance also counts as a balance, so deleting this
    // account has to ask first.
    ui.run([&](Connection &c) {
        MoneyAccountsDao(c).adjustAccountBalance(a.upiOnly, false, 9000, day(2025, 4, 3),
                                                 std::nullopt); // -40.00
    });
    auto *screen = show(ui, new CashBankScreen(ui.container(), &ui.window));
    ASSERT_TRUE(spinUntil([&] { return tile(screen, a.bare) != nullptr; }));

    chooseCashBankScreens(tile(screen, a.bare), "delete");
    // A balance of 0 brings up no question: the tile goes without any dialog being answered.
    ASSERT_TRUE(spinUntil([&] { return tile(screen, a.bare) == nullptr; }));

    chooseCashBankScreens(tile(screen, a.upiOnly), "delete");
    AppDialog *question = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Delete this account?"));
    EXPECT_EQ(labelIn(question, "promptMessage"),
              QStringLiteral("Paytm still holds a balance of ") + formatMoney(-4000) +
                  QStringLiteral(". Deleting it removes that from your cash/bank totals. Its "
                                 "past transactions are kept."));
    click(question, QStringLiteral("promptNo"));
    ASSERT_TRUE(closes(question));
    // Pending database work is finished first, so a deletion started in spite of the "no" would
    // show in the next check.
    settle(ui.db());
    EXPECT_NE(tile(screen, a.upiOnly), nullptr);

    chooseCashBankScreens(tile(screen, a.upiOnly), "delete");
    // The first dialog was closed by the "no", so the second attempt has to ask again and the
    // pointer is fetched anew.
    question = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(question, nullptr);
    click(question, QStringLiteral("promptYes"));
    ASSERT_TRUE(spinUntil([&] { return tile(screen, a.upiOnly) == nullptr; }));
    // The two rows are the 30000 added to cash and the 9000 taken from the account just deleted.
    // Removing an account must not remove its history.
    EXPECT_EQ(ui.run([&](Connection &c) {
        return books::count(c, QStringLiteral("SELECT COUNT(*) FROM account_transactions"));
    }),
              2); // its past transactions are kept
}

TEST(CashBankScreenTest, TransferFromATileMovesTheBalancesLive)
{
    UiFixture ui;
    const Accounts a = makeAccounts(ui);
    auto *screen = show(ui, new CashBankScreen(ui.container(), &ui.window));
    ASSERT_TRUE(spinUntil([&] { return tile(screen, a.hdfc) != nullptr; }));
    chooseCashBankScreens(tile(screen, a.hdfc), "transfer");
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("transferMoneyDialog"));
    ASSERT_NE(dialog, nullptr);
    // Opened from this account's tile, the dialog starts with it as the source and proposes a
    // different account as the target.
    EXPECT_EQ(child<QComboBox>(dialog, "transferFrom")->currentText(),
              QStringLiteral("HDFC Current"));
    EXPECT_EQ(child<QComboBox>(dialog, "transferTo")->currentText(), QStringLiteral("Cash"));
    // Typed in rupees with a grouping comma, so it means 100000 paise: cash goes from 30000 to
    // 130000 and the bank from 250000 to 150000.
    child<QLineEdit>(dialog, "transferAmount")->setText(QStringLiteral("1,000"));
    click(dialog, QStringLiteral("accountDialogConfirm"));
    ASSERT_TRUE(closes(dialog));
    // Both texts are in one condition because they need not change in the same moment. The tile is
    // looked up on each try, so a rebuilt one is found as well.
    EXPECT_TRUE(spinUntil([&] {
        return labelIn(screen, "cashInHandAmount") == formatMoney(130000) &&
               labelIn(tile(screen, a.hdfc), "accountBalance") == formatMoney(150000);
    }));
}

TEST(AccountDetailPageTest, ShowsTheBalanceAndSignedMovementsNewestFirst)
{
    UiFixture ui;
    const Accounts a = makeAccounts(ui);
    ui.run([&](Connection &c) {
        MoneyAccountsDao dao(c);
        dao.adjustAccountBalance(a.cash, false, 5000, day(2025, 4, 5), QStringLiteral("Tea"));
        dao.transferBetweenAccounts(a.hdfc, a.cash, 20000, day(2025, 4, 6), std::nullopt);
    });
    auto *page = show(ui, new AccountDetailPage(
                              ui.container(), a.cash, [] {}, &ui.window));
    // Looked up inside the wait, as the table may not exist until the account has loaded. The
    // pointer is kept for the checks after it.
    DataTableView *ledger = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        ledger = page->findChild<DataTableView *>(QStringLiteral("accountLedger"));
        return ledger && ledger->rowCount() == 3;
    }));
    EXPECT_EQ(labelIn(page, "pageTitle"), QStringLiteral("Cash"));
    // 30000 - 5000 + 20000 = 45000, which are the three movements the ledger lists.
    EXPECT_EQ(labelIn(page, "accountCurrentBalance"), formatMoney(45000));
    EXPECT_EQ(ledger->cellText(0, 0), QStringLiteral("06/04/2025"));
    EXPECT_EQ(ledger->cellText(0, 1), QStringLiteral("Transfer in"));
    // The sign is a separate character with a space before the amount. The minus is U+2212 and not
    // a hyphen, so a plain "-" would not match.
    EXPECT_EQ(ledger->cellText(0, 2), QStringLiteral("+ ") + formatMoney(20000));
    EXPECT_EQ(ledger->cellText(1, 1), QStringLiteral("Adjustment (reduced) · Tea"));
    EXPECT_EQ(ledger->cellText(1, 2), QStringLiteral("\u2212 ") + formatMoney(5000));

    // Live: a movement made elsewhere shows at once.
    ui.run([&](Connection &c) {
        MoneyAccountsDao(c).adjustAccountBalance(a.cash, true, 100, day(2025, 4, 7), std::nullopt);
    });
    EXPECT_TRUE(spinUntil([&] {
        // Fetched again instead of reusing the old pointer, in case the page put a new table in
        // its place.
        ledger = page->findChild<DataTableView *>(QStringLiteral("accountLedger"));
        return ledger && ledger->rowCount() == 4;
    }));
    // The balance label gets its own wait, since it may be updated later than the ledger.
    EXPECT_TRUE(
        spinUntil([&] { return labelIn(page, "accountCurrentBalance") == formatMoney(45100); }));
}

TEST(AccountDetailPageTest, EmptyLedgerAndMissingAccount)
{
    UiFixture ui;
    const Accounts a = makeAccounts(ui);
    {
        auto *page = new AccountDetailPage(
            ui.container(), a.bare, [] {}, &ui.window);
        show(ui, page);
        ASSERT_TRUE(spinUntil([&] {
            auto *empty = page->findChild<QLabel *>(QStringLiteral("accountLedgerEmptyText"));
            // Existing is not enough: the label has to be visible, as it could be present but
            // hidden while the page loads.
            return empty && empty->isVisible();
        }));
        EXPECT_EQ(labelIn(page, "accountLedgerEmptyText"), QStringLiteral("No transactions yet."));
        // The page and the layout are both removed so that show can install a new layout on the
        // same window for the second page.
        delete page;
        delete ui.window.layout();
    }
    auto *page = show(ui, new AccountDetailPage(
                              ui.container(), QStringLiteral("gone"), [] {}, &ui.window));
    ASSERT_TRUE(
        spinUntil([&] { return labelIn(page, "accountNotFound") != QStringLiteral("<none>"); }));
    EXPECT_EQ(labelIn(page, "accountNotFound"), QStringLiteral("Account not found."));
    // Without an account there is no name to show, and the title falls back to a general word.
    EXPECT_EQ(labelIn(page, "pageTitle"), QStringLiteral("Account"));
}
