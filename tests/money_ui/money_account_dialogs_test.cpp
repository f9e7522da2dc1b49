/*
 * Drives the account editor, balance adjustment and money transfer dialogs through their widgets,
 * then checks what they show and what reaches the database. Each test builds a UiFixture, starts
 * an opener that leaves its result in an Opened, finds the dialog by object name, then types and
 * clicks. The result arrives only while the event loop spins, so tests wait for `done` before
 * reading `value`. The opener writes through a pointer to the Opened, which therefore has to live
 * until its dialog has closed.
 */
#include "money/books_fixture.h"
#include "money/money_accounts_dao.h"
#include "money/money_providers.h"
#include "money/ui/money_account_dialogs.h"
#include "shared/money_format.h"
#include "support/fixed_clock.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "money_ui/money_ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// Reads the row afresh on each call, so it serves both to fetch an account for a dialog and to
// check what was stored. The name must exist, since front() on an empty result is undefined. Rows
// with deleted_at set are not filtered out.
MoneyAccount accountNamed(UiFixture &ui, const QString &name)
{
    return ui.run([name](Connection &c) {
        return c
            .select<MoneyAccountsTable>(
                QStringLiteral("SELECT * FROM money_accounts WHERE display_name = ?"), {name})
            .front();
    });
}

// A hidden label counts as no error, even if it still holds text from before. isVisible() is also
// false when the dialog itself is hidden, so an empty result does not prove the dialog is open.
QString errorLine(AppDialog *dialog)
{
    auto *error = child<QLabel>(dialog, "accountDialogError");
    return error->isVisible() ? error->text() : QString();
}

// The ASSERT leaves only this helper, not the calling test, so a missing field is reported and the
// test goes on. setText replaces the whole content, as if the field had been cleared first.
void type(AppDialog *dialog, const char *field, const QString &text)
{
    auto *edit = child<QLineEdit>(dialog, field);
    ASSERT_NE(edit, nullptr) << field;
    edit->setText(text);
}

// Passing nullopt opens the editor for a new account. The account is captured by value because the
// opener is kept until the dialog closes, long after this function has returned; `ui` and `opened`
// are only referred to and must outlive it.
AppDialog *openEditor(UiFixture &ui, Opened<MoneyAccount> &opened,
                      std::optional<MoneyAccount> account)
{
    startOpener<MoneyAccount>(
        [&ui, account] { return showMoneyAccountEditor(&ui.window, ui.container(), account); },
        opened);
    return openDialog(ui.window, QStringLiteral("moneyAccountEditorDialog"));
}

} // namespace

TEST(MoneyAccountEditorTest, CashAccountShowsNameAndOpeningAndClearsBankDetails)
{
    UiFixture ui;
    // The bank name is planted by SQL because the cash editor hides its bank fields. Saving must
    // still turn it into null, which could not be seen if it had been null from the start.
    ui.run([](Connection &c) {
        c.execute(QStringLiteral("UPDATE money_accounts SET bank_name = 'Old', "
                                 "opening_balance_paise = 150000 WHERE is_default = 1"));
    });
    Opened<MoneyAccount> opened;
    AppDialog *dialog = openEditor(ui, opened, accountNamed(ui, QStringLiteral("Cash")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Cash account"));
    EXPECT_FALSE(child<QWidget>(dialog, "accountBankFields")->isVisible());
    EXPECT_EQ(child<QLineEdit>(dialog, "accountOpeningBalance")->text(), QStringLiteral("1500.00"));
    type(dialog, "accountDisplayName", QStringLiteral("Counter Cash"));
    click(dialog, QStringLiteral("accountDialogConfirm"));
    ASSERT_TRUE(spinUntil([&] { return opened.done; }));
    ASSERT_TRUE(opened.value.has_value());
    EXPECT_EQ(opened.value->displayName, QStringLiteral("Counter Cash"));
    EXPECT_EQ(opened.value->bankName, std::nullopt);
    // The opening balance was never retyped, so this checks the round trip: 150000 paise is shown
    // as 1500.00 and read back as 150000.
    EXPECT_EQ(opened.value->openingBalancePaise, 150000);
    EXPECT_TRUE(opened.value->isDefault);
}

// One dialog goes through all the refusals and then the successful save, which also shows that a
// refusal leaves it usable.
TEST(MoneyAccountEditorTest, RefusesTheFirstBadFieldThenSavesANewBankAccount)
{
    UiFixture ui;
    Opened<MoneyAccount> opened;
    AppDialog *dialog = openEditor(ui, opened, std::nullopt);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add bank account"));
    EXPECT_TRUE(child<QWidget>(dialog, "accountBankFields")->isVisible());
    struct Case
    {
        const char *name;
        const char *ifsc;
        const char *last4;
        const char *upi;
        const char *opening;
        const char *error;
    };
    // The first row has a blank name, a bad IFSC and bad digits, yet only the name is reported;
    // the second mends the name and gets the IFSC message. So the checks run in field order and
    // stop at the first fault. HDFC1001234 has the right length but a 1 in fifth place, and is
    // refused like the ten-character HDFC000123. In 1,5,0.0.0 the second decimal point makes the
    // number unreadable.
    const Case cases[] = {
        {"  ", "HDFC1", "12a4", "", "", "A display name is required."},
        {"HDFC", "HDFC1001234", "12a4", "", "", "IFSC must be 11 characters (e.g. HDFC0001234)."},
        {"HDFC", "HDFC000123", "", "", "", "IFSC must be 11 characters (e.g. HDFC0001234)."},
        {"HDFC", "", "123", "", "", "Account last-4 must be 4 digits."},
        {"HDFC", "", "12a4", "", "", "Account last-4 must be 4 digits."},
        {"HDFC", "", "", "shop", "", "Enter a valid UPI ID like name@bank."},
        {"HDFC", "", "", "", "abc", "Opening balance \u201cabc\u201d is not a number."},
        {"HDFC", "", "", "", "1,5,0.0.0", "Opening balance \u201c1,5,0.0.0\u201d is not a number."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        // All five fields are written on every turn, so a bad value from the row before cannot
        // cause this row's error.
        type(dialog, "accountDisplayName", QString::fromUtf8(c.name));
        type(dialog, "accountIfsc", QString::fromUtf8(c.ifsc));
        type(dialog, "accountLast4", QString::fromUtf8(c.last4));
        type(dialog, "accountUpiId", QString::fromUtf8(c.upi));
        type(dialog, "accountOpeningBalance", QString::fromUtf8(c.opening));
        click(dialog, QStringLiteral("accountDialogConfirm"));
        // Gives a save that was wrongly started time to finish; without it `done` could be false
        // merely because the result had not arrived yet.
        settle(ui.db());
        EXPECT_EQ(errorLine(dialog), QString::fromUtf8(c.error));
        EXPECT_FALSE(opened.done);
    }
    // The opening balance typed with a grouping comma is read whole, not as 0.
    type(dialog, "accountDisplayName", QStringLiteral("HDFC Current"));
    // Spaces around the code and lower case are accepted: the stored value is trimmed and in
    // capitals.
    type(dialog, "accountIfsc", QStringLiteral(" hdfc0001234 "));
    type(dialog, "accountLast4", QString());
    type(dialog, "accountUpiId", QStringLiteral("shop@okhdfc"));
    type(dialog, "accountOpeningBalance", QStringLiteral("1,234.5"));
    // Return in the opening balance field confirms the dialog, with no click on the button.
    QTest::keyClick(child<QLineEdit>(dialog, "accountOpeningBalance"), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return opened.done; }));
    ASSERT_TRUE(opened.value.has_value());
    const MoneyAccount stored = accountNamed(ui, QStringLiteral("HDFC Current"));
    EXPECT_EQ(stored.kind, QStringLiteral("bank"));
    EXPECT_EQ(stored.ifsc, std::optional<QString>(QStringLiteral("HDFC0001234")));
    // An empty optional field is stored as null, not as an empty string.
    EXPECT_EQ(stored.accountNumberLast4, std::nullopt);
    EXPECT_EQ(stored.upiId, std::optional<QString>(QStringLiteral("shop@okhdfc")));
    EXPECT_EQ(stored.openingBalancePaise, 123450);
    EXPECT_FALSE(stored.isDefault);
}

TEST(MoneyAccountEditorTest, OpeningBalanceReadingOnEdit)
{
    struct Case
    {
        const char *typed;
        std::int64_t stored;
    };
    // Commas are dropped wherever they stand, so Indian grouping works, and an empty field means
    // zero. A minus sign is allowed here. The last case is trimmed to 1234567.891, which is
    // 123456789.1 paise and rounds to 123456789.
    const Case cases[] = {
        {"1,500", 150000}, {"", 0}, {"-250", -25000}, {" 12,34,567.891 ", 123456789}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        UiFixture ui;
        // 999 equals none of the expected amounts, so finding it in the row afterwards could not
        // pass for a correct save.
        ui.run([](Connection &db) { books::addBank(db, QStringLiteral("SBI"), 999); });
        Opened<MoneyAccount> opened;
        AppDialog *dialog = openEditor(ui, opened, accountNamed(ui, QStringLiteral("SBI")));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit bank account"));
        type(dialog, "accountOpeningBalance", QString::fromUtf8(c.typed));
        click(dialog, QStringLiteral("accountDialogConfirm"));
        ASSERT_TRUE(spinUntil([&] { return opened.done; }));
        EXPECT_EQ(accountNamed(ui, QStringLiteral("SBI")).openingBalancePaise, c.stored);
    }
}

TEST(MoneyAccountEditorTest, FailedSaveIsShownAndTheDialogStaysOpen)
{
    UiFixture ui;
    ui.run([](Connection &c) { books::addBank(c, QStringLiteral("SBI")); });
    const MoneyAccount sbi = accountNamed(ui, QStringLiteral("SBI"));
    Opened<MoneyAccount> opened;
    AppDialog *dialog = openEditor(ui, opened, sbi);
    ASSERT_NE(dialog, nullptr);
    // The row is marked deleted after the dialog has its copy, so the fields still pass their
    // checks and it is the save itself that fails.
    ui.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE money_accounts SET deleted_at = 1 WHERE id = ?"),
                  {sbi.id});
    });
    click(dialog, QStringLiteral("accountDialogConfirm"));
    // Waits for the error line and not for `done`, because a failed save does not finish the
    // opener.
    ASSERT_TRUE(spinUntil([&] { return !errorLine(dialog).isEmpty(); }));
    EXPECT_TRUE(errorLine(dialog).startsWith(QStringLiteral("Could not save: ")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(child<QPushButton>(dialog, "accountDialogConfirm")->isEnabled());
    // Closing the dialog ends the opener with no value. Waiting for that matters: `opened` is a
    // local, and the opener must not write to it after the test has returned.
    dialog->reject();
    ASSERT_TRUE(spinUntil([&] { return opened.done; }));
    EXPECT_FALSE(opened.value.has_value());
}

TEST(AdjustBalanceDialogTest, RefusesRoundedZeroAndBooksWithEnterInReason)
{
    UiFixture ui;
    const MoneyAccount cash = accountNamed(ui, QStringLiteral("Cash"));
    Opened<bool> opened;
    startOpener<bool>([&] { return showAdjustBalanceDialog(&ui.window, ui.container(), cash); },
                      opened);
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("adjustBalanceDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Adjust · Cash"));
    // The amount is rounded to whole paise before it is compared with zero. 0.004 is 0.4 paise and
    // becomes 0, so it is refused; 0.005 further down is half a paisa and rounds up to 1.
    type(dialog, "adjustAmount", QStringLiteral("0.004"));
    click(dialog, QStringLiteral("accountDialogConfirm"));
    // Read straight after the click with no spinning, so this check has to run within the click
    // itself.
    EXPECT_EQ(errorLine(dialog), QStringLiteral("Enter an amount greater than zero."));
    click(dialog, QStringLiteral("adjustReduce"));
    type(dialog, "adjustAmount", QStringLiteral("0.005"));
    type(dialog, "adjustReason", QStringLiteral("  Till short  "));
    QTest::keyClick(child<QLineEdit>(dialog, "adjustReason"), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return opened.done; }));
    EXPECT_EQ(opened.value, std::optional<bool>(true));
    // The reason query has no WHERE, so it relies on this adjustment being the only transaction.
    // Reduce turns the 1 paisa into -1 on a cash account that started at zero.
    const auto [balance, reason] = ui.run([&](Connection &c) {
        return std::pair(MoneyAccountsDao(c).accountCurrentBalance(cash.uuid),
                         std::get<QString>(c.queryValue(
                             QStringLiteral("SELECT reason FROM account_transactions"))));
    });
    EXPECT_EQ(balance, -1);
    EXPECT_EQ(reason, QStringLiteral("Till short"));
}

TEST(AdjustBalanceDialogTest, ClosedYearSnackKeepsTheInputAndAnOpenDateSaves)
{
    // Set before the fixture is built, so the dialog opens on 10 March 2024, a day inside the
    // financial year that is closed below.
    FixedClock clock(day(2024, 3, 10) + 3600000);
    UiFixture ui;
    ui.run([](Connection &c) { books::closeYear(c, QStringLiteral("2023-24")); });
    const MoneyAccount cash = accountNamed(ui, QStringLiteral("Cash"));
    Opened<bool> opened;
    startOpener<bool>([&] { return showAdjustBalanceDialog(&ui.window, ui.container(), cash); },
                      opened);
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("adjustBalanceDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QPushButton>(dialog, "accountDialogDate")->text(),
              QStringLiteral("10/03/2024"));
    type(dialog, "adjustAmount", QStringLiteral("100"));
    click(dialog, QStringLiteral("accountDialogConfirm"));
    EXPECT_TRUE(snackMatches(*dialog, [](const QString &message) {
        return message.startsWith(QStringLiteral("Financial year 2023-24 is closed."));
    }));
    EXPECT_TRUE(dialog->isVisible());
    // The closed year is reported in a snack only; the error line stays empty and the typed amount
    // is kept for another try.
    EXPECT_EQ(errorLine(dialog), QString());
    EXPECT_EQ(child<QLineEdit>(dialog, "adjustAmount")->text(), QStringLiteral("100"));

    click(dialog, QStringLiteral("accountDialogDate"));
    // 2 April 2024 falls in the next financial year, which is still open. The button shows the day
    // first, hence 02/04/2024.
    pickDay(QStringLiteral("accountDatePicker"), QStringLiteral("accountCalendar"),
            QStringLiteral("accountDateOk"), QDate(2024, 4, 2));
    ASSERT_TRUE(spinUntil([&] {
        return child<QPushButton>(dialog, "accountDialogDate")->text() ==
               QStringLiteral("02/04/2024");
    }));
    click(dialog, QStringLiteral("accountDialogConfirm"));
    ASSERT_TRUE(spinUntil([&] { return opened.done; }));
    EXPECT_EQ(opened.value, std::optional<bool>(true));
    // books::count is used here to read one integer, the stored transaction date, and not to count
    // rows.
    EXPECT_EQ(ui.run([](Connection &c) {
        return books::count(c, QStringLiteral("SELECT txn_date FROM account_transactions"));
    }),
              day(2024, 4, 2));
}

TEST(TransferMoneyDialogTest, PreselectsRefusesSameAccountsAndTransfers)
{
    UiFixture ui;
    ui.run([](Connection &c) {
        books::addBank(c, QStringLiteral("HDFC"));
        books::addBank(c, QStringLiteral("SBI"));
    });
    // The indexes used below depend on this order: Cash at 0, HDFC at 1 and SBI at 2.
    const std::vector<MoneyAccount> accounts =
        await(ui.container().read(cashBankRepositoryProvider).getMoneyAccounts());
    ASSERT_EQ(accounts.size(), 3u);
    {
        // From the list's action: the first account, to the first other one.
        Opened<bool> opened;
        startOpener<bool>(
            [&] { return showTransferMoneyDialog(&ui.window, ui.container(), accounts); }, opened);
        AppDialog *dialog = openDialog(ui.window, QStringLiteral("transferMoneyDialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(child<QComboBox>(dialog, "transferFrom")->currentText(), QStringLiteral("Cash"));
        EXPECT_EQ(child<QComboBox>(dialog, "transferTo")->currentText(), QStringLiteral("HDFC"));
        // This dialog must be gone before the block ends, because its opener writes to the inner
        // `opened`. The next dialog is also looked up by the same object name.
        dialog->reject();
        ASSERT_TRUE(spinUntil([&] { return opened.done; }));
    }
    Opened<bool> opened;
    // The extra argument chooses the source account. The target then falls back to the first
    // account that differs from it, which is Cash.
    startOpener<bool>(
        [&] { return showTransferMoneyDialog(&ui.window, ui.container(), accounts, accounts[1]); },
        opened);
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("transferMoneyDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Transfer money"));
    auto *from = child<QComboBox>(dialog, "transferFrom");
    auto *to = child<QComboBox>(dialog, "transferTo");
    EXPECT_EQ(from->currentText(), QStringLiteral("HDFC"));
    EXPECT_EQ(to->currentText(), QStringLiteral("Cash"));
    // The target list still offers the source account, so picking the same one twice is possible
    // and is refused only on confirming.
    to->setCurrentIndex(to->findText(QStringLiteral("HDFC")));
    click(dialog, QStringLiteral("accountDialogConfirm")); // no amount yet: accounts come first
    EXPECT_EQ(errorLine(dialog), QStringLiteral("Choose two different accounts."));
    to->setCurrentIndex(to->findText(QStringLiteral("SBI")));
    click(dialog, QStringLiteral("accountDialogConfirm"));
    EXPECT_EQ(errorLine(dialog), QStringLiteral("Enter an amount greater than zero."));
    type(dialog, "transferAmount", QStringLiteral("1500"));
    // The label follows each change of the text. An unreadable amount empties it, so that the sum
    // shown before does not linger.
    EXPECT_EQ(child<QLabel>(dialog, "transferAmountText")->text(), formatMoney(150000));
    type(dialog, "transferAmount", QStringLiteral("abc"));
    EXPECT_EQ(child<QLabel>(dialog, "transferAmountText")->text(), QString());
    type(dialog, "transferAmount", QStringLiteral("1,500"));
    type(dialog, "transferNote", QStringLiteral("To savings"));
    QTest::keyClick(child<QLineEdit>(dialog, "transferNote"), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return opened.done; }));
    EXPECT_EQ(opened.value, std::optional<bool>(true));
    // Both banks start at zero, so the two balances mirror each other. The source may go below
    // zero: the transfer is not refused for lack of funds.
    const auto [hdfc, sbi] = ui.run([&](Connection &c) {
        MoneyAccountsDao dao(c);
        return std::pair(dao.accountCurrentBalance(accounts[1].uuid),
                         dao.accountCurrentBalance(accounts[2].uuid));
    });
    EXPECT_EQ(hdfc, -150000);
    EXPECT_EQ(sbi, 150000);
}
