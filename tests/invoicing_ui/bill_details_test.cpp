/*
 * Drives the bill detail page as a user would and compares what it shows with bills put into a
 * test database. The tests create bills through the ListsUi fixture, open a page with showDetail,
 * click its buttons, then read labels by object name and rows by SQL. The page loads and acts
 * asynchronously, so results that arrive later are waited for with spinUntil. The fixture keeps
 * the open page in ui.screen, and a test that opens a second one deletes the first and clears that
 * pointer.
 */
#include "invoicing/invoicing_providers.h"
#include "invoicing/ui/bill_detail_screen.h"
#include "shared/money_format.h"

#include "lists_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Returns once the page has finished loading, whichever way it ended: a bill gives the header
// card, an id with no bill on this side gives the not-found label. Checks made straight after it
// therefore don't race the first read.
BillDetailScreen *showDetail(ListsUi &ui, BillSide side, std::int64_t id)
{
    auto *screen = ui.show(new BillDetailScreen(ui.container(), side, id, &ui.window));
    EXPECT_TRUE(spinUntil([&] {
        return ui.find(QStringLiteral("billHeaderCard")) || ui.find(QStringLiteral("billNotFound"));
    }));
    return screen;
}

QString text(ListsUi &ui, const char *name)
{
    auto *label = ui.find<QLabel>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// Asks whether the widget would show within the window, not whether the window itself is on
// screen. A widget that is absent and one that is hidden both give false, so the EXPECT_FALSE
// checks hold either way.
bool shownBillDetails(ListsUi &ui, const char *name)
{
    QWidget *widget = ui.find(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(&ui.window);
}

// Marks the row deleted by SQL, behind the open page's back. The 5 is a recognisable mark: a later
// delete that wrote its own time would replace it, and the last check on deleted_at would notice.
void deleteElsewhere(ListsUi &ui, std::int64_t id)
{
    ui.run([id](Connection &c) {
        c.execute(QStringLiteral("UPDATE invoices SET deleted_at = 5, updated_at = 5 WHERE id = ?"),
                  {id});
    });
}

} // namespace

TEST(InvoiceDetailTest, ShowsTheBillAndRecordsAPayment)
{
    ListsUi ui;
    const std::int64_t asha =
        ui.addParty(QStringLiteral("Asha Stores"), QStringLiteral("29ABCDE1234F1Z5"));
    const Invoice sale = ui.bill(QStringLiteral("sales"), asha, {{2, 100}, {1, 50}});
    showDetail(ui, BillSide::Sales, sale.id);
    EXPECT_EQ(text(ui, "detailTitle"), QStringLiteral("Invoice"));
    EXPECT_EQ(text(ui, "billNumber"), sale.invoiceNumber);
    EXPECT_EQ(text(ui, "billParty"), QStringLiteral("Asha Stores"));
    EXPECT_EQ(text(ui, "billGstin"), QStringLiteral("29ABCDE1234F1Z5"));
    EXPECT_EQ(text(ui, "billStatus"), QStringLiteral("Unpaid"));
    EXPECT_EQ(text(ui, "billLine0_1"), QStringLiteral("2 pcs"));
    EXPECT_EQ(text(ui, "billCgst"), formatMoney(sale.cgstPaise));
    // An intra-state bill splits its tax into CGST and SGST, so the IGST row must stay out of
    // sight.
    EXPECT_FALSE(shownBillDetails(ui, "billIgst"));
    EXPECT_EQ(text(ui, "billGrandTotal"), formatMoney(sale.totalPaise));
    EXPECT_EQ(text(ui, "billTaxType"), QStringLiteral("Intra-state (CGST+SGST)"));
    EXPECT_FALSE(shownBillDetails(ui, "billEdit")); // a sales invoice is not rewritten

    ui.click(QStringLiteral("billRecordPayment"));
    AppDialog *dialog = ui.dialog(QStringLiteral("invoicePaymentDialog"));
    ASSERT_NE(dialog, nullptr);
    // The amount is left as the dialog filled it in, which is the whole sum due; that is why the
    // bill ends up settled and not partly paid.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("paymentRecord")),
                      Qt::LeftButton);
    EXPECT_TRUE(ui.snackShows(sale.invoiceNumber + QStringLiteral(" settled in full.")));
    // The page reads the bill again: paid, nothing due, no more payment to record.
    EXPECT_TRUE(spinUntil([&] { return text(ui, "billStatus") == QStringLiteral("Paid"); }));
    EXPECT_FALSE(shownBillDetails(ui, "billBalance"));
    EXPECT_FALSE(shownBillDetails(ui, "billRecordPayment"));
    EXPECT_EQ(text(ui, "billPaid"), formatMoney(sale.totalPaise));
    // The payments are a read of their own and may land a moment after the bill.
    EXPECT_TRUE(spinUntil([&] { return shownBillDetails(ui, "billPayments"); }));
}

TEST(PurchaseDetailTest, DebitNotePaidBillAndAWrongSide)
{
    ListsUi ui;
    const std::int64_t kiran = ui.addParty(QStringLiteral("Kiran Agencies"));
    const Invoice bill = ui.bill(QStringLiteral("purchase"), kiran, {{1, 100}},
                                 istMidnightMillis(2025, 6, 1), QStringLiteral("KA/1"));
    const Invoice debit = ui.bill(QStringLiteral("purchase_return"), kiran, {{1, 100}});
    // The note is written by SQL before the page opens, so its first read already carries it.
    ui.run([id = debit.id](Connection &c) {
        c.execute(
            QStringLiteral("UPDATE invoices SET notes = 'Against purchase PB-1' WHERE id = ?"),
            {id});
    });
    {
        showDetail(ui, BillSide::Purchases, debit.id);
        EXPECT_EQ(text(ui, "detailTitle"), QStringLiteral("Debit note"));
        // A debit note shows its kind where a bill shows its payment state. It can be deleted, but
        // neither paid nor edited.
        EXPECT_EQ(text(ui, "billStatus"), QStringLiteral("Debit note"));
        EXPECT_FALSE(shownBillDetails(ui, "billSupplierNumber"));
        EXPECT_EQ(text(ui, "billNotes"), QStringLiteral("Against purchase PB-1"));
        EXPECT_TRUE(shownBillDetails(ui, "billDelete"));
        EXPECT_FALSE(shownBillDetails(ui, "billRecordPayment"));
        EXPECT_FALSE(shownBillDetails(ui, "billEdit"));
        // The page is destroyed before the next opens, so a lookup by object name can't find a
        // widget of the old one. Clearing the pointer keeps the fixture from holding a freed page.
        delete ui.screen;
        ui.screen = nullptr;
    }
    {
        showDetail(ui, BillSide::Purchases, bill.id);
        EXPECT_EQ(text(ui, "detailTitle"), QStringLiteral("Purchase bill"));
        EXPECT_EQ(text(ui, "billSupplierNumber"), QStringLiteral("KA/1"));
        EXPECT_TRUE(shownBillDetails(ui, "billRecordPayment"));
        EXPECT_TRUE(shownBillDetails(ui, "billBalance"));
        ui.click(QStringLiteral("billEdit"));
        EXPECT_TRUE(spinUntil(
            [&] { return ui.path() == QStringLiteral("/purchases/%1/edit").arg(bill.id); }));
        delete ui.screen;
        ui.screen = nullptr;
    }
    // A sales invoice is not a purchase.
    const Invoice sale = ui.bill(QStringLiteral("sales"), std::nullopt, {{1, 100}});
    // The id exists, but belongs to a sale. The page must check the side as well as the id, or it
    // would show a sales invoice under purchases.
    showDetail(ui, BillSide::Purchases, sale.id);
    EXPECT_EQ(text(ui, "billNotFound"), QStringLiteral("Purchase not found"));
}

// A bill deleted on another device while its page is open: every action says so and writes
// nothing.
TEST(PurchaseDetailTest, ActionsOnABillDeletedElsewhereWriteNothing)
{
    ListsUi ui;
    const Invoice bill = ui.bill(QStringLiteral("purchase"), std::nullopt, {{1, 100}});
    showDetail(ui, BillSide::Purchases, bill.id);
    // Must come after showDetail: a page opened on a deleted bill would show only the not-found
    // label and have no button to click.
    deleteElsewhere(ui, bill.id);
    const std::int64_t payments = ui.count(QStringLiteral("SELECT COUNT(*) FROM payments"));

    ui.click(QStringLiteral("billRecordPayment"));
    EXPECT_TRUE(ui.snackShows(QStringLiteral("This purchase bill no longer exists.")));
    EXPECT_EQ(ui.dialog(QStringLiteral("invoicePaymentDialog"), 300), nullptr);
    EXPECT_TRUE(spinUntil([&] { return ui.find(QStringLiteral("billNotFound")) != nullptr; }));
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM payments")), payments);

    // The page as it was, before it noticed: Delete and Edit say the same, ask nothing.
    delete ui.screen;
    ui.screen = nullptr;
    // Brings the bill back so that a new page can open on it, before it is deleted again under
    // that page.
    ui.run([id = bill.id](Connection &c) {
        c.execute(QStringLiteral("UPDATE invoices SET deleted_at = NULL WHERE id = ?"), {id});
    });
    showDetail(ui, BillSide::Purchases, bill.id);
    deleteElsewhere(ui, bill.id);
    ui.click(QStringLiteral("billDelete"));
    EXPECT_TRUE(ui.snackShows(QStringLiteral("This purchase bill no longer exists.")));
    EXPECT_EQ(ui.dialog(QStringLiteral("confirmPrompt"), 300), nullptr);
    // count() hands back the one number the query selects, here the deletion time itself. Still 5
    // means the click did not write a second deletion.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT deleted_at FROM invoices WHERE id = ?"), {bill.id}),
              5);
}

// The page's read is its own: closed and opened again, it shows the bill as it is now.
TEST(InvoiceDetailTest, OpenedAgainShowsTheBillAsItIsNow)
{
    ListsUi ui;
    const Invoice sale = ui.bill(QStringLiteral("sales"), std::nullopt, {{10, 100}});
    showDetail(ui, BillSide::Sales, sale.id);
    EXPECT_EQ(text(ui, "billStatus"), QStringLiteral("Unpaid"));
    delete ui.screen;
    ui.screen = nullptr;
    // No page is open during this change, so the new status can only reach the screen by a fresh
    // read. Amount and status are set together to keep the row consistent; 100 paise is one rupee.
    ui.run([id = sale.id](Connection &c) {
        c.execute(
            QStringLiteral("UPDATE invoices SET paid_paise = 100, status = 'partial' WHERE id = ?"),
            {id});
    });
    showDetail(ui, BillSide::Sales, sale.id);
    EXPECT_EQ(text(ui, "billStatus"), QStringLiteral("Partial"));
    EXPECT_EQ(text(ui, "billPaid"), formatMoney(100));
}
