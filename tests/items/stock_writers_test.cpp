/*
 * Tests what stands between the user and the ledger: adjustments, transfers between locations, the
 * form states that check typed input, and the sums kept per location. A typed quantity becomes
 * thousandths, is converted from the secondary unit if needed, and ends as one adjustment movement
 * or as two cancelling ones for a transfer. Refusals come as typed exceptions with exact messages,
 * and an adjustment without a live goods item gives -1. Sums per location are read from a kept
 * table that follows the movements, with the opening stock added at the default location.
 */
#include "database/change_set_writer.h"
#include "database/migrations/kept_balances.h"
#include "database/tables/document_tables.h"
#include "items/godown_repository.h"
#include "items/item_batches_dao.h"
#include "items/item_errors.h"
#include "items/item_serials_dao.h"
#include "items/items_dao.h"
#include "items/location_stock.h"
#include "items/stock_adjustment.h"
#include "items/stock_adjustment_repository.h"
#include "items/stock_ledger.h"
#include "items/stock_movements_dao.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/clock.h"
#include "shared/financial_year.h"
#include "shared/invalid_argument_error.h"
#include "shared/ist_date.h"
#include "shared/qt_printers.h"
#include "shared/user_facing_error.h"
#include "support/query_plan.h"
#include "support/stock_invariant.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <functional>

#include "item_fixtures.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;
using test::addItem;
using test::await;
using test::TestDatabase;

// An item in memory that is never stored. The factor is in thousandths too: 12,000 means one box
// is 12 pcs.
Item itemWithUnits(std::int64_t factorMilli, std::int64_t stockMilli = 0)
{
    Item item;
    item.unit = u"pcs"_s;
    item.secondaryUnit = u"box"_s;
    item.conversionFactorMilli = factorMilli;
    item.currentStockMilli = stockMilli;
    return item;
}

// The converted quantity is quantity x factor / 1000, cut off towards zero: 1,500 x 333 / 1000 =
// 499.5 becomes 499.
TEST(AdjustmentDelta, SecondaryUnitsConvertByTruncation)
{
    // Direction alone sets the sign of the result, so -1,500 with add gives +499. With a factor of
    // 0 there is nothing to convert and 2,500 passes unchanged, while 1 x 500 / 1000 truncates to
    // 0.
    const struct Case
    {
        std::int64_t factor;
        std::int64_t quantity;
        bool secondary;
        StockAdjustmentDirection direction;
        std::int64_t delta;
    } cases[] = {
        {12'000, 2'500, true, StockAdjustmentDirection::add, 30'000},
        {500, 1, true, StockAdjustmentDirection::add, 0},
        {333, 1'500, true, StockAdjustmentDirection::reduce, -499},
        {333, -1'500, true, StockAdjustmentDirection::add, 499},
        {12'000, 2'500, false, StockAdjustmentDirection::reduce, -2'500},
        {0, 2'500, true, StockAdjustmentDirection::add, 2'500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.factor) + " x " + std::to_string(c.quantity));
        EXPECT_EQ(
            adjustmentDeltaMilli(itemWithUnits(c.factor), c.direction, c.quantity, c.secondary),
            c.delta);
    }
    // The true result is about 100 times the largest 64-bit value. It has to be refused, since a
    // wrapped figure would be written as stock.
    EXPECT_THROW(adjustmentDeltaMilli(itemWithUnits(1'000'000), StockAdjustmentDirection::add,
                                      std::numeric_limits<std::int64_t>::max() / 10, true),
                 InvalidArgumentError);
}

TEST(AdjustmentDialogState, PreviewAndRefusalsFollowTheEntries)
{
    StockAdjustmentDialogState state(itemWithUnits(333, 200));
    EXPECT_TRUE(state.hasSecondaryUnit());
    EXPECT_EQ(state.unit, u"pcs"_s);
    EXPECT_EQ(state.saveRefusal(), u"Enter a quantity to adjust."_s);

    state.quantityText = u"1.5"_s;
    state.unit = u"box"_s;
    state.direction = StockAdjustmentDirection::reduce;
    EXPECT_TRUE(state.usesSecondaryUnit());
    // 1.5 boxes are 1,500 x 333 / 1000 = 499 after truncation, taken away from a stock of 200,
    // which leaves -299.
    EXPECT_EQ(state.previewDeltaMilli(), -499);
    EXPECT_EQ(state.projectedStockMilli(), -299);
    EXPECT_TRUE(state.goesNegative());
    // Going negative is reported through goesNegative but is no reason for the dialog state to
    // refuse.
    EXPECT_EQ(state.saveRefusal(), std::nullopt);

    // Used to save an empty movement and report success.
    state.quantityText = u"0.001"_s;
    // A thousandth of a box is 1 x 333 / 1000, which truncates to 0. The check looks at the
    // converted figure, so text that is a number above zero can still be refused.
    EXPECT_EQ(state.previewDeltaMilli(), 0);
    EXPECT_FALSE(state.goesNegative());
    EXPECT_EQ(state.saveRefusal(), u"Enter a quantity to adjust."_s);

    state.quantityText = u"abc"_s;
    EXPECT_EQ(state.saveRefusal(), u"Quantity \u201cabc\u201d is not a number."_s);

    // Without a factor the secondary unit can't be used: choosing "box" has no effect and the
    // quantity counts in pcs. The minus sign is dropped, as the direction decides.
    StockAdjustmentDialogState noFactor(itemWithUnits(0));
    EXPECT_FALSE(noFactor.hasSecondaryUnit());
    noFactor.unit = u"box"_s;
    noFactor.quantityText = u"-2"_s;
    EXPECT_FALSE(noFactor.usesSecondaryUnit());
    EXPECT_EQ(noFactor.previewDeltaMilli(), 2000);

    noFactor.date = QDate(2025, 3, 31);
    // Midnight in India is 18:30 UTC of the day before: 1,743,379,200,000 for midnight UTC less
    // 19,800,000 for five and a half hours.
    EXPECT_EQ(noFactor.dateMillis(), 1'743'359'400'000); // 00:00 IST
    noFactor.batchUuid = u"b"_s;
    // A batch uuid left in the state is not handed on for this item, for which the test turns on
    // no batch tracking.
    EXPECT_EQ(noFactor.batchForSave(), std::nullopt);
    EXPECT_EQ(StockAdjustmentDialogState::firstPickableDate(), QDate(2000, 1, 1));
}

// The repositories and the item are all built from t's database, so t must be declared before
// them. No location exists at the start; the bolt's 10,000 is opening stock, so its list of
// movements is empty.
class StockWriters : public ::testing::Test
{
protected:
    TestDatabase t;
    StockAdjustmentRepository adjustments{t.db()};
    GodownRepository locations{t.db()};
    Item item = t.run([](Connection &c) { return addItem(c, u"Bolt"_s, 10'000); });

    void TearDown() override { EXPECT_STOCK_INVARIANT(t.db()); }

    // Closes the financial year that contains the given instant by storing its label as a closure
    // row. Any instant of the year will do.
    void closeYearOf(std::int64_t millis)
    {
        t.run([&](Connection &c) {
            FyClosuresCompanion closure;
            closure.fyLabel = fyLabelForMillis(millis);
            closure.closedAt = 1;
            closure.snapshotJson = u"{}"_s;
            insert(c, closure);
        });
    }
    // Reads the item in any state, because some tests soft-delete it first.
    std::int64_t stock()
    {
        return t.run(
            [&](Connection &c) { return ItemsDao(c).getByIdAnyState(item.id)->currentStockMilli; });
    }
    std::vector<StockMovement> movements()
    {
        return t.run(
            [&](Connection &c) { return StockMovementsDao(c).movementsOfItem(item.uuid); });
    }
    // Passes the fixture's item as it is in memory, so a test that edits or replaces it changes
    // what is adjusted. The note has blanks around it to show that they are trimmed. The default
    // date falls in June 2025, and the result is the new movement's id, or -1 if nothing was
    // written.
    std::int64_t adjust(StockAdjustmentDirection direction, std::int64_t quantity,
                        std::int64_t date = 1'750'000'000'000,
                        const std::optional<QString> &batch = std::nullopt,
                        const std::optional<QString> &godown = std::nullopt, bool secondary = false)
    {
        return await(adjustments.adjust(item, direction, quantity, secondary,
                                        StockAdjustmentReason::damaged, u" wet "_s, date, batch,
                                        godown));
    }
};

TEST_F(StockWriters, AnAdjustmentIsOneDatedMovementAndTheStockChange)
{
    const std::int64_t date = 1'750'000'000'000;
    // The first location added becomes the default and so holds the opening 10,000. Otherwise a
    // reduction of 4,000 here would be refused.
    const Godown a = await(locations.addGodown(u"Godown A"_s));
    const std::int64_t id =
        adjust(StockAdjustmentDirection::reduce, 4'000, date, std::nullopt, a.uuid);
    EXPECT_GT(id, 0);
    EXPECT_EQ(stock(), 6'000);
    const auto rows = movements();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, id);
    EXPECT_EQ(rows[0].baseQuantityMilli, -4'000);
    EXPECT_EQ(rows[0].movementType, u"adjustment"_s);
    EXPECT_EQ(rows[0].reason, u"damaged: wet"_s);
    // The movement carries the date the user chose, not the time of saving.
    EXPECT_EQ(rows[0].createdAt, date);
    EXPECT_EQ(rows[0].godownUuid, a.uuid);
    EXPECT_EQ(rows[0].sourceInvoiceUuid, std::nullopt);
}

TEST_F(StockWriters, AnAdjustmentNamingABatchMovesTheBatchToo)
{
    // The batch starts at 0, so the 3,000 read back is the adjustment's doing alone.
    const auto batch = t.run([&](Connection &c) {
        return ItemBatchesDao(c).resolveLineBatch(item.id, item.uuid, std::nullopt, u"L1"_s,
                                                  std::nullopt);
    });
    adjust(StockAdjustmentDirection::add, 3'000, 1'750'000'000'000, batch->uuid);
    EXPECT_EQ(t.run([&](Connection &c) {
                   return ItemBatchesDao(c).getBatchByUuid(batch->uuid);
               })->qtyMilli,
              3'000);
    EXPECT_EQ(movements().front().batchUuid, batch->uuid);
}

// A secondary-unit quantity that converted to 0 used to be saved as an empty movement.
TEST_F(StockWriters, AnAdjustmentThatChangesNothingIsRefused)
{
    // Changes the copy in memory, not the stored row. The repository converts with the item it is
    // handed, so 1 x 500 / 1000 comes to 0 and is refused.
    item.secondaryUnit = u"box"_s;
    item.conversionFactorMilli = 500;
    try {
        adjust(StockAdjustmentDirection::add, 1, 1'750'000'000'000, std::nullopt, std::nullopt,
               true);
        FAIL() << "an empty adjustment was saved";
    } catch (const EmptyAdjustmentException &error) {
        EXPECT_EQ(error.message(), u"Enter a quantity to adjust."_s);
    }
    // A plain zero in the primary unit meets the same refusal, in either direction.
    EXPECT_THROW(adjust(StockAdjustmentDirection::reduce, 0), EmptyAdjustmentException);
    EXPECT_TRUE(movements().empty());
    EXPECT_EQ(stock(), 10'000);
}

// A hidden item and a service give -1 and no exception, so a caller has to look at the result. A
// transfer treats the same items differently and throws.
TEST_F(StockWriters, NoLiveGoodsItemMeansNothingIsWritten)
{
    t.run([&](Connection &c) { ItemsDao(c).softDelete(item.id); });
    EXPECT_EQ(adjust(StockAdjustmentDirection::add, 1'000), -1);
    const Item service = t.run([](Connection &c) {
        return addItem(c, u"Repair"_s, 0, [](ItemFields &f) { f.isService = true; });
    });
    EXPECT_EQ(await(adjustments.adjust(service, StockAdjustmentDirection::add, 1'000, false,
                                       StockAdjustmentReason::other, QString(), 0, std::nullopt,
                                       std::nullopt)),
              -1);
    EXPECT_TRUE(movements().empty());
    EXPECT_EQ(stock(), 10'000);
}

TEST_F(StockWriters, AClosedYearRefusesAdjustmentsAndTransfers)
{
    // The financial year runs from April to March, so 1 June 2024 lies in 2024-25.
    const std::int64_t lastYear = istMidnightMillis(2024, 6, 1);
    closeYearOf(lastYear);
    try {
        adjust(StockAdjustmentDirection::add, 1'000, lastYear);
        FAIL() << "written into a closed year";
    } catch (const ClosedFinancialYearException &error) {
        EXPECT_EQ(error.fyLabel(), u"2024-25"_s);
    }
    // An adjustment is checked against its own date: June 2025 is in another year and goes
    // through. It has to come before the current year is closed below, which may be the same one.
    EXPECT_GT(adjust(StockAdjustmentDirection::add, 1'000, istMidnightMillis(2025, 6, 1)), 0);

    const Godown a = await(locations.addGodown(u"A"_s));
    const Godown b = await(locations.addGodown(u"B"_s));
    // A transfer takes no date and is dated now, so the year of the present moment is the one to
    // close.
    closeYearOf(nowUtcMillis());
    EXPECT_THROW(await(locations.transfer(a, item, 1'000, b)), ClosedFinancialYearException);
    EXPECT_EQ(movements().size(), 1u);
}

TEST_F(StockWriters, ATransferIsTwoCancellingMovementsAtTheTwoLocations)
{
    const Godown a = await(locations.addGodown(u"Godown A"_s));
    const Godown b = await(locations.addGodown(u"Shop B"_s));
    await(locations.transfer(a, item, 2'500, b)); // A is the default: it holds the opening
    EXPECT_EQ(stock(), 10'000);
    const auto rows = movements();
    ASSERT_EQ(rows.size(), 2u);
    // The history is newest first, so the leaving movement, written before the arriving one, is
    // last.
    const StockMovement &leaving = rows[1];
    const StockMovement &arriving = rows[0];
    EXPECT_EQ(leaving.baseQuantityMilli, -2'500);
    EXPECT_EQ(leaving.godownUuid, a.uuid);
    EXPECT_EQ(leaving.reason, u"Transfer to Shop B"_s);
    EXPECT_EQ(arriving.baseQuantityMilli, 2'500);
    EXPECT_EQ(arriving.godownUuid, b.uuid);
    EXPECT_EQ(arriving.reason, u"Transfer from Godown A"_s);
    // A transfer has no movement type of its own; the reason text and the two locations tell it
    // apart from an ordinary adjustment.
    for (const StockMovement &m : rows) {
        EXPECT_EQ(m.movementType, u"adjustment"_s);
        EXPECT_EQ(m.batchUuid, std::nullopt);
    }
    // A has the opening 10,000 less 2,500, and B the 2,500 that arrived. The two still add up to
    // the item's unchanged stock.
    const LocationStock byLocation = t.run(
        [&](Connection &c) { return StockMovementsDao(c).stockByLocation(item.uuid, 10'000); });
    EXPECT_EQ(byLocation, (LocationStock{{a.uuid, 7'500}, {b.uuid, 2'500}}));

    // Both refusals come before anything is written, so the count of movements below stays at 2.
    EXPECT_THROW(await(locations.transfer(a, item, 0, b)), InvalidArgumentError);
    try {
        await(locations.transfer(a, item, 1'000, a));
        FAIL() << "a transfer to the same location";
    } catch (const InvalidArgumentError &error) {
        EXPECT_EQ(error.message(), u"A transfer needs two different locations."_s);
    }
    EXPECT_EQ(movements().size(), 2u);
}

TEST_F(StockWriters, ATransferOfAServiceAHiddenOrAMissingItemWritesNothing)
{
    const Godown a = await(locations.addGodown(u"A"_s));
    const Godown b = await(locations.addGodown(u"B"_s));
    Item service = t.run([](Connection &c) { return addItem(c, u"Fitting"_s); });
    // Sets the flag in the database after the copy was taken, so the copy still says goods. The
    // refusal must come from the stored row, not from what the caller passes. The hidden item's
    // copy is out of date in the same way.
    t.run([&](Connection &c) {
        c.execute(u"UPDATE items SET is_service = 1 WHERE id = ?"_s, {service.id});
    });
    Item hidden = t.run([](Connection &c) { return addItem(c, u"Old nut"_s); });
    t.run([&](Connection &c) { ItemsDao(c).softDelete(hidden.id); });
    // Keeps the bolt's id and changes just the uuid, so a lookup by id alone would find the bolt
    // and transfer it.
    Item missing = item;
    missing.uuid = u"00000000-0000-7000-8000-000000000000"_s;
    const std::size_t before = movements().size();

    struct Case
    {
        const char *name;
        const Item &item;
        QString message;
    } cases[] = {
        {"service", service, u"A service has no stock to transfer."_s},
        {"hidden", hidden, u"This item is no longer in the catalogue."_s},
        {"missing", missing, u"This item is no longer in the catalogue."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // ADD_FAILURE records the problem and lets the loop go on, where FAIL would leave the test
        // at the first bad case.
        try {
            await(locations.transfer(a, c.item, 1'000, b));
            ADD_FAILURE() << "transferred";
        } catch (const InvalidStateError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // Counts the whole table, since a stray movement could belong to any of the items. The bolt
    // had none before, so the table must be empty.
    EXPECT_EQ(t.run([](Connection &c) {
        return std::get<std::int64_t>(c.queryValue(u"SELECT COUNT(*) FROM stock_movements"_s));
    }),
              static_cast<std::int64_t>(before));
}

TEST_F(StockWriters, SalesCountAtTheDefaultLocationAndDeletedLocationsAreGrouped)
{
    // Hides the bolt and carries on with an item without opening stock, so the figures below come
    // from movements alone.
    t.run([&](Connection &c) { ItemsDao(c).softDelete(item.id); });
    const Item fresh = t.run([](Connection &c) { return addItem(c, u"Nut"_s); });
    item = fresh;
    const Godown a = await(locations.addGodown(u"A"_s));
    const Godown b = await(locations.addGodown(u"B"_s));
    adjust(StockAdjustmentDirection::add, 5'000, 1'750'000'000'000, std::nullopt, a.uuid);
    t.run([&](Connection &c) {
        StockChange sale;
        sale.item = StockItemRef::byId(item.id);
        sale.deltaMilli = -3'000;
        sale.movementType = StockMovementsDao::kSale;
        StockLedger(c).apply(sale);
    });
    // A received 5,000 and, as the default, also bears the sale of 3,000 that names no location.
    // That leaves 2,000, enough to give 1,000.
    await(locations.transfer(a, item, 1'000, b));
    // Moving the default moves the unnamed sale with it: B has 1,000 - 3,000 = -2,000, and A is
    // left with its own 5,000 - 1,000 = 4,000. No movement is written for this, and it can put a
    // location below zero.
    await(locations.makeDefault(b.id));
    await(locations.deleteGodown(a.id));
    const auto stockNow =
        t.run([&](Connection &c) { return StockMovementsDao(c).stockByLocation(item.uuid, 0); });
    // What names no location is at the location marked default now: there is no other.
    EXPECT_EQ(locationStockRows(await(locations.liveGodowns()), stockNow),
              (std::vector<LocationStockRow>{{u"B"_s, -2'000}, {u"(deleted location)"_s, 4'000}}));
    // A location without an entry holds 0.
    EXPECT_EQ(stockAt(stockNow, u"nowhere"_s), 0);
}

// The location marked default is where the opening stock and every movement naming no location
// are; a transfer or a reduction never takes a location below zero.
TEST_F(StockWriters, TheDefaultLocationHoldsWhatNamesNoneAndNoLocationGoesBelowZero)
{
    // Read afresh at each call, as the same movements give other figures once a default location
    // exists.
    const auto byLocation = [&] {
        return t.run([&](Connection &c) {
            return StockMovementsDao(c).stockByLocation(item.uuid, item.openingStockMilli);
        });
    };
    EXPECT_EQ(byLocation(), (LocationStock{{std::nullopt, 10'000}}));
    const Godown shop = await(locations.addGodown(u"Shop"_s));
    const Godown store = await(locations.addGodown(u"Store"_s));
    // Adding Shop wrote no movement. The same 10,000 is now reported under its uuid because it
    // became the default.
    EXPECT_EQ(byLocation(), (LocationStock{{shop.uuid, 10'000}}));
    EXPECT_EQ(locationStockRows(await(locations.liveGodowns()), byLocation()),
              (std::vector<LocationStockRow>{{u"Shop"_s, 10'000}, {u"Store"_s, 0}}));

    // The second case asks for one thousandth more than Shop holds, the smallest excess there is.
    // The last names no location and is still refused in Shop's name, as that is where unnamed
    // stock lies.
    struct Case
    {
        const char *what;
        std::function<void()> action;
        QString message;
    } cases[] = {
        {"transfer out of an empty location",
         [&] { await(locations.transfer(store, item, 5'000, shop)); },
         u"Store holds 0 pcs: it cannot give 5 pcs. Stock at a location never goes below zero."_s},
        {"transfer of more than the location holds",
         [&] { await(locations.transfer(shop, item, 10'001, store)); },
         u"Shop holds 10 pcs: it cannot give 10.001 pcs. Stock at a location never goes below "
         "zero."_s},
        {"reduction at a location",
         [&] {
             adjust(StockAdjustmentDirection::reduce, 1'000, 1'750'000'000'000, std::nullopt,
                    store.uuid);
         },
         u"Store holds 0 pcs: it cannot give 1 pcs. Stock at a location never goes below zero."_s},
        {"reduction at the default location",
         [&] { adjust(StockAdjustmentDirection::reduce, 12'000); },
         u"Shop holds 10 pcs: it cannot give 12 pcs. Stock at a location never goes below "
         "zero."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action();
            ADD_FAILURE() << "accepted";
        } catch (const InvalidStateError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    EXPECT_TRUE(movements().empty());
    // Giving away exactly what is held is allowed. Shop then keeps an entry of 0 and does not
    // vanish, because the opening stock and the transfer cancel there.
    await(locations.transfer(shop, item, 10'000, store));
    EXPECT_EQ(byLocation(), (LocationStock{{shop.uuid, 0}, {store.uuid, 10'000}}));
}

// Stock of a serial-tracked item never parts from its serials: units come in only on a
// purchase bill, and a reduction names the serials that leave.
TEST_F(StockWriters, ASerialTrackedItemAddsNoUnitsAndReducesByItsSerials)
{
    // Builds the state a purchase bill leaves: 2,000 of stock and two serials to match. The ledger
    // itself accepts units for a serial-tracked item; the refusal to add them comes from the
    // adjustment.
    const auto [phone, serials] = t.run([](Connection &c) {
        const Item made = addItem(c, u"Phone"_s, 0, [](ItemFields &f) { f.trackSerials = true; });
        StockChange purchase;
        purchase.item = StockItemRef::byId(made.id);
        purchase.deltaMilli = 2'000;
        purchase.movementType = StockMovementsDao::kPurchase;
        StockLedger(c).apply(purchase);
        ItemSerialsDao dao(c);
        return std::pair{made, QStringList{dao.insertSerial(made.id, made.uuid, u"S1"_s, {}).uuid,
                                           dao.insertSerial(made.id, made.uuid, u"S2"_s, {}).uuid}};
    });
    // Reason and date are fixed, so the cases differ in direction, quantity and picked serials
    // alone.
    const auto adjustPhone = [&, phone = phone](StockAdjustmentDirection direction,
                                                std::int64_t quantity, const QStringList &picked) {
        return await(adjustments.adjust(phone, direction, quantity, false,
                                        StockAdjustmentReason::damaged, {}, 1'750'000'000'000,
                                        std::nullopt, std::nullopt, picked));
    };
    // A reduction needs one picked serial for each 1,000: 2,000 with one serial is refused, as is
    // 1,000 with none. Half a unit is refused for not being whole, even though a serial is named.
    struct Case
    {
        const char *what;
        StockAdjustmentDirection direction;
        std::int64_t quantity;
        QStringList picked;
        QString message;
    } cases[] = {
        {"units added",
         StockAdjustmentDirection::add,
         1'000,
         {},
         u"\"Phone\" is serial-tracked: new units come in on a purchase bill, with one serial "
         "number per unit."_s},
        {"no serial named",
         StockAdjustmentDirection::reduce,
         1'000,
         {},
         u"Pick the 1 in-stock serial(s) of \"Phone\" that this reduction removes."_s},
        {"one serial for two units",
         StockAdjustmentDirection::reduce,
         2'000,
         {serials[0]},
         u"Pick the 2 in-stock serial(s) of \"Phone\" that this reduction removes."_s},
        {"part of a unit",
         StockAdjustmentDirection::reduce,
         500,
         {serials[0]},
         u"\"Phone\" is serial-tracked: reduce it by whole units, one serial each."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            adjustPhone(c.direction, c.quantity, c.picked);
            ADD_FAILURE() << "accepted";
        } catch (const SerialAdjustmentException &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // The picked serial leaves with status returned and not sold, since no sale is involved. One
    // unit of stock and one serial in stock remain, which is what the invariant below compares.
    EXPECT_GT(adjustPhone(StockAdjustmentDirection::reduce, 1'000, {serials[1]}), 0);
    EXPECT_EQ(t.run([&](Connection &c) { return ItemSerialsDao(c).countInStock(phone.id); }), 1);
    EXPECT_EQ(
        t.run([&](Connection &c) { return ItemSerialsDao(c).getSerialByUuid(serials[1])->status; }),
        ItemSerialsDao::kReturned);
    EXPECT_SERIAL_INVARIANT(t.db());

    // The dialog refuses the same before it saves.
    StockAdjustmentDialogState dialog(
        t.run([&](Connection &c) { return *ItemsDao(c).getById(phone.id); }));
    // The direction is still add, so the dialog points to the purchase bill before it asks for any
    // serial.
    dialog.quantityText = u"1"_s;
    EXPECT_TRUE(dialog.saveRefusal()->contains(u"purchase bill"_s));
    dialog.direction = StockAdjustmentDirection::reduce;
    EXPECT_EQ(dialog.saveRefusal(), u"Pick one serial for each unit this reduction removes."_s);
    // One serial for a quantity of 1 is enough. The item was loaded after the reduction, so the
    // dialog starts from a stock of 1,000.
    dialog.serialUuids = {serials[0]};
    EXPECT_EQ(dialog.saveRefusal(), std::nullopt);
}

// Live locations come first, with 0 where the stock has no entry, and entries that match none of
// them follow. Stock under nullopt gets a row of its own and is not added to A: assigning it to
// the default is the work of stockByLocation, not of this function.
TEST(LocationStockRows, OpeningStockSitsAtTheDefaultLocation)
{
    Godown a;
    a.uuid = u"a"_s;
    a.name = u"A"_s;
    Godown b;
    b.uuid = u"b"_s;
    b.name = u"B"_s;
    EXPECT_EQ(
        locationStockRows({a, b}, LocationStock{{std::nullopt, 10'000}}),
        (std::vector<LocationStockRow>{{u"A"_s, 0}, {u"B"_s, 0}, {u"Default location"_s, 10'000}}));
    // A deleted location whose stock came back to 0 is still listed.
    EXPECT_EQ(locationStockRows({a}, LocationStock{{std::nullopt, 0}, {u"x"_s, 0}}).back(),
              (LocationStockRow{u"(deleted location)"_s, 0}));
}

// Refusals are tested in a fixed order: item, both locations, different locations, then quantity.
// Setting one field at a time therefore brings up the next message.
TEST(StockTransferFormTest, RefusalsComeInTheOrderTheUserMeetsThem)
{
    StockTransferForm form;
    EXPECT_EQ(form.refusal(), u"Pick an item to transfer."_s);
    form.itemId = 1;
    form.fromUuid = u"a"_s;
    EXPECT_EQ(form.refusal(), u"Pick both a from and a to location."_s);
    form.toUuid = u"a"_s;
    EXPECT_EQ(form.refusal(), u"From and to must be different locations."_s);
    form.toUuid = u"b"_s;
    // 0.0004 is below one thousandth and comes to 0, so it gets the same answer as an empty field.
    for (const auto &text : {u""_s, u"0.0004"_s}) {
        form.quantityText = text;
        EXPECT_EQ(form.refusal(), u"Enter a quantity to transfer."_s);
    }
    // Unreadable or negative text is named, never taken as 0 or turned around.
    form.quantityText = u"abc"_s;
    EXPECT_EQ(form.refusal(), u"Quantity \u201cabc\u201d is not a number."_s);
    // Unlike the adjustment dialog, which ignores the sign, a transfer has no direction to take
    // its place and refuses the text.
    form.quantityText = u"-2.5"_s;
    EXPECT_EQ(form.refusal(), u"Quantity cannot be negative."_s);
    // The comma groups digits and is no decimal sign: 2,500 units are 2,500,000 thousandths.
    form.quantityText = u"2,500"_s;
    EXPECT_EQ(form.refusal(), std::nullopt);
    EXPECT_EQ(form.quantityMilli(), 2'500'000);
}

// Every write of a movement keeps the book's sum per item and place what the live movements
// add up to; the grouped read of every item gives each live item the figures of its own read,
// before any location is kept and after, and the below-zero check takes the same figure.
TEST_F(StockWriters, EveryItemsStockByLocationIsEachItemsOwnRead)
{
    // Takes the readings in one run, so that no write can come between them. The argument names
    // the step in a failure message.
    const auto compare = [&](const char *when) {
        SCOPED_TRACE(when);
        const auto [kept, summed, every, each, plan] = t.run([](Connection &c) {
            // Reads either query into a map from item and location to sum and movement count. Both
            // queries have to use the column names i, g, q and n.
            const auto rows = [&c](const QString &sql) {
                std::map<std::pair<QString, QString>, std::pair<std::int64_t, std::int64_t>> r;
                for (const SqlRow &row : c.query(sql))
                    r[{row.text(u"i"), row.text(u"g")}] = {row.intValue(u"q"), row.intValue(u"n")};
                return r;
            };
            StockMovementsDao dao(c);
            // Reads the live items one at a time, to set against the grouped read of them all.
            std::map<QString, LocationStock> one;
            for (const SqlRow &row : c.query(u"SELECT uuid, opening_stock_milli FROM items "
                                             "WHERE deleted_at IS NULL"_s))
                one[row.text(u"uuid")] =
                    dao.stockByLocation(row.text(u"uuid"), row.intValue(u"opening_stock_milli"));
            // The count is compared along with the sum, so a location whose movements add up to 0
            // must still have its row. IFNULL gives movements without a location the empty text as
            // their key.
            return std::tuple{
                rows(u"SELECT item_uuid AS i, godown_uuid AS g, quantity_milli AS q, movements "
                     "AS n FROM kept_stock_by_location"_s),
                rows(u"SELECT item_uuid AS i, IFNULL(godown_uuid, '') AS g, "
                     "SUM(base_quantity_milli) AS q, count(*) AS n FROM stock_movements WHERE "
                     "deleted_at IS NULL GROUP BY 1, 2"_s),
                dao.stockByLocationOfEveryItem(), one,
                test::queryPlan(c, StockMovementsDao::stockByLocationOfEveryItemSql())};
        });
        EXPECT_EQ(kept, summed);
        // Copied into the type the single reads were collected in, so that the two can be
        // compared.
        const std::map<QString, LocationStock> grouped(every.keyValueBegin(), every.keyValueEnd());
        EXPECT_EQ(grouped, each);
        // The kept rows in their own order: nothing sorted, no movement read.
        EXPECT_EQ(plan, QStringList{u"SCAN kept_stock_by_location"_s});
    };
    // Updates the row by plain SQL, past the DAO, so the kept sums must follow by their triggers.
    // The id goes last because its placeholder comes after those in set.
    const auto onMovement = [&](std::int64_t id, const QString &set, const SqlArgs &args = {}) {
        t.run([&](Connection &conn) {
            SqlArgs all = args;
            all.push_back(id);
            conn.execute(u"UPDATE stock_movements SET "_s + set + u" WHERE id = ?"_s, all);
        });
    };
    const Item nut = t.run([](Connection &c) { return addItem(c, u"Nut"_s, 4'000); });
    const Item washer = t.run([](Connection &c) { return addItem(c, u"Washer"_s); });
    const Item gone = t.run([](Connection &c) { return addItem(c, u"Old pin"_s, 2'000); });
    adjust(StockAdjustmentDirection::reduce, 1'500);
    // Sells through the ledger, which has no below-zero check, so nut can be sold at C though C
    // never received any.
    const auto sell = [&](const Item &what, std::int64_t delta,
                          const std::optional<QString> &godown = std::nullopt) {
        t.run([&](Connection &c) {
            StockChange sale;
            sale.item = StockItemRef::byId(what.id);
            sale.deltaMilli = delta;
            sale.movementType = StockMovementsDao::kSale;
            sale.details.godownUuid = godown;
            StockLedger(c).apply(sale);
        });
    };
    sell(nut, -500);
    sell(gone, -1'000);
    compare("no location kept");

    const Godown a = await(locations.addGodown(u"A"_s)); // the default
    const Godown b = await(locations.addGodown(u"B"_s));
    const Godown c = await(locations.addGodown(u"C"_s));
    const auto batch = t.run([&](Connection &conn) {
        return ItemBatchesDao(conn).resolveLineBatch(item.id, item.uuid, std::nullopt, u"L1"_s,
                                                     std::nullopt);
    });
    adjust(StockAdjustmentDirection::add, 3'000, 1'750'000'000'000, batch->uuid, b.uuid);
    compare("a batch added at a location");
    // A can give 2,000 because, as the default, it also has the bolt's 10,000 - 1,500 = 8,500 that
    // names no location.
    await(locations.transfer(a, item, 2'000, c));
    await(locations.transfer(b, item, 1'000, c));
    compare("transfers");
    sell(nut, -700, c.uuid);
    // A sale of nothing still counts as a movement, so washer gets a row at B with sum 0 and count
    // 1.
    sell(washer, 0, b.uuid);
    compare("sales at a location, one of nothing");
    // insertMovement leaves nut's stock as it was, so item and movements disagree from here on.
    // The row is purged before the test ends, or the invariant in TearDown would fail.
    const auto hidden = t.run([&](Connection &conn) {
        return StockMovementsDao(conn).insertMovement(900, nut.uuid,
                                                      StockMovementsDao::kAdjustment);
    });
    onMovement(hidden, u"deleted_at = 1"_s);
    compare("a movement deleted");
    onMovement(hidden, u"deleted_at = NULL"_s);
    compare("the movement restored");
    // Changes quantity, location and item at once: the kept sums must lose 900 at the old key and
    // gain 400 at the new one.
    onMovement(hidden, u"base_quantity_milli = 400, godown_uuid = ?, item_uuid = ?"_s,
               {c.uuid, washer.uuid});
    compare("the movement moved to another item and place");
    // A place's row goes with its last live movement; a deleted one's edits count nowhere.
    onMovement(hidden, u"deleted_at = 2"_s);
    onMovement(hidden, u"reason = 'edited', base_quantity_milli = 5"_s);
    compare("a deleted movement edited");
    // A hidden item's movements stay in the kept table, which follows movements and not items. The
    // grouped read must leave the item out.
    t.run([&](Connection &conn) {
        conn.execute(u"DELETE FROM stock_movements WHERE id = ?"_s, {hidden});
        ItemsDao(conn).softDelete(gone.id);
    });
    compare("three locations, a movement purged and an item deleted");

    await(locations.makeDefault(c.id));
    await(locations.deleteGodown(b.id));
    compare("the default moved and a location deleted");
    const auto every = t.run(
        [](Connection &conn) { return StockMovementsDao(conn).stockByLocationOfEveryItem(); });
    EXPECT_FALSE(every.contains(gone.uuid));
    // C has 2,000 + 1,000 from transfers and, as the new default, the 8,500 that names no
    // location. A gave away 2,000 that it held merely as the default and shows -2,000. B keeps
    // 3,000 - 1,000 although it was deleted.
    const LocationStock bolt{{a.uuid, -2'000}, {b.uuid, 2'000}, {c.uuid, 11'500}};
    EXPECT_EQ(every.value(item.uuid), bolt);

    // The check of a reduction at the moved default place reads the same figure: the opening
    // stock and what names no place are there now.
    try {
        // One thousandth more than the 11,500 at C, so the check and the read must agree to the
        // last digit.
        adjust(StockAdjustmentDirection::reduce, 11'501, 1'750'000'000'000, std::nullopt, c.uuid);
        ADD_FAILURE() << "took more than the place holds";
    } catch (const InvalidStateError &error) {
        EXPECT_TRUE(error.message().startsWith(u"C holds 11.5 pcs: it cannot give 11.501"_s))
            << error.message().toStdString();
    }
    // Names no location, so it is taken at the default, C, and empties it exactly.
    EXPECT_GT(adjust(StockAdjustmentDirection::reduce, 11'500), 0);
    compare("the default place emptied");
}

// A book whose kept sums stood still (a bulk write dropped their triggers) or lost one of
// them works them out again from the movements when it opens.
TEST_F(StockWriters, TheKeptSumsPerPlaceAreWorkedOutAgainWhenTheyStoodStill)
{
    // The first location is the default, so its figure is the opening 10,000 plus the 3,000 added.
    const Godown a = await(locations.addGodown(u"A"_s));
    adjust(StockAdjustmentDirection::add, 3'000, 1'750'000'000'000, std::nullopt, a.uuid);
    const auto figure = [&] {
        return t.run([&](Connection &c) {
            return StockMovementsDao(c).stockByLocation(item.uuid, item.openingStockMilli);
        });
    };
    // With the triggers suspended the movement of -1,000 is stored but not counted, so the next
    // read still gives 13,000. Reopening works the sum out again as 12,000.
    t.run([&](Connection &c) {
        suspendKeptBalances(c);
        MovementDetails details;
        details.godownUuid = a.uuid;
        StockMovementsDao(c).insertMovement(-1'000, item.uuid, StockMovementsDao::kSale, details);
    });
    EXPECT_EQ(figure(), (LocationStock{{a.uuid, 13'000}}));
    t.reopen();
    EXPECT_EQ(figure(), (LocationStock{{a.uuid, 12'000}}));
    // Now a single trigger is missing, so the deletion of the sale goes uncounted until the next
    // opening. Deleting it also brings the movements back in line with the item row, which
    // insertMovement never changed.
    t.run([&](Connection &c) {
        c.execute(u"DROP TRIGGER kept_balances_stock_movements_update"_s);
        c.execute(u"UPDATE stock_movements SET deleted_at = 1 WHERE base_quantity_milli = -1000"_s);
    });
    t.reopen();
    EXPECT_EQ(figure(), (LocationStock{{a.uuid, 13'000}}));
    // Counted without another reopening, which shows that the triggers are in place again: 13,000
    // - 500 = 12,500.
    adjust(StockAdjustmentDirection::reduce, 500, 1'750'000'000'000, std::nullopt, a.uuid);
    EXPECT_EQ(figure(), (LocationStock{{a.uuid, 12'500}}));
}

} // namespace
} // namespace tarsin
