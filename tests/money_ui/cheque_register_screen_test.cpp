#include "money/books_fixture.h"
#include "money/money_providers.h"
#include "money/ui/cheque_register_screen.h"
#include "money/ui/cheque_tile.h"
#include "shared/money_format.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "parties_ui/ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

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
        const Invoice sale = books::sale(c, party, 900000, day(2024, 8, 1), QStringLiteral("S-1"));
        cheques.bankB = books::addBank(c, QStringLiteral("Bank B"));
        const auto cheque = [&](std::int64_t amount, int dayOfMonth,
                                std::optional<QString> account) {
            return books::payInvoice(c, sale,
                                     {QStringLiteral("in"), amount, day(2024, 8, dayOfMonth),
                                      QStringLiteral("cheque"), account});
        };
        cheques.open1 = cheque(100000, 2, std::nullopt);
        cheques.open2 = cheque(200000, 3, std::nullopt);
        cheques.onBankB = cheque(50000, 4, cheques.bankB);
        c.execute(QStringLiteral("UPDATE payments SET cheque_number = '000123' WHERE id = ?"),
                  {cheques.open1});
        cheques.cleared = cheque(70000, 5, std::nullopt);
        cheques.bounced = cheque(30000, 6, std::nullopt);
        PaymentsDao dao(c);
        dao.markChequeCleared(cheques.cleared, cheques.bankB);
        dao.markChequeBounced(cheques.bounced);
        return cheques;
    });
}

ChequeTile *tile(QWidget *screen, std::int64_t paymentId)
{
    return screen->findChild<ChequeTile *>(QStringLiteral("chequeTile_%1").arg(paymentId));
}

QString text(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

void choose(ChequeTile *tile, const char *value)
{
    ASSERT_NE(tile->menuButton(), nullptr);
    auto *action = tile->menuButton()->menu()->findChild<QAction *>(QString::fromLatin1(value));
    ASSERT_NE(action, nullptr) << value;
    action->trigger();
}

} // namespace

TEST(ChequeRegisterScreenTest, ListsOpenAndClosedChequesWithWhatEachAllows)
{
    UiFixture ui;
    const Cheques cheques = makeCheques(ui);
    auto *screen = new ChequeRegisterScreen(ui.container(), &ui.window);
    ui.window.setLayout(new QVBoxLayout);
    ui.window.layout()->addWidget(screen);
    ASSERT_TRUE(spinUntil([&] { return tile(screen, cheques.open1) != nullptr; }));

    EXPECT_EQ(text(screen, "openChequesSubtitle"), QStringLiteral("3 pending \u00b7 ") +
                                                       formatMoney(350000) +
                                                       QStringLiteral(" not yet in any account"));
    EXPECT_EQ(text(screen, "closedChequesSubtitle"), QStringLiteral("2 cleared / bounced"));
    EXPECT_EQ(text(tile(screen, cheques.open1), "chequeTitle"), QStringLiteral("Cheque #000123"));
    EXPECT_EQ(text(tile(screen, cheques.open2), "chequeTitle"), QStringLiteral("Cheque"));
    EXPECT_EQ(text(tile(screen, cheques.open2), "chequeSubtitle"),
              QStringLiteral("03/08/2024  \u00b7  Asha  \u00b7  S-1"));
    EXPECT_EQ(text(tile(screen, cheques.bounced), "chequeStatusBadge"), QStringLiteral("Bounced"));
    EXPECT_EQ(tile(screen, cheques.bounced)->menuButton(), nullptr);
    const QList<QAction *> clearedMenu =
        tile(screen, cheques.cleared)->menuButton()->menu()->actions();
    ASSERT_EQ(clearedMenu.size(), 1);
    EXPECT_EQ(clearedMenu[0]->text(), QStringLiteral("Mark bounced"));
    EXPECT_TRUE(spinUntil([&] {
        return text(tile(screen, cheques.cleared), "chequeDepositLine") ==
               QStringLiteral("Deposited to Bank B");
    }));
    // Newest cheque date first within a section.
    const auto tiles = screen->findChildren<ChequeTile *>();
    EXPECT_EQ(tiles.front()->entry().paymentId, cheques.onBankB);
}

TEST(ChequeRegisterScreenTest, ClearingIntoTheChosenAccountThenBouncingIt)
{
    UiFixture ui;
    const Cheques cheques = makeCheques(ui);
    auto *screen = new ChequeRegisterScreen(ui.container(), &ui.window);
    ui.window.setLayout(new QVBoxLayout);
    ui.window.layout()->addWidget(screen);
    ASSERT_TRUE(spinUntil([&] { return tile(screen, cheques.onBankB) != nullptr; }));

    choose(tile(screen, cheques.onBankB), "clear");
    AppDialog *deposit = openDialog(ui.window, QStringLiteral("appDialog"));
    ASSERT_NE(deposit, nullptr);
    EXPECT_EQ(deposit->windowTitle(), QStringLiteral("Clear cheque"));
    auto *account = deposit->findChild<QComboBox *>(QStringLiteral("chequeDepositAccount"));
    EXPECT_EQ(account->currentText(), QStringLiteral("Bank B")); // the account it was recorded on
    EXPECT_EQ(account->itemText(0), QStringLiteral("Cash"));
    click(deposit, QStringLiteral("chequeDepositConfirm"));
    EXPECT_TRUE(
        snackShows(ui.window, QStringLiteral("Cheque cleared \u00b7 ") + formatMoney(50000)));
    ASSERT_TRUE(spinUntil([&] {
        ChequeTile *t = tile(screen, cheques.onBankB);
        return t && text(t, "chequeStatusBadge") == QStringLiteral("Cleared");
    }));
    const auto balance = ui.run(
        [&](Connection &c) { return MoneyAccountsDao(c).accountCurrentBalance(cheques.bankB); });
    EXPECT_EQ(balance, 120000);

    choose(tile(screen, cheques.onBankB), "bounce");
    AppDialog *confirm = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Mark this cheque bounced?"));
    EXPECT_EQ(text(confirm, "promptMessage"),
              QStringLiteral("This restores ") + formatMoney(50000) +
                  QStringLiteral(" to the invoice as outstanding and removes it from the deposit "
                                 "account balance. The cheque stays in the register as bounced. "
                                 "This cannot be undone."));
    click(confirm, QStringLiteral("promptYes"));
    EXPECT_TRUE(snackShows(ui.window, QStringLiteral("Cheque marked bounced")));
    ASSERT_TRUE(spinUntil([&] {
        ChequeTile *t = tile(screen, cheques.onBankB);
        return t && text(t, "chequeStatusBadge") == QStringLiteral("Bounced");
    }));
    EXPECT_EQ(ui.run([&](Connection &c) {
        return MoneyAccountsDao(c).accountCurrentBalance(cheques.bankB);
    }),
              70000);
}

TEST(ChequeRegisterScreenTest, ATransitionOvertakenMeanwhileSaysSoInsteadOfSuccess)
{
    UiFixture ui;
    const Cheques cheques = makeCheques(ui);
    auto *screen = new ChequeRegisterScreen(ui.container(), &ui.window);
    ui.window.setLayout(new QVBoxLayout);
    ui.window.layout()->addWidget(screen);
    ASSERT_TRUE(spinUntil([&] { return tile(screen, cheques.open2) != nullptr; }));

    choose(tile(screen, cheques.open2), "bounce");
    AppDialog *confirm = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(confirm, nullptr);
    // Bounced elsewhere (another window, or a synced device) before the user confirms.
    await(ui.container().read(paymentRepositoryProvider).markChequeBounced(cheques.open2));
    click(confirm, QStringLiteral("promptYes"));
    EXPECT_TRUE(
        snackShows(ui.window, QStringLiteral("This cheque was already cleared or bounced.")));

    // Cancelling the confirmation changes nothing.
    choose(tile(screen, cheques.open1), "bounce");
    confirm = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(confirm, nullptr);
    const QPointer<AppDialog> cancelled(confirm);
    click(confirm, QStringLiteral("promptNo"));
    ASSERT_TRUE(closes(cancelled));
    EXPECT_EQ(text(tile(screen, cheques.open1), "chequeStatusBadge"), QStringLiteral("Open"));

    // So does cancelling the deposit choice; a cheque with no account offers Cash first.
    choose(tile(screen, cheques.open1), "clear");
    AppDialog *deposit = openDialog(ui.window, QStringLiteral("appDialog"));
    ASSERT_NE(deposit, nullptr);
    EXPECT_EQ(
        deposit->findChild<QComboBox *>(QStringLiteral("chequeDepositAccount"))->currentText(),
        QStringLiteral("Cash"));
    const QPointer<AppDialog> dismissed(deposit);
    click(deposit, QStringLiteral("chequeDepositCancel"));
    ASSERT_TRUE(closes(dismissed));
    settle(ui.db());
    EXPECT_EQ(ui.run([&](Connection &c) {
        return PaymentsDao(c).getPaymentById(cheques.open1)->chequeStatus.value_or(QString());
    }),
              QStringLiteral("open"));
}
