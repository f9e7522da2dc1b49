/*
 * Drives the invoice editor almost entirely from the keyboard and checks where the focus lands,
 * what is shown and what is stored. Each test seeds a profile, items and parties through EditorUi,
 * opens the editor in one mode, then types into whichever widget has the focus, so a wrong focus
 * step sends the later keys to the wrong field. For that reason the focus is often asserted before
 * typing. The editor's InvoiceEditorState holds the rows behind the fields, and tests read or set
 * it directly where typing is not the point. The fixture records closing as a count and navigation
 * as a path.
 */
#include "invoicing/invoice_repository.h"
#include "invoicing/ui/barcode_scan_field.h"
#include "invoicing/ui/editor_line_table.h"
#include "shared/ist_date.h"
#include "shared/ui/searchable_select_field.h"

#include <QLabel>

#include "editor/editor_fixture.h"
#include "editor_ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using M = InvoiceEditorMode;

namespace {

// From the focused party picker: pick the party by name, then Tab to the first line's item.
void pickPartyAndGoToLines(EditorUi &ui, const QString &name)
{
    // The keys go to the focused widget, so the party picker must already have the focus when this
    // is called.
    ui.type(name);
    ui.key(Qt::Key_Return); // picked: the scan field takes the keyboard
    ui.settle();
    EXPECT_TRUE(ui.focusIs(QStringLiteral("barcodeScanField")));
    ui.key(Qt::Key_Tab);
}

// In an 800 px window the totals lie under the lines and the price switch over them; the keys
// take the same path through the bill, and F4 and the scan field work as in a wide one.
TEST(EditorKeyboard, TheKeysTakeTheSamePathWithTheTotalsUnderTheLines)
{
    EditorUi ui;
    ui.addProfile();
    ui.addItem(QStringLiteral("Green Tea"), 10000);
    ui.addParty(QStringLiteral("Asha Stores"));
    ui.open(M::Sale);
    // Resized after opening, so the editor has to rearrange a layout that is already in use
    // without losing the focus from the party picker.
    ui.window.resize(800, 600);
    ui.settle();
    ASSERT_TRUE(ui.focusIs(QStringLiteral("partyPickerText")));
    pickPartyAndGoToLines(ui, QStringLiteral("Asha"));
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-item-text")));
    ui.type(QStringLiteral("Green"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-qty")));
    ui.type(QStringLiteral("2"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-rate")));
    // The typed rate replaces the item's own 100.00 for this line only.
    ui.type(QStringLiteral("120"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-disc")));
    ui.type(QStringLiteral("10"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-1-item-text")));
    // 2 × 120.00 is 240.00, and 10% off takes 24.00, which leaves 216.00.
    EXPECT_EQ(ui.find<QLabel>(QStringLiteral("totalGrand"))->text(), QStringLiteral("₹216.00"));
    // Under the lines, not beside them.
    const QWidget *totals = ui.find<QWidget>(QStringLiteral("editorTotalsPanel"));
    const QWidget *lines = ui.find<QWidget>(QStringLiteral("editorLineTable"));
    // Both points are mapped to window coordinates because the widgets may have different parents.
    // The top edge of the totals must be at or below the bottom edge of the lines.
    EXPECT_GE(totals->mapTo(&ui.window, QPoint(0, 0)).y(),
              lines->mapTo(&ui.window, QPoint(0, lines->height())).y());
    ui.key(Qt::Key_F4); // walk-in: the scan field takes the keyboard
    EXPECT_TRUE(ui.focusIs(QStringLiteral("barcodeScanField")));
    ui.key(Qt::Key_Tab); // back into the line the fields lie on, not to the price switch
    EXPECT_TRUE(ui.focusIs(QStringLiteral("line-1-item-text")));
}

// The plain path through a sale: party, item, quantity, rate and discount are each left with
// Enter, and the finished line leads to a fresh one. The saved row is then compared with what was
// typed.
TEST(EditorKeyboard, AFullSaleTypedAndSavedFromTheKeyboard)
{
    EditorUi ui;
    ui.addProfile();
    ui.addItem(QStringLiteral("Green Tea"), 10000);
    const std::int64_t asha = ui.addParty(QStringLiteral("Asha Stores"));
    ui.open(M::Sale);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("partyPickerText")));

    pickPartyAndGoToLines(ui, QStringLiteral("Asha"));
    // Checks the state and not just the field's text, since a typed name alone does not choose a
    // party.
    ASSERT_TRUE(ui.editor->state().party().has_value());
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-item-text")));
    ui.type(QStringLiteral("Green"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-qty")));
    ui.type(QStringLiteral("2"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-rate")));
    ui.type(QStringLiteral("120"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-disc")));
    ui.type(QStringLiteral("10"));
    ui.key(Qt::Key_Return); // the next row's item picker
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-1-item-text")));
    // The focus has moved to the next row, so the first line's amount is read from the table, not
    // from an input field.
    EXPECT_EQ(ui.find<EditorLineTable>(QStringLiteral("editorLineTable"))
                  ->shownText(0, EditorLineColumn::Amount),
              QStringLiteral("₹216.00"));
    EXPECT_EQ(ui.find<QLabel>(QStringLiteral("totalGrand"))->text(), QStringLiteral("₹216.00"));

    ui.key(Qt::Key_S, Qt::ControlModifier);
    // Saving finishes later than the key press; the fixture's closed count shows when the editor
    // is done.
    ASSERT_TRUE(spinUntil([&] { return ui.closed == 1; }));
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Saved ") + ui.number()));
    // The join yields one row per line, so with one bill and one line this single row describes
    // the whole sale.
    const auto row = ui.run([](Connection &c) {
        return c.queryOne(QStringLiteral(
            "SELECT i.party_id, i.total_paise, i.status, l.quantity_milli, l.rate_paise, "
            "l.discount_paise, l.description FROM invoices i JOIN invoice_lines l ON "
            "l.invoice_id = i.id"));
    });
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->intValue(QStringLiteral("party_id")), asha);
    // Money is stored in paise and quantity in thousandths: 216.00 becomes 21600, a quantity of 2
    // becomes 2000 and a rate of 120.00 becomes 12000.
    EXPECT_EQ(row->intValue(QStringLiteral("total_paise")), 21600);
    EXPECT_EQ(row->text(QStringLiteral("status")), QStringLiteral("unpaid"));
    EXPECT_EQ(row->intValue(QStringLiteral("quantity_milli")), 2000);
    EXPECT_EQ(row->intValue(QStringLiteral("rate_paise")), 12000);
    // The discount is typed as a percentage but stored as an amount: 10% of 24000 paise is 2400.
    EXPECT_EQ(row->intValue(QStringLiteral("discount_paise")), 2400);
    EXPECT_EQ(row->text(QStringLiteral("description")), QStringLiteral("Green Tea"));
    // The empty second row that the last Enter moved to is not saved.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoice_lines")), 1);
}

// Text typed over a chosen party does not change who is billed. Saving with such text in the field
// is refused, and leaving the field puts the chosen name back.
TEST(EditorKeyboard, ARetypedPartyNameGoesBackToTheChosenPartyOnLeaving)
{
    EditorUi ui;
    ui.addProfile();
    const std::int64_t asha = ui.addParty(QStringLiteral("Asha Stores"));
    ui.addParty(QStringLiteral("Bharat Traders"));
    ui.open(M::Sale);
    pickPartyAndGoToLines(ui, QStringLiteral("Asha"));
    ui.type(QStringLiteral("Tea"));
    QTest::keyClick(ui.focused(), Qt::Key_Escape); // a free-text line
    // No item stands behind the free text to supply a rate, and a line without a rate would be
    // refused before the party check could be tested.
    ui.editor->state().setLineRateText(0, QStringLiteral("10"));
    ui.settle();

    // Typed over without choosing, and Ctrl+S while still in the field: refused.
    ui.key(Qt::Key_F2);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("partyPickerText")));
    // This matches a stored party, but nothing has been picked from the list yet.
    ui.type(QStringLiteral("Bharat"));
    ui.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(ui.snackShows(QStringLiteral(
        "“Bharat” is not chosen — pick the party from the list or clear the field.")));
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);

    // Esc and Tab: the field shows the party that will be billed.
    auto *picker = ui.find<SearchableSelectField>(QStringLiteral("partyPicker"));
    // The refused save leaves the match list open, so the first Esc closes the list and not the
    // editor.
    ASSERT_TRUE(picker->isOpen());
    QTest::keyClick(ui.focused(), Qt::Key_Escape);
    EXPECT_FALSE(picker->isOpen());
    ui.key(Qt::Key_Tab);
    auto *field = ui.find<QLineEdit>(QStringLiteral("partyPickerText"));
    EXPECT_EQ(field->text(), QStringLiteral("Asha Stores"));
    ui.key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return ui.closed == 1; }));
    // The bill goes to Asha although Bharat was typed last.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT party_id FROM invoices")), asha);
}

// The shortcut keys work from wherever the focus is, and they do so on the purchase side as well.
TEST(EditorKeyboard, F2F4AndInsertMoveTheFocus)
{
    EditorUi ui;
    ui.addProfile();
    ui.open(M::Purchase);
    // No walk-in button on the purchase side, yet F4 still means walk-in.
    EXPECT_EQ(ui.find<QPushButton>(QStringLiteral("walkInButton")), nullptr);
    EXPECT_EQ(ui.find<QWidget>(QStringLiteral("cashCreditToggle")), nullptr);
    ui.key(Qt::Key_F4);
    EXPECT_TRUE(ui.editor->state().isWalkIn());
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("partyPickerText"))->text(),
              QStringLiteral("Cash / Walk-in"));
    // A walk-in sale goes on with a scan.
    ASSERT_TRUE(ui.focusIs(QStringLiteral("barcodeScanField")));
    // Insert adds a row to the one the editor opened with and moves straight to its item field.
    ui.key(Qt::Key_Insert);
    EXPECT_EQ(ui.editor->state().lineRows().size(), 2u);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-1-item-text")));
    ui.key(Qt::Key_F2);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("partyPickerText")));
}

// Only the line being edited has real input fields; the others are drawn. The fields have to move
// as the focus does, so each step here checks both the object name, which carries the row number,
// and the text, which proves that the right row's data came along.
TEST(EditorKeyboard, TheFieldsFollowTheKeyboardAndTheMouseFromLineToLine)
{
    EditorUi ui;
    ui.addProfile();
    ui.open(M::Sale);
    InvoiceEditorState &state = ui.editor->state();
    // Fills three rows through the state with quantity 2 and rates 10, 20 and 30.
    for (int i = 0; i < 3; ++i)
        typeLine(state, i, QStringLiteral("Line ") + QString::number(i + 1), QStringLiteral("2"),
                 QString::number(10 * (i + 1)));
    ui.settle();
    auto *table = ui.find<EditorLineTable>(QStringLiteral("editorLineTable"));
    // The third row: 2 × 30 is 60.00. It is read through the table because the row is drawn.
    EXPECT_EQ(table->shownText(2, EditorLineColumn::Amount), QStringLiteral("₹60.00"));

    // Tab past the last field of a line goes on to the next line's item; Shift+Tab comes back.
    ui.find<QLineEdit>(QStringLiteral("line-0-disc"))->setFocus();
    ui.key(Qt::Key_Tab); // the GST choice
    ui.key(Qt::Key_Tab);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-1-item-text")));
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("line-1-item-text"))->text(),
              QStringLiteral("Line 2"));
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("line-0-disc")), nullptr); // drawn now
    ui.key(Qt::Key_Backtab);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-disc")));

    // A click into a drawn line's rate puts the cursor there; its cross removes the line.
    QWidget *third = ui.find<QWidget>(QStringLiteral("line-2-slot"));
    ASSERT_NE(third, nullptr);
    // The cell positions come from the layout function for the slot's width, so the clicks below
    // aim at the middle of a column without fixed pixel values.
    const auto cells = editorLineCells(EditorLineColumns{}, third->width(), 20);
    // The slot has no input field at this moment; the click has to create the fields and give the
    // rate the focus.
    QTest::mouseClick(third, Qt::LeftButton, {},
                      cells[std::size_t(EditorLineColumn::Rate)].center());
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-2-rate")));
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("line-2-rate"))->text(), QStringLiteral("30"));
    QWidget *first = ui.find<QWidget>(QStringLiteral("line-0-slot"));
    // Removes a row other than the one being edited, which shifts the indexes while the fields are
    // in use.
    QTest::mouseClick(first, Qt::LeftButton, {},
                      cells[std::size_t(EditorLineColumn::Remove)].center());
    ui.settle();
    ASSERT_EQ(state.lineRows().size(), 2u);
    // The former second row is now first, so the right row was removed.
    EXPECT_EQ(state.lineRows()[0].itemText, QStringLiteral("Line 2"));
    // The line being edited moved up with its place in the bill.
    EXPECT_TRUE(ui.focusIs(QStringLiteral("line-1-rate")));
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("line-1-rate"))->text(), QStringLiteral("30"));
}

// Too little stock is a warning, not an obstacle: the sale is stored and the stock goes negative.
TEST(EditorKeyboard, SellingMoreThanIsInStockWarnsOnTheLineAndStillSaves)
{
    EditorUi ui;
    ui.addProfile();
    // The item is created without an opening stock, so it starts at zero.
    const Item tv = ui.run([](Connection &c) {
        ItemFields fields;
        fields.name = QStringLiteral("Television");
        fields.taxRateBps = 1800;
        fields.salePricePaise = 3000000;
        return ItemRepository::createItem(c, fields);
    });
    ui.open(M::Sale);
    ui.key(Qt::Key_F4);
    ui.key(Qt::Key_Tab); // from the scan field to the first line
    ui.type(QStringLiteral("Telev"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-qty")));
    // Empties the quantity first, so that the field holds exactly 3 afterwards.
    ui.key(Qt::Key_Backspace);
    ui.type(QStringLiteral("3"));
    // The warning appears while typing, before any attempt to save.
    auto *warning = ui.find<QLabel>(QStringLiteral("line-0-stock"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(),
              QStringLiteral("⚠ Out of stock (0 pcs) — saving takes it below zero"));
    ui.key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return ui.closed == 1; }));
    // From 0, a sale of 3 pieces leaves 0 − 3 × 1000 = −3000 thousandths.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT current_stock_milli FROM items WHERE id = ") +
                       QString::number(tv.id)),
              -3000);
}

// A delivery challan offers the walk-in button and a vehicle field but no choice between cash and
// credit, whereas a purchase has neither the button nor the toggle.
TEST(EditorKeyboard, ModesShowTheirOwnPartyControls)
{
    EditorUi ui;
    ui.addProfile();
    ui.open(M::DeliveryChallan);
    EXPECT_NE(ui.find<QPushButton>(QStringLiteral("walkInButton")), nullptr);
    EXPECT_EQ(ui.find<QWidget>(QStringLiteral("cashCreditToggle")), nullptr);
    EXPECT_NE(ui.find<QLineEdit>(QStringLiteral("vehicleField")), nullptr);
    EXPECT_EQ(ui.find<QLabel>(QStringLiteral("editorTitle"))->text(),
              QStringLiteral("Delivery Challan"));
}

// Esc closes an untouched editor without a question, and asks first once a line has text. The
// fixture keeps the editor usable after a close, so one test covers both cases and closed goes
// from 1 to 2.
TEST(EditorKeyboard, EscClosesAtOnceOnlyWhenNothingWasEntered)
{
    EditorUi ui;
    ui.addProfile();
    ui.open(M::Sale);
    ui.key(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return ui.closed == 1; }));

    ui.key(Qt::Key_F4); // walk-in moves to the first item
    ASSERT_TRUE(ui.focusIs(QStringLiteral("barcodeScanField")));
    ui.key(Qt::Key_Tab);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-item-text")));
    // Text alone, without an item or a rate, is enough to count as something entered.
    ui.type(QStringLiteral("Loose sugar"));
    QTest::keyClick(ui.focused(), Qt::Key_Escape); // closes the match list
    ui.settle();
    // The match list is already closed, so this Esc reaches the editor.
    ui.key(Qt::Key_Escape);
    AppDialog *dialog = ui.question();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("editorQuestionText"))->text(),
              QStringLiteral("The lines you entered will be lost."));
    // Esc then Enter keeps the bill: Enter presses Keep editing.
    ASSERT_NE(dialog->defaultButton(), nullptr);
    // The default button is the harmless answer, so a hasty Enter cannot discard the bill.
    EXPECT_EQ(dialog->defaultButton()->objectName(), QStringLiteral("editorQuestionNo"));
    QTest::keyClick(dialog, Qt::Key_Return);
    ui.settle();
    // Still the one close from the start of the test.
    EXPECT_EQ(ui.closed, 1);
    // Keep editing puts the cursor back where it was.
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-item-text")));
    // The same question is asked again; this time it is answered with Yes.
    ui.key(Qt::Key_Escape);
    dialog = ui.question();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("editorQuestionYes")),
                      Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return ui.closed == 2; }));
}

// Two sales in a row in one editor: Ctrl+Enter saves and clears the form for the next bill, Ctrl+P
// saves and goes to the preview.
TEST(EditorKeyboard, SaveAndNewThenSaveAndPrint)
{
    EditorUi ui;
    ui.addProfile();
    ui.addItem(QStringLiteral("Soap"), 4000);
    ui.open(M::Sale);
    ui.key(Qt::Key_F4);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("barcodeScanField")));
    ui.key(Qt::Key_Tab);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-item-text")));
    ui.type(QStringLiteral("Soap"));
    // This Enter picks the item from the list; the one with Ctrl on the next step saves.
    ui.key(Qt::Key_Return);
    ui.key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(
        spinUntil([&] { return ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")) == 1; }));
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Saved ") + ui.number() +
                              QStringLiteral(" · ready for the next")));
    // The row can be in the database before the editor has finished saving, so this second wait is
    // needed before the state is inspected.
    ASSERT_TRUE(spinUntil([&] { return !ui.editor->state().isSaving(); }));
    EXPECT_TRUE(ui.editor->state().isUntouched());
    // The comparison inside the query gives 1 for true, so count() can check a text column.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT status = 'paid' FROM invoices")), 1); // walk-in: cash
    // The next customer's first item is scanned; F2 leads to the party.
    ASSERT_TRUE(ui.focusIs(QStringLiteral("barcodeScanField")));

    // The form was cleared along with its party, so the walk-in has to be chosen again for the
    // second bill.
    ui.key(Qt::Key_F4);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("barcodeScanField")));
    ui.key(Qt::Key_Tab);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-item-text")));
    ui.type(QStringLiteral("Soap"));
    ui.key(Qt::Key_Return);
    ui.key(Qt::Key_P, Qt::ControlModifier);
    // Ctrl+P replaces the editor with another page instead of only closing it, and the fixture
    // records the path.
    ASSERT_TRUE(spinUntil([&] { return !ui.replacedBy.isEmpty(); }));
    // The second sale has the highest id, and the preview must be for that one.
    const std::int64_t id = ui.count(QStringLiteral("SELECT MAX(id) FROM invoices"));
    EXPECT_EQ(ui.replacedBy,
              QStringLiteral("/invoices/") + QString::number(id) + QStringLiteral("/preview"));
}

// A line that cannot be saved is named in the message and its faulty field gets the focus.
TEST(EditorKeyboard, BadLineIsReportedAndFocused)
{
    EditorUi ui;
    ui.addProfile();
    ui.open(M::Sale);
    ui.key(Qt::Key_F4);
    ui.key(Qt::Key_Tab); // from the scan field to the first line
    ui.type(QStringLiteral("Loose sugar"));
    QTest::keyClick(ui.focused(), Qt::Key_Escape);
    // Zero is set through the state, since this test is about the check on saving and not about
    // typing.
    ui.editor->state().setLineQuantityText(0, QStringLiteral("0"));
    ui.settle();
    ui.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Line 1 has no quantity")));
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-qty")));
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);
    // The button must be usable again after a refusal, or the corrected bill could not be saved by
    // mouse.
    EXPECT_TRUE(ui.find<QPushButton>(QStringLiteral("editorSave"))->isEnabled());
}

// Text left over from an unfinished search must not become a line of its own, and saving must not
// pick the nearest match on the user's behalf.
TEST(EditorKeyboard, AHalfTypedItemSearchIsNotSavedAsAFreeLine)
{
    EditorUi ui;
    ui.addProfile();
    ui.addItem(QStringLiteral("Soap"), 4000);
    ui.open(M::Sale);
    ui.key(Qt::Key_F4);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("barcodeScanField")));
    ui.key(Qt::Key_Tab);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-item-text")));
    ui.type(QStringLiteral("So"));
    // The open list confirms that "So" is still a search, with Soap not yet picked.
    ASSERT_TRUE(ui.find<SearchableSelectField>(QStringLiteral("line-0-item"))->isOpen());
    ui.key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(ui.snackShows(
        QStringLiteral("Line 1 has no rate — pick an item from the list or type a rate")));
    EXPECT_TRUE(ui.focusIs(QStringLiteral("line-0-item-text")));
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);
    // The typed text survives the refusal, so the search can go on from there.
    EXPECT_EQ(ui.editor->state().lineRows()[0].itemText, QStringLiteral("So"));
}

// Unreadable or impossible figures are marked in their field as they are typed, before saving;
// saving then refuses and returns to the field.
TEST(EditorKeyboard, FiguresThatCannotBeReadAreMarkedWhereTyped)
{
    EditorUi ui;
    ui.addProfile();
    ui.open(M::Sale);
    ui.key(Qt::Key_F4);
    ui.key(Qt::Key_Tab); // from the scan field to the first line
    ui.type(QStringLiteral("Television"));
    QTest::keyClick(ui.focused(), Qt::Key_Escape);
    ui.find<QLineEdit>(QStringLiteral("line-0-rate"))->setFocus();
    // A thousands separator is accepted: the quantity is left alone and the total comes to
    // 1,200.00.
    ui.type(QStringLiteral("1,200"));
    auto *rate = ui.find<QLineEdit>(QStringLiteral("line-0-rate"));
    EXPECT_FALSE(rate->property("error").toBool());
    EXPECT_EQ(ui.find<QLabel>(QStringLiteral("totalGrand"))->text(), QStringLiteral("₹1,200.00"));
    ui.type(QStringLiteral("abc"));
    EXPECT_TRUE(rate->property("error").toBool());
    // With its only line unreadable the bill has nothing to add up, so the empty notice replaces
    // the totals.
    EXPECT_TRUE(ui.find<QLabel>(QStringLiteral("totalsEmpty"))->isVisible());
    ui.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Line 1's rate isn't a number")));
    EXPECT_TRUE(ui.focusIs(QStringLiteral("line-0-rate")));
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);

    ui.find<QLineEdit>(QStringLiteral("line-0-disc"))->setFocus();
    ui.type(QStringLiteral("150"));
    // 150 is a readable number but more than 100%, so it is marked as well.
    EXPECT_TRUE(ui.find<QLineEdit>(QStringLiteral("line-0-disc"))->property("error").toBool());
}

// The scan field tells a scanner from a person by the pauses between keys. A fast burst is taken
// as a whole code, with or without a closing Enter, while slow typing waits for Enter.
TEST(EditorKeyboard, ScannerCodesOfAnyLengthAddLines)
{
    EditorUi ui;
    ui.addProfile();
    // This code has 18 characters, letters and hyphens among them, so neither a fixed length nor
    // digits alone can mark its end.
    ui.addItem(QStringLiteral("Long code"), 5000, QStringLiteral("ABC-123456789-XYZ9"));
    ui.addItem(QStringLiteral("Ean"), 2000, QStringLiteral("8901234567890"));
    ui.open(M::Sale);
    auto *scan = ui.find<BarcodeScanField>(QStringLiteral("barcodeScanField"));
    scan->setFocus();
    // A scanner without Enter: the code is taken whole once the burst pauses.
    QTest::keyClicks(scan, QStringLiteral("ABC-123456789-XYZ9"));
    // The code is taken only after the pause, so the result has to be waited for.
    ASSERT_TRUE(spinUntil([&] { return ui.editor->state().lineRows()[0].item.has_value(); }));
    EXPECT_EQ(ui.editor->state().lineRows()[0].itemText, QStringLiteral("Long code"));
    // A scanner with Enter right after a 13-digit code: one line, no "No item" message.
    QTest::keyClicks(scan, QStringLiteral("8901234567890"));
    QTest::keyClick(scan, Qt::Key_Return);
    ui.settle();
    // If Enter had left the code waiting, the pause would now submit it a second time and show up
    // as another line or a quantity of 2.
    QTest::qWait(100);                     // past the burst's pause
    QTest::keyClick(scan, Qt::Key_Return); // an empty submission changes nothing
    ui.settle();
    ASSERT_TRUE(ui.editor->state().lineRows()[1].item.has_value());
    EXPECT_EQ(ui.editor->state().lineRows()[1].quantityText, QStringLiteral("1"));
    // Two scanned lines and the empty row that follows them.
    EXPECT_EQ(ui.editor->state().lineRows().size(), 3u);
    EXPECT_NE(SnackBar::of(&ui.window)->currentMessage(),
              QStringLiteral("No item for that barcode"));
    EXPECT_TRUE(scan->text().isEmpty());

    // A person typing leaves pauses: nothing is taken until Enter, which reports an unknown code.
    QTest::keyClicks(scan, QStringLiteral("8901234567891"), Qt::NoModifier, 70);
    ui.settle();
    // The code still stands in the field, which shows that the pauses did not submit it.
    EXPECT_EQ(scan->text(), QStringLiteral("8901234567891"));
    QTest::keyClick(scan, Qt::Key_Return);
    EXPECT_TRUE(ui.snackShows(QStringLiteral("No item for that barcode")));
    // An unknown code adds no line.
    EXPECT_EQ(ui.editor->state().lineRows().size(), 3u);
}

// A scanner types into whatever field has the keyboard: in the line's item cell a known code
// picks its item, and an unknown code is never made into an item by the scanner's Enter.
TEST(EditorKeyboard, AScanIntoTheItemCellPicksByBarcodeAndNeverCreates)
{
    EditorUi ui;
    ui.addProfile();
    ui.addItem(QStringLiteral("Ean soap"), 2000, QStringLiteral("8901234567890"));
    ui.addItem(QStringLiteral("Tea"), 1000);
    ui.open(M::Sale);
    ui.key(Qt::Key_F4);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("barcodeScanField")));
    ui.key(Qt::Key_Tab);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-item-text")));
    // Taken as a baseline, so later checks show that no item was created, whatever the fixture has
    // stored itself.
    const std::int64_t items = ui.count(QStringLiteral("SELECT COUNT(*) FROM items"));

    // Here the code goes into the item picker, not the scan field, so the match has to be made by
    // barcode instead of by name.
    QTest::keyClicks(ui.focused(), QStringLiteral("8901234567890"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.editor->state().lineRows()[0].item.has_value());
    EXPECT_EQ(ui.editor->state().lineRows()[0].itemText, QStringLiteral("Ean soap"));
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-qty")));

    // An unknown code: the list says so, and Enter (a burst of them) adds nothing.
    ui.key(Qt::Key_Insert);
    // The new row is the last one, so its index is the row count less one; the number of rows
    // after the pick need not be known.
    const QString line =
        QStringLiteral("line-") + QString::number(ui.editor->state().lineRows().size() - 1);
    ASSERT_TRUE(ui.focusIs(line + QStringLiteral("-item-text")));
    QTest::keyClicks(ui.focused(), QStringLiteral("8901234567899"));
    auto *picker = ui.find<SearchableSelectField>(line + QStringLiteral("-item"));
    ASSERT_TRUE(picker->isOpen());
    // For an unknown barcode the list has a notice and an offer to add the code, but no entry that
    // creates an item with the code as its name.
    EXPECT_EQ(picker->shownEntries(),
              (QStringList{QStringLiteral("No item with barcode 8901234567899"),
                           QStringLiteral("Add 8901234567899 as an item's barcode…")}));
    // Nothing is chosen until an arrow key moves into the list, so repeated Enters have no effect.
    for (int i = 0; i < 3; ++i)
        ui.key(Qt::Key_Return);
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM items")), items);
    EXPECT_EQ(ui.window.findChild<QWidget *>(QStringLiteral("itemEditorDialog")), nullptr);
    EXPECT_FALSE(ui.editor->state().lineRows().back().item.has_value());

    // Chosen on purpose, the offer opens the item editor with the code as its barcode and no
    // name: nothing is saved until the item is described.
    ui.key(Qt::Key_Down);
    ui.key(Qt::Key_Return);
    QWidget *dialog = nullptr;
    // The dialog opens after the key has been handled, so it is looked for repeatedly until it is
    // visible.
    ASSERT_TRUE(spinUntil([&] {
        dialog = ui.window.findChild<QWidget *>(QStringLiteral("itemEditorDialog"));
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("itemBarcode"))->text(),
              QStringLiteral("8901234567899"));
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("itemName"))->text(), QString());
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM items")), items);

    // A name is still a name: it may be created as before.
    QTest::keyClick(dialog, Qt::Key_Escape);
    ui.settle();
    auto *text = ui.find<QLineEdit>(line + QStringLiteral("-item-text"));
    text->setFocus();
    // Clears the rejected code, so that the new text is judged on its own.
    text->clear();
    QTest::keyClicks(text, QStringLiteral("Loose jaggery"));
    EXPECT_EQ(
        ui.find<SearchableSelectField>(line + QStringLiteral("-item"))->shownEntries(),
        (QStringList{QStringLiteral("No matches"), QStringLiteral("Create item “Loose jaggery”")}));
}

// Loads a stored bill into the editor, changes its quantity and saves it again. The rows must show
// the stored units in the form a person types them, and the save must update the same bill.
TEST(EditorKeyboard, ReopeningAPurchaseBillShowsItsRows)
{
    EditorUi ui;
    ui.addProfile();
    const Item rice = ui.addItem(QStringLiteral("Rice"), 6000);
    const std::int64_t mill = ui.addParty(QStringLiteral("Mill"), QStringLiteral("vendor"));
    const std::int64_t id = ui.run([&](Connection &c) {
        BillInput bill;
        bill.partyId = mill;
        bill.partyStateCode = QStringLiteral("29");
        bill.date = istMidnightMillis(2025, 6, 1);
        InvoiceLineDraft line;
        line.description = QStringLiteral("Rice");
        line.itemId = rice.id;
        line.quantityMilli = 1500;
        line.baseQuantityMilli = 1500;
        line.ratePaise = 4000;
        // Stored as an amount: 1.5 × 40.00 is 60.00, and 3.00 off that is 5%.
        line.discountPaise = 300;
        line.unit = QStringLiteral("kg");
        line.taxRateBps = 500;
        bill.lines.push_back(line);
        InvoiceDocumentInput input;
        input.bill = bill;
        input.invoiceType = QStringLiteral("purchase");
        input.kind = InvoiceKind::Purchase;
        input.supplierBillNumber = QStringLiteral("S-77");
        return InvoiceRepository::createInvoiceDocument(c, input).id;
    });
    ui.open(M::Purchase, id);
    // The rows arrive after open() returns; until loading ends the fields do not hold the bill.
    ASSERT_TRUE(spinUntil([&] { return !ui.editor->state().isLoading(); }));
    ui.settle();
    EXPECT_EQ(ui.find<QLabel>(QStringLiteral("editorTitle"))->text(),
              QStringLiteral("Edit Purchase Bill"));
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("supplierBillField"))->text(),
              QStringLiteral("S-77"));
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("line-0-qty"))->text(), QStringLiteral("1.5"));
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("line-0-rate"))->text(), QStringLiteral("40.00"));
    // The amount is turned back into a percentage for the field: 300 of 6000 paise is 5.
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("line-0-disc"))->text(), QStringLiteral("5"));
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("partyPickerText"))->text(),
              QStringLiteral("Mill"));

    // Saving the edit goes through the passcode guard (no passcode is set here, so it goes on).
    ui.find<QLineEdit>(QStringLiteral("line-0-qty"))->setFocus();
    ui.settle();
    // "1.5" has three characters, so three presses empty the field wherever the selection stands,
    // with the cursor at the end.
    for (int i = 0; i < 3; ++i)
        ui.key(Qt::Key_Backspace);
    ui.type(QStringLiteral("3"));
    ui.key(Qt::Key_S, Qt::ControlModifier);
    // The typed rate differs from the item's purchase price: the bill offers to take it.
    AppDialog *offer = ui.question();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->findChild<QLabel *>(QStringLiteral("editorQuestionText"))->text(),
              QStringLiteral("Set this item's purchase price to the rate you just entered?"));
    QTest::mouseClick(offer->findChild<QPushButton *>(QStringLiteral("editorQuestionYes")),
                      Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return ui.closed == 1; }));
    // Accepting the offer copies the bill's rate of 40.00 to the item, which had a different
    // purchase price.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT purchase_price_paise FROM items")), 4000);
    // Lines marked as deleted are left out, so this reads the bill's current line: 3 is stored as
    // 3000.
    EXPECT_EQ(ui.count(QStringLiteral(
                  "SELECT quantity_milli FROM invoice_lines WHERE deleted_at IS NULL")),
              3000);
    // The edit changed the existing bill and did not add another.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 1);

    EditorUi gone;
    gone.addProfile();
    // No bill has this id. Loading must still come to an end, and the editor shows a single row
    // under the edit title.
    gone.open(M::Purchase, 999);
    ASSERT_TRUE(spinUntil([&] { return !gone.editor->state().isLoading(); }));
    EXPECT_EQ(gone.editor->state().lineRows().size(), 1u);
    EXPECT_EQ(gone.find<QLabel>(QStringLiteral("editorTitle"))->text(),
              QStringLiteral("Edit Purchase Bill"));
}

TEST(EditorKeyboard, SupplyBadgeNeedsACompanyStateAndGst)
{
    EditorUi ui;
    ui.addProfile(QString());
    ui.open(M::Sale);
    ui.key(Qt::Key_F4);
    EXPECT_FALSE(ui.find<QLabel>(QStringLiteral("supplyTypeBadge"))->isVisible());
    // No line has been entered yet, so the totals panel shows its empty notice.
    EXPECT_TRUE(ui.find<QLabel>(QStringLiteral("totalsEmpty"))->isVisible());
}

} // namespace
