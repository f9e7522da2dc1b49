/*
 * Checks the ledger, which changes an item's stock and records the matching movement in one step,
 * together with the movement DAO and the texts shown for a movement. A change names an item, a
 * signed quantity in thousandths and a type; apply moves the item row, moves the batch row if one
 * is named, and inserts the movement. The DAO's own insertMovement writes the movement alone, so a
 * test using it for an existing item must keep the item row in step itself. History and sums per
 * location are then read back from the movements.
 */
#include "items/item_batches_dao.h"
#include "items/items_dao.h"
#include "items/stock_ledger.h"
#include "items/stock_movement_labels.h"
#include "items/stock_movements_dao.h"
#include "shared/qt_printers.h"
#include "support/query_plan.h"
#include "support/stock_invariant.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include "item_fixtures.h"

namespace tarsin {
namespace {

using test::addItem;
using test::TestDatabase;

// Leaves the details at their defaults, which name no batch and no location; tests that need one
// set it on the returned change. With requireLive true the ledger passes over soft-deleted items.
StockChange change(StockItemRef item, std::int64_t delta, const QString &type,
                   bool requireLive = true)
{
    StockChange c;
    c.item = std::move(item);
    c.deltaMilli = delta;
    c.movementType = type;
    c.requireLiveItem = requireLive;
    return c;
}

// Sets just the type and the quantity, the two inputs the label cases vary.
StockMovement movementWith(const char *type, std::int64_t quantity)
{
    StockMovement m;
    m.movementType = QString::fromLatin1(type);
    m.baseQuantityMilli = quantity;
    return m;
}

// The sign matters for a sale: below zero it is a sale, from zero up a sales return. A purchase
// keeps its label with either sign. Types match by exact case, so "Sale" falls through to the
// generic icon and shows its own text, as "stocktake" does.
TEST(StockMovementLabels, KindFollowsTypeAndSign)
{
    const struct Case
    {
        const char *type;
        std::int64_t quantity;
        MovementKindIcon icon;
        const char *label;
    } cases[] = {
        {"opening", 5, MovementKindIcon::flag, "Opening"},
        {"sale", -1, MovementKindIcon::pointOfSale, "Sale"},
        {"sale", 0, MovementKindIcon::undo, "Sales return"},
        {"sale", 2, MovementKindIcon::undo, "Sales return"},
        {"purchase", -3, MovementKindIcon::truck, "Purchase"},
        {"purchase", 3, MovementKindIcon::truck, "Purchase"},
        {"adjustment", -1, MovementKindIcon::tune, "Adjustment"},
        {"Sale", -1, MovementKindIcon::swapVert, "Sale"},
        {"stocktake", 1, MovementKindIcon::swapVert, "stocktake"},
    };
    for (const Case &c : cases) {
        // Puts type and quantity into a failure message, since the cases share one loop.
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.quantity));
        const MovementKindLabel label = movementKindLabel(movementWith(c.type, c.quantity));
        EXPECT_EQ(label.icon, c.icon);
        EXPECT_EQ(label.label, QString::fromLatin1(c.label));
    }
}

// The stored form is the reason's code, followed by a colon and the trimmed note if there is one.
// A note of blanks counts as none, so no colon is left behind.
TEST(StockMovementLabels, ReasonTextRoundTrips)
{
    EXPECT_EQ(adjustmentReasonText(StockAdjustmentReason::damaged, QStringLiteral("   ")),
              QStringLiteral("damaged"));
    EXPECT_EQ(adjustmentReasonText(StockAdjustmentReason::other, QStringLiteral("  shelf fell ")),
              QStringLiteral("other: shelf fell"));

    // Parsing splits at the first colon and trims both sides, so "other: a: b" keeps "a: b" as its
    // note. If the front part isn't a known code in exact case, the whole text becomes both note
    // and label, which is how transfer texts come through unchanged. Blank or absent text is
    // labelled "Adjustment".
    const struct Case
    {
        std::optional<QString> stored;
        std::optional<StockAdjustmentReason> reason;
        const char *note;
        const char *label;
    } cases[] = {
        {QStringLiteral("damaged"), StockAdjustmentReason::damaged, "", "Damaged"},
        {QStringLiteral("damaged: wet"), StockAdjustmentReason::damaged, "wet",
         "Damaged \u2014 wet"},
        {QStringLiteral("counted:"), StockAdjustmentReason::counted, "", "Physical count"},
        {QStringLiteral(" expired :  jan lot "), StockAdjustmentReason::expired, "jan lot",
         "Expired \u2014 jan lot"},
        {QStringLiteral("other: a: b"), StockAdjustmentReason::other, "a: b", "Other \u2014 a: b"},
        {QStringLiteral("Damaged: wet"), std::nullopt, "Damaged: wet", "Damaged: wet"},
        {QStringLiteral("Transfer to Shop"), std::nullopt, "Transfer to Shop", "Transfer to Shop"},
        {QStringLiteral("  "), std::nullopt, "", "Adjustment"},
        {std::nullopt, std::nullopt, "", "Adjustment"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        const ParsedAdjustmentReason parsed = parseAdjustmentReason(c.stored);
        EXPECT_EQ(parsed.reason, c.reason);
        EXPECT_EQ(parsed.note, QString::fromUtf8(c.note));
        // The expected labels hold a dash outside Latin-1, so they have to be read as UTF-8.
        EXPECT_EQ(parsed.label(), QString::fromUtf8(c.label));
    }
}

class StockLedgerTest : public ::testing::Test
{
protected:
    TestDatabase t;
    // Runs after each test of this fixture, the one with the failed writer included. Stock on the
    // item row must equal the opening stock plus the live movements.
    void TearDown() override { EXPECT_STOCK_INVARIANT(t.db()); }
};

TEST_F(StockLedgerTest, InsertMovementStoresExactlyWhatItIsGiven)
{
    // Pins the current time, so that the timestamps the DAO fills in can be compared exactly.
    test::FixedClock clock(1'000'000);
    const auto rows = t.run([](Connection &c) {
        StockMovementsDao dao(c);
        MovementDetails details;
        details.reason = QStringLiteral("r");
        details.createdAt = 42;
        details.batchUuid = QStringLiteral("b");
        details.sourceInvoiceUuid = QStringLiteral("inv");
        details.godownUuid = QStringLiteral("g");
        // The DAO judges nothing: a quantity of 0, a positive purchase turned negative, and an
        // item uuid with no item row are stored as given.
        dao.insertMovement(0, QStringLiteral("item-1"), StockMovementsDao::kSale, details);
        dao.insertMovement(-5, QStringLiteral("item-1"), StockMovementsDao::kPurchase);
        return dao.movementsOfItem(QStringLiteral("item-1"));
    });
    ASSERT_EQ(rows.size(), 2u);
    const StockMovement &plain = rows[0]; // created now, after 42
    EXPECT_EQ(plain.baseQuantityMilli, -5);
    EXPECT_EQ(plain.createdAt, 1'000'000);
    EXPECT_EQ(plain.reason, std::nullopt);
    EXPECT_EQ(plain.godownUuid, std::nullopt);
    const StockMovement &full = rows[1];
    EXPECT_EQ(full.baseQuantityMilli, 0);
    EXPECT_EQ(full.createdAt, 42);
    // A given createdAt dates the row back to 42, but updatedAt still takes the clock's time.
    EXPECT_EQ(full.updatedAt, 1'000'000);
    EXPECT_EQ(full.sourceInvoiceUuid, QStringLiteral("inv"));
    EXPECT_EQ(full.batchUuid, QStringLiteral("b"));
    // A UUID in text form is 32 hex digits and 4 hyphens.
    EXPECT_EQ(full.uuid.size(), 36);
}

// The item is named once by id and once by uuid, and both movements end up under its uuid. 10,000
// - 3,000 + 500 gives 7,500. The opening stock is no movement, so two rows are expected.
TEST_F(StockLedgerTest, EveryChangeMovesStockAndLedgerTogether)
{
    const auto [item, stock, movements] = t.run([](Connection &c) {
        const Item pen = addItem(c, QStringLiteral("Pen"), 10'000);
        StockLedger ledger(c);
        EXPECT_TRUE(
            ledger.apply(change(StockItemRef::byId(pen.id), -3000, StockMovementsDao::kSale)));
        EXPECT_TRUE(ledger.apply(
            change(StockItemRef::byUuid(pen.uuid), 500, StockMovementsDao::kAdjustment)));
        return std::tuple{pen, ItemsDao(c).getById(pen.id)->currentStockMilli,
                          StockMovementsDao(c).movementsOfItem(pen.uuid)};
    });
    EXPECT_EQ(stock, 7500);
    ASSERT_EQ(movements.size(), 2u);
    EXPECT_EQ(movements[0].itemUuid, item.uuid);
}

TEST_F(StockLedgerTest, ServicesUnknownAndHiddenItemsGetNoMovement)
{
    const auto results = t.run([](Connection &c) {
        const Item service =
            addItem(c, QStringLiteral("Repair"), 0, [](ItemFields &f) { f.isService = true; });
        const Item hidden = addItem(c, QStringLiteral("Old"), 4000);
        ItemsDao(c).softDelete(hidden.id);
        StockLedger ledger(c);
        // Elements of a braced list are evaluated from first to last, so the four changes are
        // applied in the order written.
        std::vector<bool> applied{
            ledger.apply(change(StockItemRef::byId(service.id), 1000, StockMovementsDao::kSale))
                .has_value(),
            ledger
                .apply(change(StockItemRef::byUuid(QStringLiteral("nope")), 1000,
                              StockMovementsDao::kSale))
                .has_value(),
            ledger.apply(change(StockItemRef::byId(hidden.id), -1000, StockMovementsDao::kSale))
                .has_value(),
            // Reversals and restores reach hidden items.
            ledger
                .apply(change(StockItemRef::byId(hidden.id), 1000, StockMovementsDao::kSale, false))
                .has_value(),
        };
        // The hidden item has to be read in any state. Its sale of 1,000 was passed over and the
        // later 1,000 applied, so 4,000 becomes 5,000.
        return std::pair{applied, ItemsDao(c).getByIdAnyState(hidden.id)->currentStockMilli};
    });
    EXPECT_EQ(results.first, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(results.second, 5000);
}

// Batch and item both go from 0 to 4,000 and then down by 6,000 to -2,000. The ledger lets stock
// fall below zero; it does not refuse a sale for lack of stock.
TEST_F(StockLedgerTest, ABatchMovesWithItsMovement)
{
    const auto [qty, stock] = t.run([](Connection &c) {
        const Item item =
            addItem(c, QStringLiteral("Syrup"), 0, [](ItemFields &f) { f.trackBatches = true; });
        // No batch is there yet, so resolving L1 gives the item a new one that starts from 0.
        const auto batch = ItemBatchesDao(c).resolveLineBatch(item.id, item.uuid, std::nullopt,
                                                              QStringLiteral("L1"), std::nullopt);
        StockChange in = change(StockItemRef::byId(item.id), 4000, StockMovementsDao::kPurchase);
        // Without the batch uuid in the details, the ledger would move the item and leave the
        // batch as it was.
        in.details.batchUuid = batch->uuid;
        StockLedger(c).apply(in);
        StockChange out = change(StockItemRef::byId(item.id), -6000, StockMovementsDao::kSale);
        out.details.batchUuid = batch->uuid;
        StockLedger(c).apply(out);
        return std::pair{ItemBatchesDao(c).getBatchByUuid(batch->uuid)->qtyMilli,
                         ItemsDao(c).getById(item.id)->currentStockMilli};
    });
    EXPECT_EQ(qty, -2000);
    EXPECT_EQ(stock, -2000);
}

TEST_F(StockLedgerTest, AFailedWriterLeavesNeitherStockNorMovement)
{
    // Added in a run of its own, so that the rollback below undoes the change and not the item.
    const Item item = t.run([](Connection &c) { return addItem(c, QStringLiteral("Pen"), 1000); });
    EXPECT_THROW(t.run([&](Connection &c) {
        c.transaction([&] {
            StockLedger(c).apply(
                change(StockItemRef::byId(item.id), 500, StockMovementsDao::kSale));
            // Thrown after apply has written both parts. Leaving c.transaction by an exception
            // rolls them back together, so stock reads 1,000 and not 1,500.
            throw std::runtime_error("later step failed");
        });
    }),
                 std::runtime_error);
    const auto [stock, count] = t.run([&](Connection &c) {
        return std::pair{ItemsDao(c).getById(item.id)->currentStockMilli,
                         StockMovementsDao(c).movementsOfItem(item.uuid).size()};
    });
    EXPECT_EQ(stock, 1000);
    EXPECT_EQ(count, 0u);
}

TEST_F(StockLedgerTest, HistoryIsNewestFirstIgnoresDeletedRowsAndFollowsWrites)
{
    // The three movements share one creation time, so their order rests on insertion alone, and
    // the later row must come first.
    test::FixedClock clock(5000);
    const QString uuid = QStringLiteral("item-1");
    std::unique_ptr<LiveQuery<std::vector<StockMovement>>> live(
        StockMovementsDao::watchMovementsOfItem(t.db(), uuid));
    // Waits for the first result before writing. The two rows seen later then prove that the query
    // follows writes, and not that it simply started late.
    ASSERT_TRUE(test::spinUntil([&] { return live->value().has_value(); }));
    const auto [first, second] = t.run([&](Connection &c) {
        StockMovementsDao dao(c);
        const auto a = dao.insertMovement(1, uuid, StockMovementsDao::kAdjustment);
        const auto b = dao.insertMovement(2, uuid, StockMovementsDao::kAdjustment);
        const auto gone = dao.insertMovement(3, uuid, StockMovementsDao::kAdjustment);
        // Hides the row by plain SQL, which the live query has to notice as well. Three inserts
        // less this one leave two.
        c.execute(QStringLiteral("UPDATE stock_movements SET deleted_at = 1 WHERE id = ?"), {gone});
        return std::pair{a, b};
    });
    ASSERT_TRUE(test::spinUntil([&] { return live->value()->size() == 2; }));
    EXPECT_EQ(live->value()->at(0).id, second);
    EXPECT_EQ(live->value()->at(1).id, first);
}

// The sale names no location, so it counts with the opening stock: 10,000 - 3,000 = 7,000, while A
// holds its own 5,000. No location is marked default here, so that sum stands under nullopt.
TEST_F(StockLedgerTest, StockByLocationSumsMovementsAndAddsOpeningToTheDefault)
{
    const auto stock = t.run([](Connection &c) {
        const Item item = addItem(c, QStringLiteral("Bolt"), 10'000);
        StockChange atA =
            change(StockItemRef::byUuid(item.uuid), 5000, StockMovementsDao::kAdjustment);
        atA.details.godownUuid = QStringLiteral("A");
        StockLedger(c).apply(atA);
        StockLedger(c).apply(change(StockItemRef::byId(item.id), -3000, StockMovementsDao::kSale));
        StockMovementsDao dao(c);
        // The caller passes in the opening stock. An item without movements still gets one entry,
        // holding just that figure.
        const auto none = dao.stockByLocation(QStringLiteral("unknown"), 2000);
        return std::pair{dao.stockByLocation(item.uuid, item.openingStockMilli), none};
    });
    EXPECT_EQ(stock.first, (LocationStock{{std::nullopt, 7000}, {QStringLiteral("A"), 5000}}));
    EXPECT_EQ(stock.second, (LocationStock{{std::nullopt, 2000}}));
}

// The sums come from the index alone, already in location order, and skip what is deleted.
TEST_F(StockLedgerTest, StockByLocationReadsOnlyTheItemsLiveMovementsFromItsIndex)
{
    // Without a location bolt has 1,000 - 300 = 700, and at A 400 - 100 = 300. B's one movement is
    // deleted, so B has no entry at all, and nut's 700 at A must not leak into bolt's sum.
    const auto [stock, plan] = t.run([](Connection &c) {
        const Item bolt = addItem(c, QStringLiteral("Bolt"), 1000);
        const Item nut = addItem(c, QStringLiteral("Nut"));
        StockMovementsDao dao(c);
        MovementDetails atA;
        atA.godownUuid = QStringLiteral("A");
        MovementDetails atB;
        atB.godownUuid = QStringLiteral("B");
        dao.insertMovement(400, bolt.uuid, StockMovementsDao::kAdjustment, atA);
        dao.insertMovement(-100, bolt.uuid, StockMovementsDao::kAdjustment, atA);
        const auto gone = dao.insertMovement(50, bolt.uuid, StockMovementsDao::kAdjustment, atB);
        dao.insertMovement(-300, bolt.uuid, StockMovementsDao::kSale);
        dao.insertMovement(700, nut.uuid, StockMovementsDao::kAdjustment, atA);
        // The live bolt movements, 400 - 100 - 300, come to 0, so bolt's item row already agrees
        // with them. Nut's 700 does not cancel, which is why its row is updated next.
        c.execute(QStringLiteral("UPDATE stock_movements SET deleted_at = 1 WHERE id = ?"), {gone});
        // insertMovement leaves the item row alone; the stock identity must still hold.
        c.execute(QStringLiteral("UPDATE items SET current_stock_milli = 700 WHERE id = ?"),
                  {nut.id});
        return std::pair{dao.stockByLocation(bolt.uuid, bolt.openingStockMilli),
                         test::queryPlan(c, StockMovementsDao::stockByLocationSql())};
    });
    EXPECT_EQ(stock, (LocationStock{{std::nullopt, 700}, {QStringLiteral("A"), 300}}));
    // One search by item, with no sorting step and no access to stock_movements. A change to the
    // SQL that loses this shows up here as a longer or different plan.
    EXPECT_EQ(plan, QStringList{QStringLiteral("SEARCH kept_stock_by_location USING PRIMARY KEY "
                                               "(item_uuid=?)")});
}

} // namespace
} // namespace tarsin
