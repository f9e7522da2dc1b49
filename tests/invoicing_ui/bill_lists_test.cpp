/*
 * Exercises the sales and purchase list screens: which bills appear, in what order, how search and
 * filter chips combine, what the totals add up, and what the row actions do. A test puts bills
 * into the fixture's database, opens the list with showList, which waits for the expected number
 * of rows, then finds a bill's row by its number in column 0 and acts on it. Results are checked
 * in the table, in dialogs and snack messages, in the navigation path and in the database.
 * Deletion is also tried behind a passcode and in a closed financial year, and one test watches
 * paint events to pin down when rows arrive.
 */
#include "invoicing/invoicing_providers.h"
#include "invoicing/list_providers.h"
#include "invoicing/ui/bill_detail_screen.h"
#include "invoicing/ui/bill_list_screen.h"
#include "passcode/passcode_record.h"
#include "passcode/passcode_service.h"
#include "passcode/passcode_store.h"
#include "passcode/ui/passcode_prompt_dialog.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/money_format.h"

#include <QComboBox>

#include "lists_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Saves a passcode record directly, without going through a setup screen. The salt and iteration
// count stored are the same ones the hash was made with; if they differed, the right PIN would no
// longer match. Call it before the guarded action is run.
void storePasscode(const QString &pin)
{
    PasscodeService service;
    PasscodeRecord record;
    record.salt = service.newSalt();
    record.iterations = 10;
    record.hash = service.hashPasscode(pin, record.salt, record.iterations);
    record.length = int(pin.size());
    record.guardEnabled = true;
    PasscodeStore().save(record);
}

// Waits for a passcode prompt to be on screen and returns it, or null when none shows up within
// the limit, so callers assert on the result before using it.
PasscodePromptDialog *passcodePrompt(ListsUi &ui)
{
    PasscodePromptDialog *found = nullptr;
    spinUntil(
        [&] {
            // Visibility is asked of the prompt's window, so a prompt that was closed but not yet
            // destroyed is passed over. The passcode test needs this, as it opens a second prompt
            // after cancelling the first.
            for (auto *prompt : ui.window.findChildren<PasscodePromptDialog *>())
                if (prompt->window()->isVisible())
                    found = prompt;
            return found != nullptr;
        },
        3000);
    return found;
}

// Opens the list and waits until it holds exactly the given number of rows; on failure the actual
// number is printed. The returned ListScreen belongs to the BillListScreen, so it is gone once
// ui.screen is deleted.
ListScreen *showList(ListsUi &ui, BillSide side, int rows)
{
    auto *screen = ui.show(new BillListScreen(ui.container(), side, &ui.window));
    EXPECT_TRUE(spinUntil([&] { return screen->list()->table()->rowCount() == rows; }))
        << screen->list()->table()->rowCount();
    return screen->list();
}

// Replaces the search text by real key presses, as a user would type it. Settling afterwards lets
// the filter take effect, so callers can check the rows at once.
void typeBillLists(ListsUi &ui, ListScreen *list, const QString &textBillLists)
{
    list->searchField()->clear();
    QTest::keyClicks(list->searchField(), textBillLists);
    ui.settle();
}

QString textBillLists(ListsUi &ui, const char *name)
{
    auto *label = ui.find<QLabel>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

TEST(InvoicesScreenTest, SearchFiltersTotalsAndTheRowsThemselves)
{
    ListsUi ui;
    const std::int64_t asha = ui.addParty(QStringLiteral("Asha Stores"));
    const std::int64_t ravi = ui.addParty(QStringLiteral("Ravi"));
    const Invoice ashaSale = ui.bill(QStringLiteral("sales"), asha, {{2, 100}});
    const Invoice paid = ui.bill(QStringLiteral("sales"), ravi, {{1, 50}});
    ui.bill(QStringLiteral("sales"), std::nullopt, {{1, 10}}); // walk-in
    const Invoice note = ui.bill(QStringLiteral("sales_return"), asha, {{1, 100}});
    ui.bill(QStringLiteral("purchase"), asha, {{5, 100}}); // another list's
    // Paid in full before the list opens, so the first read already has one settled bill among the
    // unpaid ones.
    ui.run([id = paid.id](Connection &c) {
        c.execute(QStringLiteral("UPDATE invoices SET paid_paise = total_paise, status = 'paid' "
                                 "WHERE id = ?"),
                  {id});
    });
    // Five bills were made but four belong here: two sales to parties, the walk-in sale and the
    // credit note. The purchase must stay out even though it shares a party with a sale.
    ListScreen *list = showList(ui, BillSide::Sales, 4);
    EXPECT_EQ(textBillLists(ui, "listCount"), QStringLiteral("4"));
    EXPECT_EQ(textBillLists(ui, "listTotalsCount"), QStringLiteral("4 invoices"));

    // The credit note carries its chip and no balance; the paid bill no balance either, and
    // no way to pay it again.
    const QStringList numbers = columnTexts(list, 0);
    const int noteRow = int(numbers.indexOf(note.invoiceNumber));
    const int paidRow = int(numbers.indexOf(paid.invoiceNumber));
    const int ashaRow = int(numbers.indexOf(ashaSale.invoiceNumber));
    EXPECT_EQ(list->table()->cellText(noteRow, 6), QStringLiteral("Credit note"));
    EXPECT_EQ(list->table()->cellText(noteRow, 7), QStringLiteral("—"));
    EXPECT_EQ(list->table()->cellText(paidRow, 7), QStringLiteral("—"));
    EXPECT_EQ(list->table()->cellText(paidRow, 6), QStringLiteral("Paid"));
    EXPECT_EQ(rowActionLabels(list, paidRow), QStringList({"Open", "Delete"}));
    EXPECT_EQ(rowActionLabels(list, ashaRow), QStringList({"Record payment", "Open", "Delete"}));
    EXPECT_EQ(list->table()->cellText(ashaRow, 7), formatMoney(ashaSale.totalPaise));

    // Unpaid hides the credit note and the paid bill.
    ui.click(QStringLiteral("listFilter1"));
    EXPECT_EQ(list->table()->rowCount(), 2);
    ui.click(QStringLiteral("listFilter0"));
    // Upper case on purpose: the search ignores case and matches the party name. Asha's sale and
    // her credit note remain, Ravi's and the walk-in bill drop out.
    typeBillLists(ui, list, QStringLiteral("ASHA"));
    EXPECT_EQ(list->table()->rowCount(), 2);
    // The totals follow the filtered rows, not the whole list. The credit note's amounts are added
    // as they are stored.
    EXPECT_EQ(textBillLists(ui, "listTotalTaxable"),
              formatMoney(ashaSale.subtotalPaise + note.subtotalPaise));
    EXPECT_EQ(
        textBillLists(ui, "listTotalTax"),
        formatMoney(ashaSale.cgstPaise + ashaSale.sgstPaise + note.cgstPaise + note.sgstPaise));
    // Chip and search apply together: of Asha's two rows the chip removes the credit note, which
    // leaves one and the singular "1 invoice".
    ui.click(QStringLiteral("listFilter1"));
    EXPECT_EQ(list->table()->rowCount(), 1);
    EXPECT_EQ(textBillLists(ui, "listTotalsCount"), QStringLiteral("1 invoice"));
    // The walk-in sale passes the Unpaid chip but has no party name to match, so nothing is left.
    // The list does have bills, hence the no-match message and not the invitation to make a first
    // one.
    typeBillLists(ui, list, QStringLiteral("walk"));
    EXPECT_EQ(list->table()->rowCount(), 0);
    EXPECT_FALSE(ui.find(QStringLiteral("listTotals"))->isVisible());
    EXPECT_TRUE(ui.find(QStringLiteral("listNoMatch"))->isVisible());
    EXPECT_FALSE(ui.find(QStringLiteral("listNone"))->isVisible());
    EXPECT_EQ(textBillLists(ui, "listCount"),
              QStringLiteral("4")); // the count stays the whole list

    // A bill saved elsewhere shows without a touch.
    list->searchField()->clear();
    ui.click(QStringLiteral("listFilter0"));
    ui.bill(QStringLiteral("sales"), ravi, {{3, 10}});
    EXPECT_TRUE(spinUntil([&] { return list->table()->rowCount() == 5; }));

    // Ctrl+N from the screen opens a new invoice; a row opens its page.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ui.path(), QStringLiteral("/invoices/new"));
    // The row is looked up again because the bill added above may have moved it.
    runRowAction(list, int(columnTexts(list, 0).indexOf(ashaSale.invoiceNumber)),
                 QStringLiteral("Open"));
    EXPECT_EQ(ui.path(), QStringLiteral("/invoices/") + QString::number(ashaSale.id));
}

namespace {

// Counts the paints a widget gets, with the rows its list held at the first of them.
class PaintWatch final : public QObject
{
public:
    PaintWatch(QWidget *watched, ListScreen *list)
        : m_list(list)
    {
        // The filter sees an event before the watched widget handles it, so the row count is taken
        // just ahead of the first paint.
        watched->installEventFilter(this);
    }
    int paints = 0;
    // Stays at -1 until something is painted, which keeps "never painted" apart from "painted with
    // an empty table", which gives 0.
    int rowsAtFirstPaint = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The counter sits behind the type check, so other events don't raise it. It is compared
        // before it is incremented: the first paint sees 0 and records the rows, later paints only
        // count.
        if (event->type() == QEvent::Paint && paints++ == 0)
            rowsAtFirstPaint = m_list->table()->rowCount();
        // False lets the event go on to the widget, which still paints as usual.
        return false;
    }

private:
    // Not owned. The watched widgets are part of the same screen as this list and go with it, so
    // no event arrives here once the list is deleted.
    ListScreen *m_list;
};

} // namespace

// A list shown again over the rows it read before is made in one event and gets its rows in
// the next, before anything of it paints: neither its loading view nor an empty table shows in
// between, and the content of an empty list is never made.
TEST(InvoicesScreenTest, AListShownAgainGetsItsRowsInTheEventAfterItsMaking)
{
    ListsUi ui;
    const Invoice older =
        ui.bill(QStringLiteral("sales"), std::nullopt, {{1, 10}}, istMidnightMillis(2025, 5, 1));
    const Invoice newer = ui.bill(QStringLiteral("sales"), std::nullopt, {{2, 10}});
    // This first showing reads the bills, so that the second screen starts with rows already at
    // hand.
    showList(ui, BillSide::Sales, 2);
    delete ui.screen;

    // Built by hand instead of through ui.show, so that both watches are in place before the
    // screen is shown and can paint.
    auto *again = new BillListScreen(ui.container(), BillSide::Sales, &ui.window);
    ListScreen *list = again->list();
    auto *loading = again->findChild<QWidget *>(QStringLiteral("busyIndicator"));
    ASSERT_NE(loading, nullptr);
    PaintWatch loadingPaints(loading, list);
    // An item view paints its cells on its viewport, so the paint events arrive there and not at
    // the view itself.
    PaintWatch gridPaints(list->table()->tableView()->viewport(), list);
    // The screen is now handed to the fixture and put into the window's layout, so the lookups by
    // name below can find its parts.
    ui.screen = again;
    ui.window.layout()->addWidget(again);
    again->show();
    EXPECT_EQ(list->table()->rowCount(), 0); // not inside the event that made it

    ASSERT_TRUE(spinUntil([&] { return gridPaints.paints > 0; }));
    EXPECT_EQ(gridPaints.rowsAtFirstPaint, 2);
    EXPECT_EQ(loadingPaints.paints, 0);
    EXPECT_EQ(columnTexts(list, 0), QStringList({newer.invoiceNumber, older.invoiceNumber}));
    EXPECT_EQ(textBillLists(ui, "listCount"), QStringLiteral("2"));
    EXPECT_EQ(textBillLists(ui, "listTotalsCount"), QStringLiteral("2 invoices"));
    // Null, not merely hidden: these widgets have not been created, as the list has had rows from
    // the start.
    EXPECT_EQ(ui.find(QStringLiteral("listNone")), nullptr);
    EXPECT_EQ(ui.find(QStringLiteral("listNoMatch")), nullptr);

    // A search that keeps nothing makes the no-match line then.
    typeBillLists(ui, list, QStringLiteral("no such bill"));
    EXPECT_EQ(list->table()->rowCount(), 0);
    ASSERT_NE(ui.find(QStringLiteral("listNoMatch")), nullptr);
    EXPECT_TRUE(ui.find(QStringLiteral("listNoMatch"))->isVisible());
    // Looked up without a null check, since the search that found nothing has created both
    // messages; only the fitting one may show.
    EXPECT_FALSE(ui.find(QStringLiteral("listNone"))->isVisible());

    // A chip chosen by the screen's maker before the rows came in applies to them.
    ui.run([id = older.id](Connection &c) {
        c.execute(QStringLiteral("UPDATE invoices SET paid_paise = total_paise, status = 'paid' "
                                 "WHERE id = ?"),
                  {id});
    });
    // Waits on the provider, not on a screen, until the payment has been read back. The rows come
    // newest first, so back() is the older bill; the check on rows covers the time when no value
    // is there yet.
    ASSERT_TRUE(spinUntil([&] {
        const auto &rows = ui.container().read(liveInvoicesProvider).value();
        return rows && (*rows)->back().status == BillStatus::Paid;
    }));
    ui.settle(); // no read of the list under way
    delete ui.screen;
    auto *paidOnly = new BillListScreen(ui.container(), BillSide::Sales, &ui.window);
    // Set before the screen is shown and so before it has rows. Only the paid bill may appear,
    // while the count in the heading still covers both.
    paidOnly->list()->setFilter(3);
    ui.show(paidOnly);
    EXPECT_EQ(columnTexts(paidOnly->list(), 0), QStringList({older.invoiceNumber}));
    EXPECT_EQ(textBillLists(ui, "listCount"), QStringLiteral("2"));
}

TEST(InvoicesScreenTest, EmptyListInvitesTheFirstInvoice)
{
    ListsUi ui;
    showList(ui, BillSide::Sales, 0);
    EXPECT_TRUE(ui.find(QStringLiteral("listNone"))->isVisible());
    // Laid over the table's whole viewport, not left at the size it had while hidden.
    EXPECT_FALSE(ui.find(QStringLiteral("listNoneButton"))->visibleRegion().isEmpty());
    EXPECT_EQ(textBillLists(ui, "listNoneTitle"), QStringLiteral("No invoices yet"));
    EXPECT_FALSE(ui.find(QStringLiteral("listTotals"))->isVisible());
    ui.click(QStringLiteral("listNoneButton"));
    EXPECT_EQ(ui.path(), QStringLiteral("/invoices/new"));
}

TEST(InvoicesScreenTest, DeleteAsksAndKeepChangesNothing)
{
    ListsUi ui;
    const Invoice sale = ui.bill(QStringLiteral("sales"), std::nullopt, {{1, 100}});
    ListScreen *list = showList(ui, BillSide::Sales, 1);
    runRowAction(list, 0, QStringLiteral("Delete"));
    AppDialog *question = ui.dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(),
              QStringLiteral("Delete ") + sale.invoiceNumber + QStringLiteral("?"));
    EXPECT_EQ(question->findChild<QLabel *>(QStringLiteral("promptMessage"))->text(),
              QStringLiteral("The invoice is removed from your records. Its number is not reused, "
                             "so your numbering stays gap-free."));
    ui.answer(false);
    // Asks the database as well as the screen: a refused question must leave the bill live.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices WHERE deleted_at IS NULL")),
              1);

    runRowAction(list, 0, QStringLiteral("Delete"));
    ui.answer(true);
    // The deletion finishes some time after the answer, so the row has to be gone before the
    // database is counted.
    EXPECT_TRUE(spinUntil([&] { return list->table()->rowCount() == 0; }));
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices WHERE deleted_at IS NULL")),
              0);
}

TEST(InvoicesScreenTest, DeleteGuardedByThePasscode)
{
    ListsUi ui;
    storePasscode(QStringLiteral("2468"));
    ui.bill(QStringLiteral("sales"), std::nullopt, {{1, 100}});
    ListScreen *list = showList(ui, BillSide::Sales, 1);

    // Cancelled: no question follows, nothing is deleted.
    runRowAction(list, 0, QStringLiteral("Delete"));
    PasscodePromptDialog *prompt = passcodePrompt(ui);
    ASSERT_NE(prompt, nullptr);
    QTest::mouseClick(
        prompt->window()->findChild<QPushButton *>(QStringLiteral("passcodePromptCancel")),
        Qt::LeftButton);
    // Lets whatever follows the cancel run first; otherwise the missing question could just mean
    // that it had not opened yet.
    ui.settle();
    EXPECT_EQ(ui.dialog(QStringLiteral("confirmPrompt"), 300), nullptr);

    // A wrong passcode keeps asking; the right one leads to the question.
    runRowAction(list, 0, QStringLiteral("Delete"));
    // The action opened a new prompt, so the pointer must be fetched again; the earlier one
    // belongs to the cancelled prompt.
    prompt = passcodePrompt(ui);
    ASSERT_NE(prompt, nullptr);
    QTest::keyClicks(prompt->field(), QStringLiteral("1111"));
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    EXPECT_EQ(prompt->errorText(), QStringLiteral("Incorrect passcode"));
    EXPECT_EQ(ui.dialog(QStringLiteral("confirmPrompt"), 300), nullptr);
    // The same prompt is still open after the wrong try. Clearing the field makes sure the next
    // keys form "2468" by themselves.
    prompt->field()->clear();
    QTest::keyClicks(prompt->field(), QStringLiteral("2468"));
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    ui.answer(true);
    EXPECT_TRUE(spinUntil([&] { return list->table()->rowCount() == 0; }));
}

TEST(InvoicesScreenTest, DeleteInAClosedYearKeepsTheRow)
{
    ListsUi ui;
    // 10 March 2025 falls in the Indian financial year that runs from April 2024 to March 2025,
    // hence the label "2024-25" below. The bill is made while the year is still open and the
    // closure is added afterwards.
    ui.bill(QStringLiteral("sales"), std::nullopt, {{1, 100}}, istMidnightMillis(2025, 3, 10));
    ui.run([](Connection &c) {
        FyClosuresCompanion closure;
        closure.fyLabel = QStringLiteral("2024-25");
        closure.closedAt = 1;
        closure.snapshotJson = QStringLiteral("{}");
        insert(c, closure);
    });
    ListScreen *list = showList(ui, BillSide::Sales, 1);
    runRowAction(list, 0, QStringLiteral("Delete"));
    // Refused at once: no "Delete …?" question that the store would only refuse after.
    EXPECT_TRUE(ui.snackShows(ClosedFinancialYearException(QStringLiteral("2024-25")).message()));
    EXPECT_EQ(ui.dialog(QStringLiteral("confirmPrompt"), 300), nullptr);
    EXPECT_EQ(list->table()->rowCount(), 1);
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices WHERE deleted_at IS NULL")),
              1);
}

// Newest first, to the bill: of one day's bills the last made is on top.
TEST(InvoicesScreenTest, OpensNewestFirstWithinADay)
{
    ListsUi ui;
    const std::int64_t day = istMidnightMillis(2025, 6, 10);
    // 86400000 milliseconds are one day, so this bill is dated 9 June, a day before the other two.
    const Invoice older =
        ui.bill(QStringLiteral("sales"), std::nullopt, {{1, 100}}, day - 86400000);
    const Invoice morning = ui.bill(QStringLiteral("sales"), std::nullopt, {{1, 100}}, day);
    // Same timestamp as the bill above, whatever the variable names suggest. The date can't
    // separate them, so the one made later must come first.
    const Invoice evening = ui.bill(QStringLiteral("sales"), std::nullopt, {{1, 100}}, day);
    ListScreen *list = showList(ui, BillSide::Sales, 3);
    EXPECT_EQ(list->table()->cellText(0, 0), evening.invoiceNumber);
    EXPECT_EQ(list->table()->cellText(1, 0), morning.invoiceNumber);
    EXPECT_EQ(list->table()->cellText(2, 0), older.invoiceNumber);
}

TEST(InvoicesScreenTest, RecordPaymentSaysWhatIsStillDue)
{
    ListsUi ui;
    const std::int64_t asha = ui.addParty(QStringLiteral("Asha Stores"));
    const Invoice sale = ui.bill(QStringLiteral("sales"), asha, {{10, 100}});
    ListScreen *list = showList(ui, BillSide::Sales, 1);
    runRowAction(list, 0, QStringLiteral("Record payment"));
    AppDialog *dialog = ui.dialog(QStringLiteral("invoicePaymentDialog"));
    ASSERT_NE(dialog, nullptr);
    auto *amount = dialog->findChild<QLineEdit *>(QStringLiteral("paymentAmount"));
    // Ten pieces at 100 make 1000, and the bill's tax brings the amount due to 1180.00, which the
    // dialog offers as the payment.
    EXPECT_EQ(amount->text(), QStringLiteral("1180.00"));
    // Selecting first makes the typed digits replace the offered amount instead of being added to
    // it.
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("500"));
    // The field takes rupees while the bill counts in paise: 500 typed is 50000, and 118000 -
    // 50000 leaves 68000, or 680.00 still due.
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("paymentRemaining"))->text(),
              formatMoney(sale.totalPaise - 50000) + QStringLiteral(" will remain due"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("paymentRecord")),
                      Qt::LeftButton);
    EXPECT_TRUE(ui.snackShows(sale.invoiceNumber + QStringLiteral(" — ") +
                              formatMoney(sale.totalPaise - 50000) +
                              QStringLiteral(" still due.")));
    // The list is not reopened: the row must pick up the new status by itself.
    EXPECT_TRUE(
        spinUntil([&] { return list->table()->cellText(0, 6) == QStringLiteral("Partial"); }));
}

TEST(PurchasesScreenTest, SupplierBillSearchDebitNotesAndTheirActions)
{
    ListsUi ui;
    const std::int64_t kiran = ui.addParty(QStringLiteral("Kiran Agencies"));
    const Invoice bill = ui.bill(QStringLiteral("purchase"), kiran, {{10, 100}},
                                 istMidnightMillis(2025, 6, 1), QStringLiteral("KA/9981"));
    const Invoice debit = ui.bill(QStringLiteral("purchase_return"), kiran, {{1, 100}});
    ui.bill(QStringLiteral("purchase"), std::nullopt, {{1, 100}});
    ListScreen *list = showList(ui, BillSide::Purchases, 3);
    const QStringList numbers = columnTexts(list, 0);
    const int billRow = int(numbers.indexOf(bill.invoiceNumber));
    const int debitRow = int(numbers.indexOf(debit.invoiceNumber));
    // Purchases have the supplier's own bill number in column 1, which moves status and balance
    // one place to the right of where the sales list has them: 7 and 8 here, 6 and 7 there.
    EXPECT_EQ(list->table()->cellText(billRow, 1), QStringLiteral("KA/9981"));
    EXPECT_EQ(list->table()->cellText(debitRow, 1), QStringLiteral("—"));
    EXPECT_EQ(list->table()->cellText(debitRow, 7), QStringLiteral("Debit note"));
    EXPECT_EQ(list->table()->cellText(debitRow, 8), QStringLiteral("—"));
    EXPECT_TRUE(columnTexts(list, 3).contains(QStringLiteral("No vendor")));

    // The Status column sorts debit notes after every bill.
    list->table()->clickHeader(7);
    // Three rows are listed, so row 2 is the last one.
    EXPECT_EQ(list->table()->cellText(2, 0), debit.invoiceNumber);

    // Edit opens the purchase editor for a bill and does nothing for a debit note.
    const int afterSort = int(columnTexts(list, 0).indexOf(debit.invoiceNumber));
    const QString before = ui.path();
    runRowAction(list, afterSort, QStringLiteral("Edit"));
    EXPECT_EQ(ui.path(), before);
    runRowAction(list, int(columnTexts(list, 0).indexOf(bill.invoiceNumber)),
                 QStringLiteral("Edit"));
    EXPECT_EQ(ui.path(), QStringLiteral("/purchases/%1/edit").arg(bill.id));

    // Part of the supplier's number is enough: "9981" finds "KA/9981", although the bill's own
    // number in column 0 is a different one.
    typeBillLists(ui, list, QStringLiteral("9981"));
    EXPECT_EQ(columnTexts(list, 0), QStringList({bill.invoiceNumber}));
    EXPECT_EQ(textBillLists(ui, "listTotalsCount"), QStringLiteral("1 purchase"));
}
