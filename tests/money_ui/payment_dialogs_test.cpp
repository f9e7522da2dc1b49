/*
 * Drives the on-account payment, invoice payment and advance settlement dialogs through their
 * widgets and checks the labels, the enabled state of their buttons and the rows they write. Tests
 * book parties, invoices and payments through ui.run, start an opener with startOpener, work the
 * dialog and spin until `done` is set. Amounts are typed in rupees but compared in paise, so 400
 * becomes 40000. Refused or failed saves must leave the dialog open; those tests then reject it,
 * so that the opener finishes before its Opened goes out of scope.
 */
#include "money/books_fixture.h"
#include "money/money_providers.h"
#include "money/ui/invoice_payment_dialog.h"
#include "money/ui/party_payment_dialog.h"
#include "money/ui/settle_advance_dialog.h"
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

QString accountLabel(AppDialog *dialog)
{
    return child<QLabel>(dialog, "paymentAccountLabel")->text();
}

// Looks the method up by the item's data and not by its visible text. An unknown method gives
// index -1, which clears the selection instead of failing here. Changing the index from code does
// not emit activated().
void chooseMethod(AppDialog *dialog, const char *method)
{
    auto *box = child<QComboBox>(dialog, "paymentMethod");
    box->setCurrentIndex(box->findData(QString::fromLatin1(method)));
}

// The account the dialog shows once its loads and preselection have run.
QString shownAccount(UiFixture &ui, AppDialog *dialog)
{
    // Two passes, because the first may only finish the loads, while work that they set off is
    // still waiting to run.
    settle(ui.db());
    settle(ui.db());
    return child<QComboBox>(dialog, "paymentAccount")->currentText();
}

// Sorted by id, so rows come in the order they were recorded. Deleted payments are not filtered
// out.
std::vector<Payment> payments(UiFixture &ui)
{
    return ui.run([](Connection &c) {
        return c.select<PaymentsTable>(QStringLiteral("SELECT * FROM payments ORDER BY id"));
    });
}

} // namespace

TEST(PartyPaymentDialogTest, VendorStartsOnPaidOutAndRecordsAnAdvanceTypedWithCommas)
{
    UiFixture ui;
    const std::int64_t id = ui.run([](Connection &c) {
        const std::int64_t vendor = books::addParty(c, QStringLiteral("Bharat Traders"));
        // The party is turned into a vendor by SQL, since that type is what makes the dialog start
        // on paid out.
        c.execute(QStringLiteral("UPDATE parties SET type = 'vendor' WHERE id = ?"), {vendor});
        return vendor;
    });
    Opened<Payment> opened;
    startOpener<Payment>(
        [&] { return showPartyPaymentDialog(&ui.window, ui.container(), partyById(ui, id)); },
        opened);
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("partyPaymentDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("On-account · Bharat Traders"));
    // The account box becomes visible only after the dialog has loaded, so the checks on its state
    // wait for it.
    ASSERT_TRUE(spinUntil([&] { return child<QComboBox>(dialog, "paymentAccount")->isVisible(); }));
    EXPECT_TRUE(child<QPushButton>(dialog, "paymentDirectionOut")->isChecked());
    EXPECT_EQ(accountLabel(dialog), QStringLiteral("From"));
    // Switching the direction by hand changes the account label at once, and the payment saved
    // below must carry "in" and not the vendor's starting direction.
    click(dialog, QStringLiteral("paymentDirectionIn"));
    EXPECT_EQ(accountLabel(dialog), QStringLiteral("Deposit to"));

    auto *amount = child<QLineEdit>(dialog, "paymentAmount");
    auto *record = child<QPushButton>(dialog, "paymentRecord");
    EXPECT_FALSE(record->isEnabled()); // empty
    auto *error = child<QLabel>(dialog, "paymentAmountError");
    EXPECT_TRUE(error->isHidden()); // nothing typed is no error
    // Each setText runs the dialog's check of the amount. Three states are told apart: empty or
    // zero disables Record without an error, unreadable text disables it with one, and a positive
    // number enables it.
    amount->setText(QStringLiteral("₹100"));
    EXPECT_FALSE(record->isEnabled()); // a currency sign is unreadable
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("Amount \u201c₹100\u201d is not a number."));
    amount->setText(QStringLiteral("0"));
    EXPECT_FALSE(record->isEnabled());
    EXPECT_TRUE(error->isHidden());
    // Indian grouping: 1,00,000 rupees is one lakh, stored as 10000000 paise.
    amount->setText(QStringLiteral("1,00,000"));
    EXPECT_TRUE(record->isEnabled());
    QTest::keyClick(amount, Qt::Key_Return); // Enter alone records

    ASSERT_TRUE(spinUntil([&] { return opened.done; }));
    ASSERT_TRUE(opened.value.has_value());
    EXPECT_EQ(opened.value->amountPaise, 10000000);
    EXPECT_EQ(opened.value->direction, QStringLiteral("in"));
    EXPECT_EQ(opened.value->partyId, std::optional<std::int64_t>(id));
    // With a party but no invoice, the payment is held on account as an advance.
    EXPECT_EQ(opened.value->invoiceId, std::nullopt);
    EXPECT_EQ(payments(ui).size(), 1u);
}

TEST(PartyPaymentDialogTest, PreselectsTheAccountForTheMethodUntilOnePickedByHand)
{
    UiFixture ui;
    const auto [party, bank1] = ui.run([](Connection &c) {
        return std::pair(books::addParty(c, QStringLiteral("Asha")),
                         books::addBank(c, QStringLiteral("HDFC")));
    });
    // Shared by both blocks below. Each passes its own Opened, which must stay alive until the
    // returned dialog has closed.
    const auto open = [&](Opened<Payment> &opened) {
        startOpener<Payment>(
            [&] {
                return showPartyPaymentDialog(&ui.window, ui.container(), partyById(ui, party));
            },
            opened);
        return openDialog(ui.window, QStringLiteral("partyPaymentDialog"));
    };
    {
        // Exactly one bank account and no earlier UPI payment: UPI takes that bank.
        Opened<Payment> opened;
        AppDialog *dialog = open(opened);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(shownAccount(ui, dialog), QStringLiteral("Cash"));
        chooseMethod(dialog, "upi");
        EXPECT_EQ(shownAccount(ui, dialog), QStringLiteral("HDFC"));
        // Rejected without recording, so the next block still starts with no earlier UPI payment
        // that could steer the choice of account.
        dialog->reject();
        ASSERT_TRUE(spinUntil([&] { return opened.done; }));
        EXPECT_FALSE(opened.value.has_value());
    }
    ui.run([](Connection &c) { books::addBank(c, QStringLiteral("SBI")); });
    {
        // Two banks: UPI falls back to the default cash account; a hand pick then sticks.
        Opened<Payment> opened;
        AppDialog *dialog = open(opened);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(shownAccount(ui, dialog), QStringLiteral("Cash"));
        chooseMethod(dialog, "upi");
        EXPECT_EQ(shownAccount(ui, dialog), QStringLiteral("Cash"));
        auto *account = child<QComboBox>(dialog, "paymentAccount");
        const int sbi = account->findText(QStringLiteral("SBI"));
        account->setCurrentIndex(sbi);
        // Qt emits activated() only when a user picks an item, so the test sends it by hand. That
        // is how the change is made to count as a pick and not as one of the dialog's own
        // preselections.
        emit account->activated(sbi);
        // Going back to cash would select the Cash account again if the pick had not stuck.
        chooseMethod(dialog, "cash");
        EXPECT_EQ(shownAccount(ui, dialog), QStringLiteral("SBI"));
        // 12.345 rupees is 1234.5 paise, and the half is rounded up to 1235.
        child<QLineEdit>(dialog, "paymentAmount")->setText(QStringLiteral("12.345"));
        click(dialog, QStringLiteral("paymentRecord"));
        ASSERT_TRUE(spinUntil([&] { return opened.done; }));
        ASSERT_TRUE(opened.value.has_value());
        EXPECT_EQ(opened.value->amountPaise, 1235);
        EXPECT_EQ(opened.value->method, QStringLiteral("cash"));
        EXPECT_EQ(opened.value->accountUuid, std::optional<QString>(ui.run([](Connection &c) {
                      return std::get<QString>(
                          c.queryValue(QStringLiteral("SELECT uuid FROM "
                                                      "money_accounts WHERE "
                                                      "display_name = 'SBI'")));
                  })));
    }
    (void)bank1;
}

// The payments build on one another: 400 and then 600 against an invoice of 1,000, followed by an
// overpayment on a second invoice.
TEST(InvoicePaymentDialogTest, PartialFullAndExcessPayments)
{
    UiFixture ui;
    const Invoice invoice = ui.run([](Connection &c) {
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        return books::sale(c, party, 100000, day(2025, 6, 1), QStringLiteral("S-7"));
    });
    // Opens the dialog for `current`, types the amount, records it and returns the result. It
    // returns a value, so GoogleTest's ASSERT macros cannot be used inside it; a missing dialog is
    // reported by EXPECT_NE and gives back an empty Opened, on which the caller's own ASSERT then
    // stops.
    const auto pay = [&](const QString &text, Invoice current) {
        Opened<Invoice> opened;
        startOpener<Invoice>(
            [&] { return showInvoicePaymentDialog(&ui.window, ui.container(), current); }, opened);
        AppDialog *dialog = openDialog(ui.window, QStringLiteral("invoicePaymentDialog"));
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return opened;
        EXPECT_EQ(dialog->windowTitle(),
                  QStringLiteral("Record payment · ") + current.invoiceNumber);
        child<QLineEdit>(dialog, "paymentAmount")->setText(text);
        // Read before Record is clicked, because a successful save closes the dialog and its label
        // with it.
        const QString line = child<QLabel>(dialog, "paymentRemaining")->text();
        click(dialog, QStringLiteral("paymentRecord"));
        spinUntil([&] { return opened.done; });
        if (opened.value)
            opened.value->notes = line; // carries the line shown to the caller's checks
        return opened;
    };
    const Opened<Invoice> partial = pay(QStringLiteral("400"), invoice);
    ASSERT_TRUE(partial.value.has_value());
    // 100000 paise invoiced less 40000 paid leaves 60000.
    EXPECT_EQ(partial.value->notes, formatMoney(60000) + QStringLiteral(" will remain due"));
    EXPECT_EQ(partial.value->status, QStringLiteral("partial"));
    EXPECT_EQ(partial.value->paidPaise, 40000);

    // Passes the invoice as the first payment returned it. With the original, the dialog would
    // start from an unpaid 1,000 and 600 would not settle it.
    const Opened<Invoice> full = pay(QStringLiteral("600"), *partial.value);
    ASSERT_TRUE(full.value.has_value());
    EXPECT_EQ(full.value->notes, QStringLiteral("Settles the invoice in full"));
    EXPECT_EQ(full.value->status, QStringLiteral("paid"));

    // Fully paid: opens on 0.00 with Record disabled.
    {
        Opened<Invoice> opened;
        const Invoice paid = *full.value;
        startOpener<Invoice>(
            [&] { return showInvoicePaymentDialog(&ui.window, ui.container(), paid); }, opened);
        AppDialog *dialog = openDialog(ui.window, QStringLiteral("invoicePaymentDialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(child<QLineEdit>(dialog, "paymentAmount")->text(), QStringLiteral("0.00"));
        EXPECT_FALSE(child<QPushButton>(dialog, "paymentRecord")->isEnabled());
        click(dialog, QStringLiteral("paymentCancel"));
        ASSERT_TRUE(spinUntil([&] { return opened.done; }));
        EXPECT_FALSE(opened.value.has_value());
    }

    // 1,000 paise outstanding and 1,200 entered: the excess is shown and still recorded.
    const Invoice small = ui.run([](Connection &c) {
        // This sale has no party, so it also shows that an invoice without one can be paid.
        return books::sale(c, std::nullopt, 1000, day(2025, 6, 2), QStringLiteral("S-8"));
    });
    const Opened<Invoice> excess = pay(QStringLiteral("12"), small);
    ASSERT_TRUE(excess.value.has_value());
    EXPECT_EQ(excess.value->notes, formatMoney(200) + QStringLiteral(" over the balance"));
    EXPECT_EQ(excess.value->status, QStringLiteral("paid"));
    // The payments of 400, 600 and 12 make three rows; the cancelled dialog added none.
    EXPECT_EQ(payments(ui).size(), 3u);
}

TEST(InvoicePaymentDialogTest, ChequeGoesToTheRegisterDatedAsThePayment)
{
    // The clock stands a little past the start of the day. The dates checked below equal day()
    // exactly, so the dialog has to store the day and not the clock's reading.
    FixedClock clock(day(2025, 6, 10) + 3600000);
    UiFixture ui;
    const Invoice invoice = ui.run([](Connection &c) {
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        return books::sale(c, party, 50000, day(2025, 6, 1), QStringLiteral("S-9"));
    });
    Opened<Invoice> opened;
    startOpener<Invoice>(
        [&] { return showInvoicePaymentDialog(&ui.window, ui.container(), invoice); }, opened);
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("invoicePaymentDialog"));
    ASSERT_NE(dialog, nullptr);
    // Choosing cheque reveals the cheque fields and gives the reference field a new hint. The
    // cheque date starts on the clock's day.
    chooseMethod(dialog, "cheque");
    EXPECT_TRUE(child<QWidget>(dialog, "paymentChequeNumber")->isVisible());
    EXPECT_EQ(child<QLineEdit>(dialog, "paymentReference")->placeholderText(),
              QStringLiteral("Bank / branch (optional)"));
    EXPECT_EQ(child<QPushButton>(dialog, "paymentChequeDate")->text(),
              QStringLiteral("10/06/2025"));
    // A cheque number made only of spaces does not block recording and is stored as null. No
    // amount is typed, so the click relies on the one the dialog opened with.
    child<QLineEdit>(dialog, "paymentChequeNumber")->setText(QStringLiteral("   "));
    click(dialog, QStringLiteral("paymentRecord"));
    ASSERT_TRUE(spinUntil([&] { return opened.done; }));
    ASSERT_TRUE(opened.value.has_value());

    const std::vector<Payment> rows = payments(ui);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].chequeNumber, std::nullopt);
    EXPECT_EQ(rows[0].chequeDate, std::optional<std::int64_t>(day(2025, 6, 10)));
    EXPECT_EQ(rows[0].paymentDate, day(2025, 6, 10));
    EXPECT_EQ(rows[0].chequeStatus, std::optional<QString>(QStringLiteral("open")));
    const auto balance = ui.run([](Connection &c) {
        return MoneyAccountsDao(c).accountCurrentBalance(books::cashUuid(c));
    });
    EXPECT_EQ(balance, 0); // an open cheque is in no account yet
}

TEST(InvoicePaymentDialogTest, ClosedYearKeepsTheDialogOpenWithItsEntries)
{
    // 10 January 2024 lies in the financial year 2023-24, so the default payment date falls in the
    // closed year.
    FixedClock clock(day(2024, 1, 10) + 3600000);
    UiFixture ui;
    const Invoice invoice = ui.run([](Connection &c) {
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        const Invoice sale = books::sale(c, party, 50000, day(2024, 1, 2), QStringLiteral("S-3"));
        // Closed after the sale is booked, because the sale's own date lies in the same year.
        books::closeYear(c, QStringLiteral("2023-24"));
        return sale;
    });
    Opened<Invoice> opened;
    startOpener<Invoice>(
        [&] { return showInvoicePaymentDialog(&ui.window, ui.container(), invoice); }, opened);
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("invoicePaymentDialog"));
    ASSERT_NE(dialog, nullptr);
    child<QLineEdit>(dialog, "paymentAmount")->setText(QStringLiteral("250"));
    click(dialog, QStringLiteral("paymentRecord"));
    // The refusal comes as a snack on the dialog. After it the amount is still there, Record can
    // be pressed again and no payment row exists.
    EXPECT_TRUE(snackMatches(*dialog, [](const QString &message) {
        return message.startsWith(QStringLiteral("Financial year 2023-24 is closed."));
    }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(opened.done);
    EXPECT_EQ(child<QLineEdit>(dialog, "paymentAmount")->text(), QStringLiteral("250"));
    EXPECT_TRUE(child<QPushButton>(dialog, "paymentRecord")->isEnabled());
    EXPECT_TRUE(payments(ui).empty());
    dialog->reject();
    ASSERT_TRUE(spinUntil([&] { return opened.done; }));
}

TEST(SettleAdvanceDialogTest, PrefillsOldestFirstAndSettlesWhatIsTyped)
{
    UiFixture ui;
    // Carries what the database callback created out to the test, which needs the ids to find
    // fields and reread invoices.
    struct Books
    {
        std::int64_t party;
        Invoice older;
        Invoice newer;
        Payment advance;
    };
    const Books b = ui.run([](Connection &c) {
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        // Braced initialisers run from left to right, so S-1, S-2 and the advance are booked in
        // that order.
        Books made{party, books::sale(c, party, 3000, day(2025, 5, 1), QStringLiteral("S-1")),
                   books::sale(c, party, 4000, day(2025, 5, 2), QStringLiteral("S-2")),
                   books::payOnAccount(c, party, {QStringLiteral("in"), 5000, day(2025, 5, 3)})};
        return made;
    });
    // Built by hand to match the payment just booked, with the same id, direction, amount and
    // date.
    const PartyAdvancePayment advance{b.advance.id, QStringLiteral("in"), 5000, 0,
                                      b.advance.paymentDate};
    Opened<bool> opened;
    startOpener<bool>(
        [&] {
            return showSettleAdvanceDialog(&ui.window, ui.container(), partyById(ui, b.party),
                                           advance);
        },
        opened);
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("settleAdvanceDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Settle advance · Asha"));
    // Finds the amount field by the invoice id in its object name. It returns null until the
    // invoice rows have loaded, which is what the wait below looks for.
    const auto amount = [&](const Invoice &invoice) {
        return dialog->findChild<QLineEdit *>(QStringLiteral("settleAmount_%1").arg(invoice.id));
    };
    ASSERT_TRUE(spinUntil([&] { return amount(b.newer) != nullptr; }));
    // The advance of 5000 paise pays the older invoice's 3000 in full, and the 2000 left over goes
    // towards the newer one's 4000.
    EXPECT_EQ(amount(b.older)->text(), QStringLiteral("30.00"));
    EXPECT_EQ(amount(b.newer)->text(), QStringLiteral("20.00"));
    auto *settleButton = child<QPushButton>(dialog, "settleConfirm");
    EXPECT_TRUE(settleButton->isEnabled());

    // More than the invoice owes disables Settle although the total is within the advance.
    amount(b.older)->setText(QStringLiteral("40"));
    amount(b.newer)->clear();
    EXPECT_FALSE(settleButton->isEnabled());
    // Now each amount is within its own invoice, but 20 and 40 add up to 60, which is 10 more than
    // the advance of 50.
    amount(b.older)->setText(QStringLiteral("20"));
    amount(b.newer)->setText(QStringLiteral("40"));
    EXPECT_EQ(child<QLabel>(dialog, "settleLeftLabel")->text(), QStringLiteral("Over by"));
    EXPECT_FALSE(settleButton->isEnabled());

    // An empty field counts as nothing, so 2000 of the 5000 paise is used and 3000 is left. Oldest
    // first is only the starting proposal: the newer invoice may be settled while the older one
    // stays unpaid.
    amount(b.older)->clear();
    amount(b.newer)->setText(QStringLiteral("20.00"));
    EXPECT_EQ(child<QLabel>(dialog, "settleLeftLabel")->text(), QStringLiteral("Left to allocate"));
    EXPECT_EQ(child<QLabel>(dialog, "settleLeftAmount")->text(), formatMoney(3000));
    ASSERT_TRUE(settleButton->isEnabled());
    QTest::keyClick(amount(b.newer), Qt::Key_Return); // no keyboard shortcut
    // Gives a settlement wrongly started by Return time to finish, so that the check on `done`
    // means something.
    settle(ui.db());
    EXPECT_FALSE(opened.done);
    click(dialog, QStringLiteral("settleConfirm"));
    ASSERT_TRUE(spinUntil([&] { return opened.done; }));
    EXPECT_EQ(opened.value, std::optional<bool>(true));
    // Both invoices are read again from the database, because the copies in `b` still hold the
    // state from before the settlement.
    const Invoice newer = ui.run([&](Connection &c) { return books::invoiceById(c, b.newer.id); });
    EXPECT_EQ(newer.paidPaise, 2000);
    const Invoice older = ui.run([&](Connection &c) { return books::invoiceById(c, b.older.id); });
    EXPECT_EQ(older.paidPaise, 0);
}

TEST(SettleAdvanceDialogTest, FailureIsShownAndNothingClosesAsSettled)
{
    UiFixture ui;
    const auto [party, advanceId] = ui.run([](Connection &c) {
        const std::int64_t p = books::addParty(c, QStringLiteral("Asha"));
        // An open invoice is needed so that the dialog has something to fill in and Settle becomes
        // enabled.
        books::sale(c, p, 3000, day(2025, 5, 1), QStringLiteral("S-1"));
        return std::pair(
            p, books::payOnAccount(c, p, {QStringLiteral("in"), 5000, day(2025, 5, 3)}).id);
    });
    const PartyAdvancePayment advance{advanceId, QStringLiteral("in"), 5000, 0, day(2025, 5, 3)};
    Opened<bool> opened;
    startOpener<bool>(
        [&] {
            return showSettleAdvanceDialog(&ui.window, ui.container(), partyById(ui, party),
                                           advance);
        },
        opened);
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("settleAdvanceDialog"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(
        spinUntil([&] { return child<QPushButton>(dialog, "settleConfirm")->isEnabled(); }));
    // The advance is deleted elsewhere while the dialog is open.
    ui.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE payments SET deleted_at = 1 WHERE id = ?"), {advanceId});
    });
    click(dialog, QStringLiteral("settleConfirm"));
    // The advance was read before it was deleted, so the dialog still offers Settle and the
    // refusal comes from the save. It is shown as a snack, and the button is enabled again
    // afterwards.
    EXPECT_TRUE(snackShows(*dialog, QStringLiteral("Could not settle: Cannot settle a missing or "
                                                   "deleted payment.")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(child<QPushButton>(dialog, "settleConfirm")->isEnabled());
    dialog->reject();
    ASSERT_TRUE(spinUntil([&] { return opened.done; }));
    // Closing after a failure gives no value, so the caller cannot mistake it for a settled
    // advance.
    EXPECT_FALSE(opened.value.has_value());
}

TEST(SettleAdvanceDialogTest, NoOpenInvoicesSaysSo)
{
    UiFixture ui;
    const std::int64_t party =
        ui.run([](Connection &c) { return books::addParty(c, QStringLiteral("Asha")); });
    // No payment is booked for this advance. The dialog can still open on it, since with no
    // invoices nothing is ever settled.
    const PartyAdvancePayment advance{1, QStringLiteral("in"), 5000, 0, day(2025, 5, 3)};
    Opened<bool> opened;
    startOpener<bool>(
        [&] {
            return showSettleAdvanceDialog(&ui.window, ui.container(), partyById(ui, party),
                                           advance);
        },
        opened);
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("settleAdvanceDialog"));
    ASSERT_NE(dialog, nullptr);
    // The label is created only once the search for invoices has come back empty, so the wait is
    // for the widget to exist at all.
    ASSERT_TRUE(spinUntil([&] { return child<QLabel>(dialog, "settleEmpty") != nullptr; }));
    EXPECT_EQ(child<QLabel>(dialog, "settleEmpty")->text(),
              QStringLiteral("No open invoices to settle."));
    EXPECT_FALSE(child<QPushButton>(dialog, "settleConfirm")->isEnabled());
    dialog->reject();
    ASSERT_TRUE(spinUntil([&] { return opened.done; }));
}
