/*
 * Drives the stock adjustment dialog, the transfer dialog and the batch, serial and location
 * panels as a user would, then reads the database to see what was written. The tests create items
 * through StockUi's helpers, open a widget on the fixture's container, type and click by object
 * name, and check both the messages shown and the rows left behind. A save can finish after the
 * click that starts it, so waits such as spinUntil stand before the checks that depend on it.
 * Quantities are stored in thousandths: 2000 is shown as 2 pcs.
 */
#include "database/change_set_writer.h"
#include "database/tables/document_tables.h"
#include "items/godown_repository.h"
#include "items/item_batches_dao.h"
#include "items/item_providers.h"
#include "items/item_repository.h"
#include "items/item_serials_dao.h"
#include "items/items_dao.h"
#include "items/stock_movements_dao.h"
#include "items/ui/item_batches_card.h"
#include "items/ui/location_widgets.h"
#include "items/ui/serials_screen.h"
#include "items/ui/status_badge.h"
#include "items/ui/stock_adjustment_dialog.h"
#include "items/ui/stock_transfer_screen.h"
#include "shared/clock.h"
#include "shared/financial_year.h"
#include "shared/ist_date.h"
#include "shared/ui/app_theme.h"
#include "support/stock_invariant.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QTimeZone>

#include "items_ui_fixture.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;

// The helpers use run() to reach the database past the dialogs under test, so a check does not
// rest on what a widget claims. Adding a location goes through the repository provider instead,
// and the provider lists are then invalidated.
class StockUi : public test::ItemsUiTest
{
protected:
    // adjust runs after the name and opening stock are set, so it can change them as well as add
    // flags such as trackBatches. opening is in thousandths of the unit: 10'000 is 10 pcs.
    Item addItem(const QString &name, std::int64_t opening,
                 const std::function<void(ItemFields &)> &adjust = {})
    {
        return run([&](Connection &c) {
            ItemFields fields;
            fields.name = name;
            fields.openingStockMilli = opening;
            if (adjust)
                adjust(fields);
            return ItemRepository::createItem(c, fields);
        });
    }
    std::vector<StockMovement> movementsOf(const Item &item)
    {
        return run([&](Connection &c) { return StockMovementsDao(c).movementsOfItem(item.uuid); });
    }
    // Reads the row again, because the Item held by a test keeps the stock it had when it was
    // created. The item must still be one that getById finds, since the result is dereferenced.
    std::int64_t stockOf(const Item &item)
    {
        return run([&](Connection &c) { return ItemsDao(c).getById(item.id)->currentStockMilli; });
    }
    // As the locations screen does, the one-time location lists are read afresh afterwards.
    Godown addGodown(const QString &name)
    {
        // Waiting for the write comes first: a list invalidated and read again before it finished
        // could lack the new location.
        Godown added = test::await(container().read(godownRepositoryProvider).addGodown(name));
        container().invalidate(liveGodownsProvider);
        container().invalidate(liveGodownCountProvider);
        return added;
    }
    // Also runs after a test that stopped at a failed ASSERT, so stock left inconsistent on the
    // way there is reported too.
    void TearDown() override { EXPECT_STOCK_INVARIANT(container().read(appDatabaseProvider)); }
};

// A reduction past what the location holds is previewed with its warning and refused on save;
// a smaller one then saves.
TEST_F(StockUi, AnAdjustmentPreviewsWarnsAndSaves)
{
    const Item bolt = addItem(u"Bolt <M6>"_s, 2000);
    AppDialog *dialog = open(makeStockAdjustmentDialog(container(), bolt, &window));
    EXPECT_EQ(child<QLabel>(dialog, u"itemName"_s)->text(), u"Bolt <M6>"_s);
    EXPECT_EQ(child<QLabel>(dialog, u"currentStock"_s)->text(), u"Current stock: 2 pcs"_s);
    // An item with one unit gets a read-only line here. With a secondary unit the same object name
    // belongs to a combo box, as the test with the rope expects.
    EXPECT_TRUE(child<QLineEdit>(dialog, u"adjustUnit"_s)->isReadOnly());
    EXPECT_EQ(dialog->findChild<QWidget *>(u"locationPicker"_s)->isHidden(), true);

    click(dialog, u"saveAdjustment"_s);
    EXPECT_EQ(snack(dialog), u"Enter a quantity to adjust."_s);

    click(dialog, u"directionReduce"_s);
    type(dialog, u"adjustQuantity"_s, u"3.5"_s);
    // 2 - 3.5 = -1.5. The preview goes below zero and shows its warning, but the user may still
    // press save; the refusal comes from the save itself.
    EXPECT_EQ(child<QLabel>(dialog, u"newStockValue"_s)->text(), u"-1.5 pcs"_s);
    EXPECT_FALSE(dialog->findChild<QWidget *>(u"negativeStockWarning"_s)->isHidden());
    click(dialog, u"saveAdjustment"_s);
    ASSERT_TRUE(
        test::spinUntil([&] { return snack(dialog).contains(u"never goes below zero"_s); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(stockOf(bolt), 2000);

    type(dialog, u"adjustQuantity"_s, u"1.5"_s);
    EXPECT_EQ(child<QLabel>(dialog, u"newStockValue"_s)->text(), u"0.5 pcs"_s);
    EXPECT_TRUE(dialog->findChild<QWidget *>(u"negativeStockWarning"_s)->isHidden());
    auto *reason = child<QComboBox>(dialog, u"adjustReason"_s);
    reason->setCurrentIndex(1);
    type(dialog, u"adjustNote"_s, u" wet "_s, true); // Enter in a field saves
    ASSERT_TRUE(test::spinUntil([&] { return !dialog->isVisible(); }));
    ASSERT_TRUE(dialog->value().has_value());
    EXPECT_TRUE(dialog->value()->toBool());

    EXPECT_EQ(stockOf(bolt), 500);
    const auto movements = movementsOf(bolt);
    // One row only: neither the opening stock nor the refused reduction of 3.5 left a movement.
    ASSERT_EQ(movements.size(), 1u);
    // The chosen reason and the note are joined with a colon, and the spaces typed around the note
    // are gone.
    EXPECT_EQ(movements[0].reason, u"damaged: wet"_s);
    const auto *widget = dialog->findChild<StockAdjustmentDialog *>();
    // Compared with the date the dialog held, not with a new reading of the clock, which would
    // have moved on by now.
    EXPECT_EQ(movements[0].createdAt, widget->state().dateMillis());
}

// The date comes from a calendar that stops at today; a second Enter while the save runs is
// ignored, so one adjustment is one movement dated 00:00 IST of the picked day.
TEST_F(StockUi, APickedPastDateIsTheMovementsDateAndASecondEnterIsIgnored)
{
    const Item bolt = addItem(u"Bolt"_s, 0);
    AppDialog *dialog = open(makeStockAdjustmentDialog(container(), bolt, &window));
    auto *date = child<QLineEdit>(dialog, u"adjustDate"_s);
    // Today is the day in India, which can differ from the machine's own date: 20:00 UTC on 1
    // January is 01:30 IST on 2 January.
    const QDate today = istDateTimeFromMillis(nowUtcMillis()).date();
    EXPECT_EQ(date->text(), today.toString(u"dd/MM/yyyy"_s));
    QTest::mouseClick(date, Qt::LeftButton);
    QWidget *picker = waitForDialog(u"adjustDatePicker"_s);
    ASSERT_NE(picker, nullptr);
    auto *calendar = child<QCalendarWidget>(picker, u"adjustCalendar"_s);
    EXPECT_EQ(calendar->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), today);
    // QCalendarWidget moves a date outside its range to the nearest one allowed, so asking for
    // tomorrow selects today.
    calendar->setSelectedDate(today.addDays(1));
    EXPECT_EQ(calendar->selectedDate(), today); // no day after today
    // Forty days is longer than any month, so the picked date lies in another month and cannot be
    // mistaken for today's.
    const QDate picked = today.addDays(-40);
    calendar->setSelectedDate(picked);
    click(picker, u"ok"_s);
    ASSERT_TRUE(test::spinUntil([&] { return date->text() == picked.toString(u"dd/MM/yyyy"_s); }));

    type(dialog, u"adjustQuantity"_s, u"2"_s);
    auto *quantity = child<QLineEdit>(dialog, u"adjustQuantity"_s);
    QTest::keyClick(quantity, Qt::Key_Return);
    QTest::keyClick(quantity, Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return !dialog->isVisible(); }));
    const auto movements = movementsOf(bolt);
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movements[0].createdAt,
              istMidnightMillis(picked.year(), picked.month(), picked.day()));
    // From a start of 0, one save of 2 gives 2000; a second one would have made it 4000.
    EXPECT_EQ(stockOf(bolt), 2000);
}

// A secondary-unit quantity that converted to nothing used to close the dialog as saved.
TEST_F(StockUi, AnAdjustmentThatConvertsToNothingIsRefused)
{
    // A factor of 500 makes one coil 0.5 m. The 0.001 coil typed below is then 0.0005 m, half of
    // the smallest quantity the stock can hold, and comes out as nothing.
    const Item rope = addItem(u"Rope"_s, 0, [](ItemFields &f) {
        f.unit = u"m"_s;
        f.secondaryUnit = u"coil"_s;
        f.conversionFactorMilli = 500;
    });
    AppDialog *dialog = open(makeStockAdjustmentDialog(container(), rope, &window));
    auto *unit = child<QComboBox>(dialog, u"adjustUnit"_s);
    ASSERT_NE(unit, nullptr);
    unit->setCurrentIndex(1);
    type(dialog, u"adjustQuantity"_s, u"0.001"_s);
    click(dialog, u"saveAdjustment"_s);
    EXPECT_EQ(snack(dialog), u"Enter a quantity to adjust."_s);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(movementsOf(rope).empty());
}

// Two refusals that come from the books and not from the typed entry: the year of the movement is
// closed, or the item is gone. Both must keep the dialog open and write no movement.
TEST_F(StockUi, AClosedYearAndAGoneItemAreReportedAndTheDialogStays)
{
    const Item bolt = addItem(u"Bolt"_s, 0);
    run([](Connection &c) {
        // The closure row is written straight to the table, for the year that holds today, the
        // date a new dialog starts with.
        FyClosuresCompanion closure;
        closure.fyLabel = fyLabelForMillis(nowUtcMillis());
        closure.closedAt = 1;
        closure.snapshotJson = u"{}"_s;
        insert(c, closure);
    });
    AppDialog *dialog = open(makeStockAdjustmentDialog(container(), bolt, &window));
    type(dialog, u"adjustQuantity"_s, u"1"_s);
    click(dialog, u"saveAdjustment"_s);
    EXPECT_TRUE(snack(dialog).startsWith(u"Financial year "_s));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(child<QLineEdit>(dialog, u"adjustQuantity"_s)->text(), u"1"_s);

    // The closure is removed first; left in place, it could refuse the second save before the
    // missing item is noticed.
    run([](Connection &c) { c.execute(u"DELETE FROM fy_closures"_s); });
    run([&](Connection &c) { ItemsDao(c).softDelete(bolt.id); });
    AppDialog *second = open(makeStockAdjustmentDialog(container(), bolt, &window));
    type(second, u"adjustQuantity"_s, u"1"_s);
    click(second, u"saveAdjustment"_s);
    EXPECT_EQ(snack(second),
              u"Could not adjust stock: the item was deleted or is now a service."_s);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(movementsOf(bolt).empty());
}

TEST_F(StockUi, ABatchTrackedItemAdjustsItsFirstBatchAtTheChosenLocation)
{
    const Item syrup = addItem(u"Syrup"_s, 0, [](ItemFields &f) { f.trackBatches = true; });
    AppDialog *empty = open(makeStockAdjustmentDialog(container(), syrup, &window));
    auto *none = child<QLineEdit>(empty, u"batchNone"_s);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), u"No batches yet"_s);
    EXPECT_TRUE(none->isReadOnly());
    delete empty;

    // Creates batch L1 without an expiry date. It brings no stock with it, which is why the combo
    // box shows 0 on hand.
    const auto batch = run([&](Connection &c) {
        return ItemBatchesDao(c).resolveLineBatch(syrup.id, syrup.uuid, std::nullopt, u"L1"_s,
                                                  std::nullopt);
    });
    const Godown a = addGodown(u"A"_s);
    addGodown(u"B"_s);
    AppDialog *dialog = open(makeStockAdjustmentDialog(container(), syrup, &window));
    auto *batchCombo = child<QComboBox>(dialog, u"batchCombo"_s);
    ASSERT_NE(batchCombo, nullptr);
    EXPECT_EQ(batchCombo->currentText(), u"L1  \u00b7  0 on hand"_s);
    auto *location = child<QComboBox>(dialog, u"locationCombo"_s);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->itemText(0), u"A"_s); // the default: there is no unnamed place
    EXPECT_EQ(location->count(), 2);
    location->setCurrentIndex(location->findText(u"A"_s));
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the test sends it to stand for that choice.
    emit location->activated(location->currentIndex());
    type(dialog, u"adjustQuantity"_s, u"4"_s);
    click(dialog, u"saveAdjustment"_s);
    ASSERT_TRUE(test::spinUntil([&] { return !dialog->isVisible(); }));
    const auto movements = movementsOf(syrup);
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movements[0].batchUuid, batch->uuid);
    EXPECT_EQ(movements[0].godownUuid, a.uuid);
}

// The opening stock is at the first location (the default one); a location that holds nothing
// gives nothing.
TEST_F(StockUi, ATransferChecksItsEntriesInOrderThenMovesTheStock)
{
    // The item is created before any location, yet its 10 pcs are expected at Godown A, the first
    // one added.
    const Item bolt = addItem(u"Bolt"_s, 10'000);
    addItem(u"Repair"_s, 0, [](ItemFields &f) { f.isService = true; });
    const Godown a = addGodown(u"Godown A"_s);
    const Godown b = addGodown(u"Shop B"_s);
    AppDialog *dialog = open(makeStockTransferDialog(container(), &window));
    auto *item = child<QComboBox>(dialog, u"transferItem"_s);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->count(), 1); // services cannot be transferred

    click(dialog, u"transfer"_s);
    EXPECT_EQ(snack(dialog), u"Pick an item to transfer."_s);
    SnackBar::of(dialog)->replace(QString(), 1);
    item->setCurrentIndex(0);
    auto *from = child<QComboBox>(dialog, u"transferFrom"_s);
    auto *to = child<QComboBox>(dialog, u"transferTo"_s);
    from->setCurrentIndex(from->findText(u"Godown A"_s));
    to->setCurrentIndex(to->findText(u"Godown A"_s));
    auto *hint = child<QLabel>(dialog, u"onHandHint"_s);
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return hint->text() == u"On hand here: 10 pcs"_s; }));
    type(dialog, u"transferQuantity"_s, u"2.5"_s, true); // Enter submits
    ASSERT_TRUE(test::spinUntil([&] {
        return SnackBar::of(dialog)->currentMessage() ==
               u"From and to must be different locations."_s;
    }));

    // Now the entries themselves are valid, from Shop B to Godown A, and only the stock is
    // lacking. The typed 2.5 stays in the field for this attempt and for the last one.
    from->setCurrentIndex(from->findText(u"Shop B"_s));
    ASSERT_TRUE(test::spinUntil([&] { return hint->text() == u"On hand here: 0 pcs"_s; }));
    click(dialog, u"transfer"_s);
    ASSERT_TRUE(test::spinUntil([&] {
        return SnackBar::of(dialog)->currentMessage() ==
               u"Could not transfer: Shop B holds 0 pcs: it cannot give 2.5 pcs. Stock at a "
               u"location never goes below zero."_s;
    }));
    EXPECT_TRUE(dialog->isVisible());

    from->setCurrentIndex(from->findText(u"Godown A"_s));
    to->setCurrentIndex(to->findText(u"Shop B"_s));
    click(dialog, u"transfer"_s);
    ASSERT_TRUE(test::spinUntil([&] { return !dialog->isVisible(); }));
    EXPECT_TRUE(dialog->value()->toBool());
    EXPECT_EQ(stockOf(bolt), 10'000);
    // The item's total is passed in along with its uuid. The expected shares, 10 - 2.5 = 7.5 and
    // 2.5, add up to that total again.
    const auto byLocation =
        run([&](Connection &c) { return StockMovementsDao(c).stockByLocation(bolt.uuid, 10'000); });
    EXPECT_EQ(byLocation.at(a.uuid), 7500);
    EXPECT_EQ(byLocation.at(b.uuid), 2500);
}

TEST_F(StockUi, ATransferRefusesMissingEntriesAndAClosedYear)
{
    addItem(u"Bolt"_s, 10'000);
    addGodown(u"A"_s);
    addGodown(u"B"_s);
    AppDialog *dialog = open(makeStockTransferDialog(container(), &window));
    auto *item = child<QComboBox>(dialog, u"transferItem"_s);
    ASSERT_NE(item, nullptr);
    item->setCurrentIndex(0);
    auto *from = child<QComboBox>(dialog, u"transferFrom"_s);
    auto *to = child<QComboBox>(dialog, u"transferTo"_s);
    from->setCurrentIndex(0);
    click(dialog, u"transfer"_s);
    EXPECT_TRUE(showsSnack(dialog, u"Pick both a from and a to location."_s));
    to->setCurrentIndex(1);
    // 0.0004 is less than one thousandth, the smallest step of a quantity, so it counts as no
    // quantity at all.
    type(dialog, u"transferQuantity"_s, u"0.0004"_s);
    click(dialog, u"transfer"_s);
    EXPECT_TRUE(showsSnack(dialog, u"Enter a quantity to transfer."_s));

    run([](Connection &c) {
        FyClosuresCompanion closure;
        closure.fyLabel = fyLabelForMillis(nowUtcMillis());
        closure.closedAt = 1;
        closure.snapshotJson = u"{}"_s;
        insert(c, closure);
    });
    type(dialog, u"transferQuantity"_s, u"1"_s);
    click(dialog, u"transfer"_s);
    ASSERT_TRUE(test::spinUntil(
        [&] { return SnackBar::of(dialog)->currentMessage().startsWith(u"Financial year "_s); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(child<QPushButton>(dialog, u"transfer"_s)->isEnabled());
    EXPECT_EQ(
        run([](Connection &c) { return c.queryValue(u"SELECT COUNT(*) FROM stock_movements"_s); }),
        SqlValue{std::int64_t{0}});
}

// The panels are opened on an item that has nothing yet. Rows are then added to the database, and
// the panels are expected to show them without being reopened.
TEST_F(StockUi, TheStockPanelsListBatchesSerialsAndLocations)
{
    const Item phone = addItem(u"Phone"_s, 0, [](ItemFields &f) {
        f.trackBatches = true;
        f.trackSerials = true;
    });
    auto *batches = new ItemBatchesCard(container(), phone, &window);
    auto *serials = new SerialsScreen(container(), phone.id, &window);
    auto *byLocation = new LocationStockPanel(container(), phone, &window);
    batches->show();
    serials->show();
    byLocation->show();
    ASSERT_NE(child(batches, u"noBatchesYet"_s), nullptr);
    ASSERT_NE(child(serials, u"noSerialsYet"_s), nullptr);
    // Shown above; it hides itself once it has read fewer than two locations.
    EXPECT_TRUE(test::spinUntil([&] { return byLocation->isHidden(); }));

    run([&](Connection &c) {
        ItemBatchesDao(c).resolveLineBatch(phone.id, phone.uuid, std::nullopt, u"B-7"_s,
                                           std::nullopt);
        ItemSerialsDao serialsDao(c);
        serialsDao.insertSerial(phone.id, phone.uuid, u"IMEI-111"_s, std::nullopt);
        const ItemSerial sold =
            serialsDao.insertSerial(phone.id, phone.uuid, u"IMEI-222"_s, std::nullopt);
        serialsDao.markSerialSold(sold.uuid, u"sale"_s);
    });
    auto *batchNo = child<QLabel>(batches, u"batchNo"_s);
    ASSERT_NE(batchNo, nullptr);
    EXPECT_EQ(batchNo->text(), u"B-7"_s);
    EXPECT_EQ(child<QLabel>(batches, u"batchExpiry"_s)->text(), u"\u2014"_s);
    EXPECT_EQ(child<QLabel>(batches, u"batchQty"_s)->text(), u"0 pcs"_s);

    // Dated batches come first, each badge in the colour of its state.
    const QDate today = istDateTimeFromMillis(nowUtcMillis()).date();
    // Expiry dates are written as midnight UTC of the calendar day, unlike movement dates, which
    // are midnight IST. Midnight UTC is 05:30 IST, so the day is the same in both.
    const auto utcMidnight = [](const QDate &d) {
        return QDateTime(d, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    };
    // The dates sit on the edges of the states: one day past is expired, 30 days left still warns,
    // and 31 is the first with the plain colour.
    run([&](Connection &c) {
        ItemBatchesDao dao(c);
        dao.resolveLineBatch(phone.id, phone.uuid, std::nullopt, u"OLD"_s,
                             utcMidnight(today.addDays(-1)));
        dao.resolveLineBatch(phone.id, phone.uuid, std::nullopt, u"SOON"_s,
                             utcMidnight(today.addDays(30)));
        dao.resolveLineBatch(phone.id, phone.uuid, std::nullopt, u"LATER"_s,
                             utcMidnight(today.addDays(31)));
    });
    // Three and not four: batch B-7 has no expiry date and so no badge.
    ASSERT_TRUE(test::spinUntil(
        [&] { return batches->findChildren<StatusBadge *>(u"expiryDaysBadge"_s).size() == 3; }));
    const AppTheme &theme = appThemeOf(batches->palette());
    struct Badge
    {
        QString text;
        QColor colour;
    };
    const std::vector<Badge> expected{{u"Expired"_s, theme.scheme.error},
                                      {u"30d"_s, appStatusColorsOf(batches->palette()).warning},
                                      {u"31d"_s, theme.scheme.onSurfaceVariant}};
    const auto badges = batches->findChildren<StatusBadge *>(u"expiryDaysBadge"_s);
    // Badges are matched by position, so the rows must stand in the widget tree in the order they
    // are shown.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        EXPECT_EQ(badges[int(i)]->text(), expected[i].text);
        EXPECT_EQ(badges[int(i)]->colour(), expected[i].colour);
    }
    QStringList order;
    for (QLabel *label : batches->findChildren<QLabel *>(u"batchNo"_s))
        order << label->text();
    // Earliest expiry first. B-7 was added before the others but has no date, so it goes last.
    EXPECT_EQ(order, (QStringList{u"OLD"_s, u"SOON"_s, u"LATER"_s, u"B-7"_s}));

    ASSERT_NE(child(serials, u"serialSearch"_s), nullptr);
    EXPECT_EQ(serials->findChildren<QWidget *>(u"serialRow"_s).size(), 2);
    // The search ignores outer spaces and case and matches part of a number: imei-2 finds IMEI-222
    // but not IMEI-111.
    type(serials, u"serialSearch"_s, u" imei-2 "_s);
    ASSERT_TRUE(test::spinUntil(
        [&] { return serials->findChildren<QWidget *>(u"serialRow"_s).size() == 1; }));
    type(serials, u"serialSearch"_s, u"zzz"_s);
    EXPECT_EQ(child<QLabel>(serials, u"noSerialMatches"_s)->text(),
              u"No serial matches \"zzz\"."_s);

    addGodown(u"A"_s);
    addGodown(u"B"_s);
    ASSERT_TRUE(test::spinUntil([&] { return !byLocation->isHidden(); }));
    QStringList rows;
    for (QLabel *name : byLocation->findChildren<QLabel *>(u"locationName"_s))
        rows << name->text();
    EXPECT_EQ(rows, (QStringList{u"A"_s, u"B"_s}));
}

} // namespace
} // namespace tarsin
