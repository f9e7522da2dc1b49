/*
 * Drives the invoice editor through EditorUi with key presses and clicks, then checks its pickers
 * by what a widget shows, what the editor's state holds and what the database rows say. A test
 * that opens the editor first adds a profile and the items or parties it needs. Lists, batch and
 * serial picks and dialogs can turn up after the key that caused them, so tests wait with
 * spinUntil before they read them. The GST rate test is the exception: it works on a bare combo
 * box, with no editor or database.
 */
#include "invoicing/ui/editor_line_row_view.h"
#include "items/items_dao.h"
#include "items/stock_adjustment_repository.h"
#include "shared/clock.h"
#include "shared/scoped_time_zone.h"
#include "shared/ui/searchable_select_field.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>

#include "editor_ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using M = InvoiceEditorMode;
using namespace Qt::StringLiterals;

namespace {

// Names the focused widget for failure messages. With no focus it gives "nothing", so a failed
// focus check still prints a message instead of reading through a null pointer.
std::string focusName(EditorUi &ui)
{
    return ui.focused() ? ui.focused()->objectName().toStdString() : std::string("nothing");
}

// An item that tracks batches and serials, with two batches in stock and three serials.
Item trackedItem(EditorUi &ui)
{
    // The item is created in a run of its own because the batch and serial rows below need the id
    // and uuid that createItem gives it.
    const Item item = ui.run([](Connection &c) {
        ItemFields fields;
        fields.name = QStringLiteral("Syrup");
        // Rates are in basis points and prices in paise: 1200 is 12%, and 9000 is ₹90.00.
        fields.taxRateBps = 1200;
        fields.salePricePaise = 9000;
        fields.purchasePricePaise = 6000;
        fields.trackBatches = true;
        fields.trackSerials = true;
        return ItemRepository::createItem(c, fields);
    });
    ui.run([&](Connection &c) {
        // B-LATE goes in first on purpose for the checks: its row comes before B-SOON's, so a pick
        // that followed row order instead of expiry would take the wrong batch and fail the sale
        // test.
        for (const auto &[number, expiry] :
             {std::pair{QStringLiteral("B-LATE"), istMidnightMillis(2031, 1, 1)},
              std::pair{QStringLiteral("B-SOON"), istMidnightMillis(2030, 1, 1)}}) {
            ItemBatchesCompanion batch;
            batch.itemId = item.id;
            batch.itemUuid = std::optional<QString>(item.uuid);
            batch.batchNo = number;
            batch.expDateUtcMillis = std::optional<std::int64_t>(expiry);
            // Quantities are in thousandths of a unit, so each batch holds 5 units, and moving one
            // unit out leaves 4000.
            batch.qtyMilli = 5000;
            insert(c, batch);
        }
        // The serials name no batch, so the tests can take one together with either B-SOON or
        // B-LATE.
        for (const char *number : {"S1", "S2", "S3"}) {
            ItemSerialsCompanion serial;
            serial.itemId = item.id;
            serial.itemUuid = std::optional<QString>(item.uuid);
            serial.serialNo = QString::fromUtf8(number);
            insert(c, serial);
        }
    });
    return item;
}

// FEFO is first expiry, first out: of the two batches the line must take B-SOON (2030) before
// B-LATE (2031). The test follows both picks from the widgets through the save to the stock rows.
TEST(EditorPickers, SaleLineTakesTheFefoBatchAndOneSerialPerUnit)
{
    EditorUi ui;
    ui.addProfile();
    trackedItem(ui);
    ui.open(M::Sale);
    // F4 makes this a walk-in bill, so no party has to exist, and it leaves the cursor in the scan
    // field, one Tab away from the line.
    ui.key(Qt::Key_F4);
    ui.key(Qt::Key_Tab); // from the scan field to the first line
    ui.type(QStringLiteral("Syrup"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-qty")));
    // The picks may land after the focus has moved to the quantity, so both are awaited in the
    // state before the widgets that show them are read.
    ASSERT_TRUE(spinUntil([&] {
        const EditorLineRow &row = ui.editor->state().lineRows()[0];
        return row.pickedBatchUuid.has_value() && row.pickedSerials.size() == 1;
    }));
    auto *batch = ui.find<QComboBox>(QStringLiteral("line-0-batch"));
    ASSERT_NE(batch, nullptr);
    EXPECT_TRUE(batch->currentText().startsWith(QStringLiteral("B-SOON")));
    auto *serials = ui.find<QPushButton>(QStringLiteral("line-0-serial-pick"));
    EXPECT_EQ(serials->text(), QStringLiteral("Serials 1 / 1"));
    // A changed quantity keeps the picks until the user picks again.
    ui.type(QStringLiteral("2"));
    // The label reads picked / needed. The typed 2 replaced the 1 that stood in the box, so one
    // pick now stands against two units.
    EXPECT_EQ(serials->text(), QStringLiteral("Serials 1 / 2"));
    // The cursor is now behind the 2, so it has to be removed first; typing 1 straight away would
    // make 21. Back at one unit, the single pick matches the quantity again before the save.
    ui.key(Qt::Key_Backspace);
    ui.type(QStringLiteral("1"));
    EXPECT_EQ(serials->text(), QStringLiteral("Serials 1 / 1"));

    ui.key(Qt::Key_S, Qt::ControlModifier);
    // The save finishes after the key press returns. The closing of the editor marks its end, and
    // the queries below would race with it otherwise.
    ASSERT_TRUE(spinUntil([&] { return ui.closed == 1; }));
    // 5000 less one unit of 1000 leaves 4000, in the batch the line picked by itself.
    EXPECT_EQ(
        ui.count(QStringLiteral("SELECT qty_milli FROM item_batches WHERE batch_no = 'B-SOON'")),
        4000);
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM item_serials WHERE status = 'sold'")),
              1);
}

// The next bill never offers the serial the last one sold, even in the same open editor.
TEST(EditorPickers, ASerialSoldOnOneBillIsNotOfferedOnTheNext)
{
    EditorUi ui;
    ui.addProfile();
    const Item item = trackedItem(ui);
    ui.open(M::Sale);
    const auto sellOne = [&]() -> QStringList {
        ui.editor->state().setWalkIn();
        ui.editor->state().selectItemForLine(0, item);
        spinUntil([&] { return ui.editor->state().lineRows()[0].pickedSerials.size() == 1; });
        return ui.editor->state().lineRows()[0].pickedSerials;
    };
    const QStringList first = sellOne();
    ASSERT_EQ(first.size(), 1);
    ui.key(Qt::Key_Return, Qt::ControlModifier); // Save & New
    ASSERT_TRUE(spinUntil([&] {
        return ui.count(QStringLiteral(
                   "SELECT COUNT(*) FROM item_serials WHERE status = 'sold'")) == 1 &&
               !ui.editor->state().isSaving() && ui.editor->state().isUntouched();
    }));
    ui.settle();
    const QStringList second = sellOne();
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(second, first);
    ui.find<QPushButton>(QStringLiteral("line-0-serial-pick"))->click();
    QWidget *dialog = nullptr;
    // The dialog is looked up afresh on each turn, since it may not exist yet when the click
    // returns.
    ASSERT_TRUE(spinUntil([&] {
        dialog = ui.window.findChild<QWidget *>(QStringLiteral("serialPickDialog"));
        return dialog && dialog->isVisible();
    }));
    QStringList offered;
    for (const QCheckBox *box : dialog->findChildren<QCheckBox *>())
        offered << box->text();
    // The sold serial is read from the database rather than from the first pick, so the check
    // rests on what was really saved. Of S1, S2 and S3, one is sold and two remain to offer.
    const QString sold = ui.run([&](Connection &c) {
        return std::get<QString>(c.queryValue(
            QStringLiteral("SELECT serial_no FROM item_serials WHERE status = 'sold'")));
    });
    EXPECT_FALSE(offered.contains(sold)) << offered.join(u' ').toStdString();
    EXPECT_EQ(offered.size(), 2);
}

// A purchase's typed serials come after the line's figures on the Enter path; once every
// unit has one, Enter goes on to the next line.
TEST(EditorPickers, PurchaseSerialsAreOnTheEnterPath)
{
    // No party is added, since this test follows only the cursor and never saves.
    EditorUi ui;
    ui.addProfile();
    const Item phone = ui.run([](Connection &c) {
        ItemFields fields;
        fields.name = QStringLiteral("Phone");
        fields.taxRateBps = 1800;
        fields.purchasePricePaise = 900000;
        fields.trackSerials = true;
        return ItemRepository::createItem(c, fields);
    });
    ui.open(M::Purchase);
    ui.editor->state().selectItemForLine(0, phone);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-qty")));
    // Selecting all first makes the typed 2 replace the quantity already in the box instead of
    // joining it.
    QTest::keyClick(ui.focused(), Qt::Key_A, Qt::ControlModifier);
    ui.type(QStringLiteral("2"));
    // Each Enter must move one field on: quantity to rate, rate to discount, discount to serials.
    for (const char *next : {"line-0-rate", "line-0-disc", "line-0-serials"}) {
        ui.key(Qt::Key_Return);
        ASSERT_TRUE(ui.focusIs(QString::fromLatin1(next))) << focusName(ui);
    }
    ui.type(QStringLiteral("IMEI-1"));
    ui.key(Qt::Key_Return); // one of two: the next serial
    EXPECT_TRUE(ui.focusIs(QStringLiteral("line-0-serials")));
    ui.type(QStringLiteral("IMEI-2"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-1-item-text"))) << focusName(ui);
    // The Enter after IMEI-1 started a new line in the box, as one of two units had a serial. The
    // Enter after IMEI-2 moved the cursor away instead, so the text ends without a trailing line
    // break.
    EXPECT_EQ(ui.editor->state().lineRows()[0].serialNumbersText, QStringLiteral("IMEI-1\nIMEI-2"));
}

// A debit note sends stock back out of a batch the item already has, never a new batch at 0.
TEST(EditorPickers, DebitNotePicksAnExistingBatch)
{
    EditorUi ui;
    ui.addProfile();
    trackedItem(ui);
    ui.addParty(QStringLiteral("Pharma Supply"), QStringLiteral("vendor"));
    ui.open(M::DebitNote);
    // The typing goes straight to the party, as the picker has the cursor when the editor opens.
    ui.type(QStringLiteral("Pharma"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.editor->state().party().has_value());
    ASSERT_TRUE(ui.focusIs(QStringLiteral("barcodeScanField"))); // the field after the party
    ui.key(Qt::Key_Tab);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-item-text")));
    ui.type(QStringLiteral("Syrup"));
    ui.key(Qt::Key_Return);
    // The free-text batch number belongs to purchases, where it names a new batch. Its absence
    // here leaves the list of existing batches as the way to choose.
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("line-0-batch-no")), nullptr);
    auto *batch = ui.find<QComboBox>(QStringLiteral("line-0-batch"));
    ASSERT_NE(batch, nullptr);
    // Exactly two entries means the list holds B-SOON and B-LATE and no blank or "new" entry. The
    // Down key below relies on that, stepping from the preselected B-SOON to B-LATE.
    ASSERT_TRUE(spinUntil([&] { return batch->count() == 2; }));
    QTest::keyClick(batch, Qt::Key_Down); // the later-expiring batch
    ui.settle();
    ASSERT_TRUE(
        spinUntil([&] { return ui.editor->state().lineRows()[0].pickedSerials.size() == 1; }));

    ui.key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return ui.closed == 1; }));
    // Still two batches, so none was created. One unit left the chosen B-LATE (5000 to 4000), and
    // B-SOON, the batch first selected, keeps its 5000.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM item_batches")), 2);
    EXPECT_EQ(
        ui.count(QStringLiteral("SELECT qty_milli FROM item_batches WHERE batch_no = 'B-LATE'")),
        4000);
    EXPECT_EQ(
        ui.count(QStringLiteral("SELECT qty_milli FROM item_batches WHERE batch_no = 'B-SOON'")),
        5000);
}

// A new batch's expiry is the IST midnight of the picked day, and the picker opens again on
// that day, also on a machine west of UTC.
TEST(EditorPickers, APurchaseBatchExpiryIsTheIstMidnightOfThePickedDay)
{
    // Set before the editor exists, and kept until the test ends. IST midnight of 15 June 2027 is
    // 18:30 UTC on 14 June, or 11:30 on 14 June in Los Angeles, so reading the stored moment in
    // local time would show the day before.
    const ScopedTimeZone zone("America/Los_Angeles");
    EditorUi ui;
    ui.addProfile();
    trackedItem(ui);
    ui.addParty(QStringLiteral("Pharma Supply"), QStringLiteral("vendor"));
    ui.open(M::Purchase);
    ui.type(QStringLiteral("Pharma"));
    ui.key(Qt::Key_Return);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("barcodeScanField")));
    ui.key(Qt::Key_Tab);
    ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-item-text")));
    ui.type(QStringLiteral("Syrup"));
    ui.key(Qt::Key_Return);
    auto *expiry = ui.find<QPushButton>(QStringLiteral("line-0-batch-expiry"));
    ASSERT_NE(expiry, nullptr);
    // Clicks the expiry button and waits for the calendar to be visible. The result can be null
    // when the wait runs out, so callers check it before use.
    const auto openCalendar = [&]() -> QCalendarWidget * {
        QTest::mouseClick(expiry, Qt::LeftButton);
        QCalendarWidget *found = nullptr;
        spinUntil([&] {
            found = ui.find<QCalendarWidget>(QStringLiteral("batchExpiryCalendar"));
            return found && found->isVisible();
        });
        return found;
    };
    // Presses Done in the calendar's own window and waits until the calendar is gone. Without that
    // wait the next openCalendar could find the old calendar and pass without opening a new one.
    const auto done = [&](QCalendarWidget *calendar) {
        for (QPushButton *button : calendar->window()->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Done"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        spinUntil([&] { return !ui.find<QCalendarWidget>(QStringLiteral("batchExpiryCalendar")); });
    };

    QCalendarWidget *calendar = openCalendar();
    ASSERT_NE(calendar, nullptr);
    calendar->setSelectedDate(QDate(2027, 6, 15));
    done(calendar);
    EXPECT_EQ(ui.editor->state().lineRows()[0].batchExpiry, istMidnightMillis(2027, 6, 15));
    EXPECT_EQ(expiry->text(), QStringLiteral("Exp 15/06/2027"));

    // Reopening and pressing Done without choosing a day must change nothing. A conversion that
    // slips by a day in either direction would show in the selected date or in the stored expiry.
    calendar = openCalendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2027, 6, 15));
    done(calendar);
    EXPECT_EQ(ui.editor->state().lineRows()[0].batchExpiry, istMidnightMillis(2027, 6, 15));
}

// Enter walks a batch-tracked line through its batch: on a purchase the typed number, then
// the expiry (Enter opens the calendar, the day picked ends the line); on a sale the batch
// pick, whose Enter goes on to the next line.
TEST(EditorPickers, BatchAndExpiryAreOnTheEnterPath)
{
    EditorUi ui;
    ui.addProfile();
    trackedItem(ui);
    ui.addParty(QStringLiteral("Pharma Supply"), QStringLiteral("vendor"));
    // Walks from quantity through rate to discount and presses Enter there. It stops short of
    // checking where that last Enter lands, because a purchase goes to the typed batch number and
    // a sale to the batch list.
    const auto throughTheFigures = [&] {
        ui.key(Qt::Key_Return); // quantity
        ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-rate"))) << focusName(ui);
        ui.key(Qt::Key_Return);
        ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-disc"))) << focusName(ui);
        ui.key(Qt::Key_Return);
    };
    {
        SCOPED_TRACE("purchase");
        ui.open(M::Purchase);
        ui.type(QStringLiteral("Pharma"));
        ui.key(Qt::Key_Return);
        // Syrup is the only item created, so the first active item is that one.
        ui.editor->state().selectItemForLine(0, ui.editor->state().activeItems().front());
        ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-qty"))) << focusName(ui);
        throughTheFigures();
        ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-batch-no"))) << focusName(ui);
        ui.type(QStringLiteral("LOT-7"));
        ui.key(Qt::Key_Return);
        ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-batch-expiry"))) << focusName(ui);
        QTest::keyClick(ui.focused(), Qt::Key_Return);
        QCalendarWidget *calendar = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            calendar = ui.find<QCalendarWidget>(QStringLiteral("batchExpiryCalendar"));
            return calendar && calendar->isVisible();
        }));
        calendar->setSelectedDate(QDate(2028, 3, 31));
        for (QPushButton *button : calendar->window()->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Done"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        // The editor's window keeps the next line's item as its focus; the offscreen platform
        // gives the keyboard back to no window when the calendar closes.
        ASSERT_TRUE(spinUntil([&] {
            return ui.window.focusWidget() &&
                   ui.window.focusWidget()->objectName() == QLatin1String("line-1-item-text");
        }));
        const EditorLineRow &line = ui.editor->state().lineRows()[0];
        EXPECT_EQ(line.batchNumberText, QStringLiteral("LOT-7"));
        EXPECT_EQ(line.batchExpiry, istMidnightMillis(2028, 3, 31));
        // The purchase editor goes before the sale one opens, as both name their widgets alike,
        // such as "line-0-qty".
        delete ui.editor;
    }
    {
        SCOPED_TRACE("sale");
        ui.open(M::Sale);
        ui.editor->state().selectItemForLine(0, ui.editor->state().activeItems().front());
        ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-qty"))) << focusName(ui);
        auto *batch = ui.find<QComboBox>(QStringLiteral("line-0-batch"));
        ASSERT_NE(batch, nullptr);
        // The batch list has to be showing before the Enter walk starts, because the Enter from
        // the discount is expected to land on it.
        ASSERT_TRUE(spinUntil([&] { return batch->isVisible(); }));
        throughTheFigures();
        ASSERT_TRUE(ui.focusIs(QStringLiteral("line-0-batch"))) << focusName(ui);
        ui.key(Qt::Key_Return);
        ASSERT_TRUE(ui.focusIs(QStringLiteral("line-1-item-text"))) << focusName(ui);
    }
}

} // namespace

namespace {

// A loaded bill can carry rates outside the usual five; moving from one such rate to another
// must show the new one, not keep the old label with nothing selected.
TEST(EditorPickers, TheGstRateListFollowsAnUnusualRate)
{
    QComboBox combo;
    const auto shown = [&] {
        QStringList labels;
        for (int i = 0; i < combo.count(); ++i)
            labels << combo.itemText(i);
        return labels;
    };
    // 1800 basis points is 18%, one of the five usual rates, so the list gets no extra entry.
    syncGstRateCombo(&combo, 1800);
    EXPECT_EQ(shown(), (QStringList{u"Exempt"_s, u"5%"_s, u"12%"_s, u"18%"_s, u"28%"_s}));
    EXPECT_EQ(combo.currentText(), u"18%"_s);
    syncGstRateCombo(&combo, 150);
    EXPECT_EQ(combo.currentText(), u"1.5%"_s);
    syncGstRateCombo(&combo, 750);
    EXPECT_EQ(combo.currentText(), u"7.5%"_s);
    // 150 added 1.5% as a sixth entry, and 750 replaced it with 7.5%. Had the old one stayed, the
    // count would be 7.
    EXPECT_EQ(combo.count(), 6);
    syncGstRateCombo(&combo, 500);
    // Back on a usual rate, the extra entry goes away and the list is the plain five again.
    EXPECT_EQ(combo.count(), 5);
    EXPECT_EQ(combo.currentText(), u"5%"_s);
}

} // namespace

namespace {

// Creates an item that can be found by name, HSN code or barcode, with 40 units in stock (40000
// thousandths), which the stock test counts down from.
Item itemWithCode(EditorUi &ui, const QString &name, const QString &hsn, const QString &barcode)
{
    return ui.run([&](Connection &c) {
        ItemFields fields;
        fields.name = name;
        fields.hsnCode = hsn;
        fields.barcode = barcode;
        fields.taxRateBps = 500;
        fields.salePricePaise = 9000;
        fields.openingStockMilli = 40000;
        return ItemRepository::createItem(c, fields);
    });
}

// The shop's items and parties are read away from the UI thread after the editor shows, so
// what is typed at once must still find them when they arrive, and nothing may be created
// from a text that only looked new because the lists were not there yet.
TEST(EditorPickers, WhatIsTypedBeforeTheListsArriveFindsItsItemAndParty)
{
    EditorUi ui;
    ui.addProfile();
    itemWithCode(ui, u"Basmati Rice"_s, u"1006"_s, u"8901234567890"_s);
    itemWithCode(ui, u"Sugar"_s, u"1701"_s, u"8900000000017"_s);
    ui.addParty(u"Ravi Traders"_s);
    // The last argument makes open return without waiting for the lists. The assertion below
    // confirms that they are still missing, or the test would prove nothing.
    ui.open(M::Sale, {}, {}, false);
    InvoiceEditorState &state = ui.editor->state();
    ASSERT_FALSE(state.hasActiveItems());

    auto *party = ui.find<SearchableSelectField>(u"partyPicker"_s);
    auto *item = ui.find<SearchableSelectField>(u"line-0-item"_s);
    ASSERT_NE(party, nullptr);
    ASSERT_NE(item, nullptr);
    QTest::keyClicks(item->lineEdit(), u"1701"_s); // Sugar's HSN code
    // While the items are on their way, one loading row stands where matches or an offer to create
    // would be.
    EXPECT_EQ(item->shownEntries(), QStringList{u"Loading items…"_s});
    QTest::keyClicks(party->lineEdit(), u"ravi"_s);
    EXPECT_EQ(party->shownEntries(), QStringList{u"Loading parties…"_s});
    // Down and Enter on the loading row must neither pick nor create anything; the count of one
    // party further down confirms it.
    QTest::keyClick(party->lineEdit(), Qt::Key_Down);
    QTest::keyClick(party->lineEdit(), Qt::Key_Return);

    // Nobody types again here: both pickers keep their text and match it anew once the lists
    // arrive.
    ASSERT_TRUE(spinUntil([&] {
        return party->shownEntries().value(0) == u"Ravi Traders"_s &&
               item->shownEntries().value(0) == u"Sugar"_s;
    }));
    ui.settle();
    EXPECT_EQ(ui.count(u"SELECT COUNT(*) FROM parties"_s), 1);
    // The real match comes before the offer to create, so a plain Enter takes Ravi Traders rather
    // than making a second party called "ravi".
    EXPECT_EQ(party->shownEntries(), (QStringList{u"Ravi Traders"_s, u"Create customer “ravi”"_s}));
    QTest::keyClick(party->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(state.party().has_value());
    EXPECT_EQ(state.party()->name, u"Ravi Traders"_s);

    // By name, by code and by barcode, from the pickers as they now are.
    for (const auto &[typed, found] :
         {std::pair{u"basm"_s, u"Basmati Rice"_s}, std::pair{u"1006"_s, u"Basmati Rice"_s},
          std::pair{u"8900000000017"_s, u"Sugar"_s}}) {
        SCOPED_TRACE(typed.toStdString());
        // Emptied first, since the new text would otherwise be added to the last one and match
        // nothing.
        item->lineEdit()->clear();
        QTest::keyClicks(item->lineEdit(), typed);
        ASSERT_FALSE(item->matches().empty());
        EXPECT_EQ(item->shownEntries().value(0), found);
    }
}

// A write to the items table (a sale saved elsewhere taking the stock) reaches the line of
// that item and no other.
TEST(EditorPickers, ALineShowsItsItemsNewStockAndTheOthersStayAsTheyWere)
{
    EditorUi ui;
    ui.addProfile();
    const Item rice = itemWithCode(ui, u"Basmati Rice"_s, u"1006"_s, u"8901234567890"_s);
    const Item sugar = itemWithCode(ui, u"Sugar"_s, u"1701"_s, u"8900000000017"_s);
    ui.open(M::Sale);
    InvoiceEditorState &state = ui.editor->state();
    state.selectItemForLine(0, rice);
    state.selectItemForLine(1, sugar);
    // 5 units on each line are well within the stock of 40, so neither line starts with a warning.
    state.setLineQuantityText(0, u"5"_s);
    state.setLineQuantityText(1, u"5"_s);
    ui.settle();
    // The spy starts only after the setup has settled, so that it counts just the signals caused
    // by the stock change.
    QSignalSpy lines(&state, &InvoiceEditorState::linesChanged);
    ASSERT_EQ(ui.find<QLabel>(u"line-1-stock"_s), nullptr);

    const std::optional<Item> now =
        ui.run([id = sugar.id](Connection &c) { return ItemsDao(c).getById(id); });
    await(StockAdjustmentRepository(ui.db()).adjust(
        *now, StockAdjustmentDirection::reduce, 38000, false, StockAdjustmentReason::counted,
        QString(), nowUtcMillis(), std::nullopt, std::nullopt));
    ASSERT_TRUE(spinUntil([&] { return ui.find<QLabel>(u"line-1-stock"_s) != nullptr; }));
    EXPECT_EQ(ui.find<QLabel>(u"line-1-stock"_s)->text(),
              u"⚠ Only 2 pcs in stock — saving takes it below zero"_s);
    EXPECT_EQ(ui.find<QLabel>(u"line-0-stock"_s), nullptr);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][0].value<QList<int>>(), QList<int>{1});
}

} // namespace

// The party picker offers the live parties of the document's side (a sale any party, an
// estimate customers, a purchase vendors), found by name, GSTIN and phone, and the party picked
// carries what the bill and its checks read of it.
TEST(EditorPickers, ThePartyPickerOffersItsSidesPartiesWithWhatTheBillReads)
{
    EditorUi ui;
    ui.addProfile();
    // Inserted directly, because this party needs a GSTIN, a phone, an address and a credit limit
    // besides the name and type that addParty is given here.
    const std::int64_t asha = ui.run([](Connection &c) {
        PartiesCompanion party;
        party.name = u"Asha Stores"_s;
        party.type = u"customer"_s;
        party.gstin = std::optional(u"27AAPFU0939F1ZV"_s);
        party.phone = std::optional(u"9822012345"_s);
        party.billingAddress = std::optional(u"12 MG Road, Pune"_s);
        party.creditLimitPaise = std::optional<std::int64_t>(500000);
        return insert(c, party);
    });
    ui.addParty(u"Bala Supplies"_s, u"vendor"_s);
    ui.addParty(u"Chetan & Co"_s, u"both"_s);
    const std::int64_t gone = ui.addParty(u"Gone Traders"_s);
    // Deletion only sets deleted_at and keeps the row, so the picker has to leave such parties out
    // itself.
    ui.run([gone](Connection &c) {
        c.execute(u"UPDATE parties SET deleted_at = 1 WHERE id = ?"_s, {gone});
    });

    for (const auto &[mode, offered] :
         {std::pair{M::Sale, QStringList{u"Asha Stores"_s, u"Bala Supplies"_s, u"Chetan & Co"_s}},
          std::pair{M::Estimate, QStringList{u"Asha Stores"_s, u"Chetan & Co"_s}},
          std::pair{M::Purchase, QStringList{u"Bala Supplies"_s, u"Chetan & Co"_s}}}) {
        SCOPED_TRACE(int(mode));
        ui.open(mode);
        auto *party = ui.find<SearchableSelectField>(u"partyPicker"_s);
        // The exact count also catches a party too many, such as the deleted one or one from the
        // wrong side. Chetan & Co, of type "both", appears in all three lists.
        ASSERT_TRUE(spinUntil([&] { return party->itemCount() == offered.size(); }));
        for (const QString &name : offered) {
            party->lineEdit()->clear();
            QTest::keyClicks(party->lineEdit(), name.left(4));
            EXPECT_EQ(party->shownEntries().value(0), name);
        }
        // Each editor is removed before the next opens, so that the lookup by name can't return
        // the picker of the mode before.
        delete ui.editor;
        ui.editor = nullptr;
    }

    ui.open(M::Sale);
    InvoiceEditorState &state = ui.editor->state();
    auto *party = ui.find<SearchableSelectField>(u"partyPicker"_s);
    ASSERT_TRUE(spinUntil([&] { return party->itemCount() == 3; }));
    // The starts of the GSTIN and of the phone number; neither occurs in the name, so a match must
    // come from those fields.
    for (const QString &typed : {u"27AAPFU"_s, u"98220"_s}) {
        SCOPED_TRACE(typed.toStdString());
        party->lineEdit()->clear();
        QTest::keyClicks(party->lineEdit(), typed);
        EXPECT_EQ(party->shownEntries().value(0), u"Asha Stores"_s);
    }
    // The box still holds 98220 from the last turn of the loop, so Enter takes Asha Stores by
    // phone number.
    QTest::keyClick(party->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(state.party().has_value());
    EXPECT_EQ(state.party()->id, asha);
    EXPECT_EQ(state.party()->gstin, std::optional(u"27AAPFU0939F1ZV"_s));
    // The limit is in paise: 500000 is ₹5,000.
    EXPECT_EQ(state.party()->creditLimitPaise, std::optional<std::int64_t>(500000));
    // The GSTIN names Maharashtra; the bill's place of supply follows it.
    EXPECT_EQ(state.editorPartyStateCode(), std::optional(u"27"_s));
}
