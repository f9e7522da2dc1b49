/*
 * Checks what the recycle bin lists, restores and purges, using its real screen over a real
 * database. A test soft-deletes records on the container's own database, then shows the screen and
 * waits for the expected number of rows. Row actions are run by label, and their outcome is read
 * from the snack message and the row count. Rows come newest deletion first, so the deletion times
 * chosen while filling the bin decide which row a test acts on.
 */
#include "database/table_ops.h"
#include "parties/parties_dao.h"
#include "shared/clock.h"
#include "shared/ui/list_screen.h"
#include "yearend/bin_fixture.h"
#include "yearend/ui/recycle_bin_screen.h"
#include "yearend/ui/yearend_pages.h"

#include "yearend_ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// The row helpers go through the screen pointer, so show() has to run before them.
struct BinUi : YearEndUi
{
    ListScreen *show(int rows)
    {
        screen = new RecycleBinScreen(container(), &window);
        screen->resize(1000, 700);
        screen->show();
        // An EXPECT, because gtest's ASSERT macros can be used only in functions returning void. A
        // mismatch prints the count actually reached.
        EXPECT_TRUE(waitForRows(rows)) << screen->list()->table()->rowCount();
        return screen->list();
    }
    bool waitForRows(int rows)
    {
        return spinUntil([&] { return screen->list()->table()->rowCount() == rows; });
    }
    QString cell(int row, int column = 0) { return screen->list()->table()->cellText(row, column); }
    // Runs the row's action by its label, as its entry in the row menu does.
    void act(int row, const QString &label)
    {
        for (const RowAction &action : screen->list()->table()->actionsOf(row)) {
            if (action.label == label) {
                // Returning straight after the call means the action list is not read again once
                // the action has changed the table.
                action.onSelected();
                return;
            }
        }
        // Without this, a renamed or missing action would do nothing and a test expecting no
        // change would still pass.
        ADD_FAILURE() << "no action " << label.toStdString();
    }
    // The fixture's click asserts that the button is enabled, so text that does not match fails
    // here instead of being ignored.
    void confirmPurge(const QString &typed = QStringLiteral("PURGE"))
    {
        type(QStringLiteral("purge_confirm_field"), typed);
        click(QStringLiteral("purge_confirm_button"));
    }
    // A customer's sale, its payment, and the customer, all in the bin.
    std::pair<std::int64_t, Invoice> binnedSaleOfBinnedCustomer()
    {
        return run([](Connection &c) {
            const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
            const Invoice sale =
                books::sale(c, party, 5'000, day(2025, 5, 2), QStringLiteral("INV-1"));
            books::payInvoice(c, sale, {QStringLiteral("in"), 1'000, day(2025, 5, 3)});
            bin::removeInvoice(c, sale.id);
            // Under the fixed clock, two deletions can get the same time. One extra millisecond
            // makes the customer the newest, which puts it in row 0.
            softDelete(c, PartiesTable::info(), party, nowUtcMillis() + 1);
            return std::pair{party, sale};
        });
    }

    // Null until show(); the window owns the screen.
    RecycleBinScreen *screen = nullptr;
};

} // namespace

// The page builder answers the bin's route with this screen and returns null for a route that is
// not its own, such as /home.
TEST(RecycleBinScreen, IsThePageOfItsRoute)
{
    BinUi ui;
    QWidget *page =
        buildYearEndPage(matchRoute(QStringLiteral("/recycle-bin")), ui.container(), &ui.window);
    EXPECT_NE(qobject_cast<RecycleBinScreen *>(page), nullptr);
    EXPECT_EQ(buildYearEndPage(matchRoute(QStringLiteral("/home")), ui.container(), &ui.window),
              nullptr);
}

TEST(RecycleBinScreen, TabsShowEachKindAndTheDeletionDate)
{
    BinUi ui;
    ui.run([](Connection &c) {
        const Invoice note = books::addInvoice(c, std::nullopt, QStringLiteral("purchase_return"),
                                               11'800, day(2025, 5, 1), QStringLiteral("DN-4"));
        // The deletion times are given outright: the expense, deleted a day after the note, comes
        // first, and its row shows 21/05/2025 rather than its own date of 4 May.
        softDelete(c, InvoicesTable::info(), note.id, day(2025, 5, 20));
        softDelete(c, ExpensesTable::info(), bin::addExpense(c, 700, day(2025, 5, 4)),
                   day(2025, 5, 21));
    });
    ListScreen *list = ui.show(2);
    EXPECT_EQ(ui.cell(0), QStringLiteral("\u20b97.00"));
    EXPECT_EQ(ui.cell(0, 1), QStringLiteral("Expense \u00b7 deleted 21/05/2025"));
    list->setFilter(1); // Invoices
    ASSERT_TRUE(ui.waitForRows(1));
    // The title follows the invoice's type: a purchase return is listed as a debit note, though it
    // sits under the Invoices filter.
    EXPECT_EQ(ui.cell(0), QStringLiteral("Debit note DN-4"));
    list->setFilter(2); // Payments
    ASSERT_TRUE(ui.waitForRows(0));
}

// Case and surrounding spaces do not matter, but the whole word does: " Purge " matches and
// "PURGED" does not. The dialog is then held to the same rule, over an empty bin, where a
// confirmed purge reports that there was nothing to do.
TEST(RecycleBinScreen, PurgeNeedsTheWordTyped)
{
    for (const auto &[typed, matches] :
         {std::pair{"purge", true}, std::pair{" Purge ", true}, std::pair{"PURGE", true},
          std::pair{"PURGED", false}, std::pair{"", false}}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(purgeConfirmMatches(QString::fromUtf8(typed)), matches);
    }

    BinUi ui;
    ui.show(0);
    ui.click(QStringLiteral("purge_all_button"));
    auto *purge = ui.shown<QPushButton>(QStringLiteral("purge_confirm_button"));
    ASSERT_NE(purge, nullptr);
    EXPECT_FALSE(purge->isEnabled());
    ui.type(QStringLiteral("purge_confirm_field"), QStringLiteral("purged"));
    EXPECT_FALSE(purge->isEnabled());
    ui.type(QStringLiteral("purge_confirm_field"), QStringLiteral("purge"));
    EXPECT_TRUE(purge->isEnabled());
    ui.click(QStringLiteral("purge_confirm_button"));
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Nothing to purge.")));
}

TEST(RecycleBinScreen, RestoringAnInvoiceAsksAboutItsDeletedCustomer)
{
    BinUi ui;
    ui.binnedSaleOfBinnedCustomer();
    ui.show(3); // the customer, the invoice and its payment

    // Its payment alone cannot come back.
    const auto rowOf = [&](const QString &title) {
        // Finds a row by the start of its title, so the test does not depend on how the three rows
        // are sorted.
        for (int i = 0; i < 3; ++i)
            if (ui.cell(i).startsWith(title))
                return i;
        return -1;
    };
    // The payment of 1'000 paise is titled ₹10.00. It belongs to an invoice still in the bin, so
    // restoring it alone is refused.
    ui.act(rowOf(QStringLiteral("\u20b910.00")), QStringLiteral("Restore"));
    EXPECT_TRUE(ui.snackShows(
        QStringLiteral("Restore the invoice first \u2014 its payment comes back with it.")));
    // Cleared now, because a later check expects no snack at all after the cancel.
    ASSERT_TRUE(ui.dismissSnack());

    ui.act(rowOf(QStringLiteral("Invoice INV-1")), QStringLiteral("Restore"));
    ASSERT_NE(ui.shown(QStringLiteral("restoreCustomerText")), nullptr);
    EXPECT_EQ(ui.labelText(QStringLiteral("restoreCustomerText")),
              QStringLiteral("\u201cAsha\u201d was also deleted. Restore both the invoice and "
                             "this customer?"));
    ui.click(QStringLiteral("restoreCustomerCancel"));
    // Gives an unwanted restore time to reach the table before the rows are counted; cancelling
    // must leave the invoice in the bin too, not just the customer.
    ui.settle();
    EXPECT_EQ(ui.screen->list()->table()->rowCount(), 3);
    EXPECT_FALSE(ui.hasSnack());

    ui.act(rowOf(QStringLiteral("Invoice INV-1")), QStringLiteral("Restore"));
    ui.click(QStringLiteral("restoreCustomerConfirm"));
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Invoice and customer restored.")));
    // All three rows leave, as the payment comes back with its invoice.
    EXPECT_TRUE(ui.waitForRows(0));
}

TEST(RecycleBinScreen, EachKindIsRestored)
{
    BinUi ui;
    ui.run([](Connection &c) {
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        ItemsCompanion item;
        item.name = QStringLiteral("Soap");
        const std::int64_t itemId = insert(c, item);
        // A payment on account belongs to no invoice, so it can be restored by itself.
        const Payment advance =
            books::payOnAccount(c, party, {QStringLiteral("in"), 2'500, day(2025, 5, 3)});
        // Rising times fix the order: the expense gets 1'000 and the party 1'004, so the rows
        // appear in the reverse of this list.
        std::int64_t at = 1'000;
        for (const auto &[table, id] :
             {std::pair{&ExpensesTable::info(), bin::addExpense(c, 700, day(2025, 5, 4))},
              std::pair{&InvoiceTemplatesTable::info(), bin::addTemplate(c, QStringLiteral("T"))},
              std::pair{&ItemsTable::info(), itemId}, std::pair{&PaymentsTable::info(), advance.id},
              std::pair{&PartiesTable::info(), party}})
            softDelete(c, *table, id, at++);
    });
    ui.show(5);
    // Newest first: the party, the payment, the item, the template, the expense.
    for (const char *text :
         {"Restored.", "Payment restored.", "Restored.", "Restored.", "Restored."}) {
        SCOPED_TRACE(text);
        // Taken before the restore. The same message can come twice running, so the row count
        // going down by one is what shows that this pass took effect.
        const int before = ui.screen->list()->table()->rowCount();
        ui.act(0, QStringLiteral("Restore"));
        EXPECT_TRUE(ui.snackShows(QString::fromUtf8(text)));
        EXPECT_TRUE(ui.waitForRows(before - 1));
    }
    // One live row in each of the five tables adds up to 5, so a record that left the bin without
    // being restored would show here.
    EXPECT_EQ(ui.run([](Connection &c) {
        return bin::count(c, "SELECT (SELECT COUNT(*) FROM parties WHERE deleted_at IS NULL) + "
                             "(SELECT COUNT(*) FROM items WHERE deleted_at IS NULL) + "
                             "(SELECT COUNT(*) FROM payments WHERE deleted_at IS NULL) + "
                             "(SELECT COUNT(*) FROM expenses WHERE deleted_at IS NULL) + "
                             "(SELECT COUNT(*) FROM invoice_templates WHERE deleted_at IS NULL)");
    }),
              5);
}

// A record still named by another cannot be purged alone, even if that other one is in the bin as
// well. Purging the whole bin succeeds with the same three records, since the invoice and payment
// go along with the customer.
TEST(RecycleBinScreen, PurgesOneRecordOnlyOnceNothingNamesIt)
{
    BinUi ui;
    ui.binnedSaleOfBinnedCustomer();
    ui.show(3);
    // The customer (newest) is still named by the binned invoice.
    ASSERT_EQ(ui.cell(0), QStringLiteral("Asha"));
    ui.act(0, QStringLiteral("Purge permanently"));
    EXPECT_EQ(ui.labelText(QStringLiteral("purgeConfirmMessage")),
              QStringLiteral("Permanently deletes \u201cAsha\u201d and any deleted lines, "
                             "charges or payments under it. It cannot be restored."));
    ui.confirmPurge();
    EXPECT_TRUE(ui.snackShows(
        QStringLiteral("Cannot purge yet \u2014 purge the invoices/payments that use it first.")));
    // The refusal removes nothing, not even the customer's own row.
    EXPECT_EQ(ui.screen->list()->table()->rowCount(), 3);

    // Dismissed: nothing purged.
    ui.act(0, QStringLiteral("Purge permanently"));
    ui.click(QStringLiteral("purge_confirm_cancel"));
    ui.settle();
    EXPECT_EQ(ui.screen->list()->table()->rowCount(), 3);

    ui.click(QStringLiteral("purge_all_button"));
    EXPECT_EQ(ui.labelText(QStringLiteral("purgeConfirmMessage")),
              QStringLiteral("Permanently deletes the 3 records in the recycle bin (1 invoice, 1 "
                             "payment, 1 party), with their deleted lines, charges and payments. "
                             "They cannot be restored."));
    ui.confirmPurge();
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Purged 3 record(s).")));
    EXPECT_TRUE(ui.waitForRows(0));
}

// The expense's own date, 1 June 2023, puts it in 2023-24. It is deleted first and the year closed
// afterwards, so the restore is what meets the closed year.
TEST(RecycleBinScreen, ARecordOfAClosedYearStaysInTheBin)
{
    BinUi ui;
    ui.run([](Connection &c) {
        softDelete(c, ExpensesTable::info(), bin::addExpense(c, 700, day(2023, 6, 1)));
        books::closeYear(c, QStringLiteral("2023-24"));
    });
    ui.show(1);
    ui.act(0, QStringLiteral("Restore"));
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Financial year 2023-24 is closed. Reopen it in "
                                             "Settings \u2192 Business & Tax \u2192 Financial "
                                             "years to make changes.")));
    // Lets a restore that wrongly went through show itself before the row is counted.
    ui.settle();
    EXPECT_EQ(ui.screen->list()->table()->rowCount(), 1);
}
