/*
 * Checks how batches are found or created, in what order they are listed, and when they count as
 * expired or expiring. The fixture makes one batch-tracked item per test; resolve finds or creates
 * its batches, receive puts stock into them through the ledger, and the stock invariant is checked
 * after each test. Expiries are stored as midnight UTC of a date, while the present day is taken
 * from the IST calendar, so the tests pick moments where the two calendars differ. FixedClock sets
 * the time wherever creation order, update stamps or the current day matter.
 */
#include "items/batch_expiry.h"
#include "items/item_batches_dao.h"
#include "items/item_batches_repository.h"
#include "items/stock_ledger.h"
#include "shared/ist_date.h"
#include "shared/qt_printers.h"
#include "support/query_plan.h"
#include "support/stock_invariant.h"
#include "support/test_database.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "item_fixtures.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;
using test::addItem;
using test::TestDatabase;

// An expiry as the editor stores it: 00:00 UTC of the picked date.
std::int64_t expiryOn(int year, int month, int day)
{
    // UTC keeps the value independent of the machine's time zone. Midnight UTC is 05:30 in India,
    // so the instant falls on the picked date in both calendars.
    return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

// One hour in milliseconds: 60 × 60 × 1000.
constexpr std::int64_t kHour = 3'600'000;

// Keeps the order of the list, so a comparison checks the sorting as well as the contents.
std::vector<QString> numbersOfBatches(const std::vector<ItemBatch> &batches)
{
    std::vector<QString> numbers;
    for (const ItemBatch &batch : batches)
        numbers.push_back(batch.batchNo);
    return numbers;
}

class Batches : public ::testing::Test
{
protected:
    // Declared before item, whose initialiser already runs on this database; members are
    // initialised in the order of declaration.
    TestDatabase t;
    Item item = t.run([](Connection &c) {
        return addItem(c, QStringLiteral("Syrup"), 0, [](ItemFields &f) { f.trackBatches = true; });
    });

    // Each call is a separate run on the database, so a later call sees the batch an earlier one
    // created. The number comes first here, whereas the DAO takes the uuid before it.
    std::optional<ItemBatch> resolve(const std::optional<QString> &number,
                                     std::optional<std::int64_t> expiry = std::nullopt,
                                     const std::optional<QString> &uuid = std::nullopt)
    {
        return t.run([&](Connection &c) {
            return ItemBatchesDao(c).resolveLineBatch(item.id, item.uuid, uuid, number, expiry);
        });
    }

    // Puts stock into a batch the way a purchase does, through the ledger.
    void receive(const ItemBatch &batch, std::int64_t quantity)
    {
        // The batch uuid in the details ties the movement to the batch, so the quantity reaches
        // the batch and not just the item. Quantities are in thousandths: 1000 is one unit.
        t.run([&](Connection &c) {
            StockChange change;
            change.item = StockItemRef::byId(item.id);
            change.deltaMilli = quantity;
            change.movementType = QStringLiteral("purchase");
            change.details.batchUuid = batch.uuid;
            StockLedger(c).apply(change);
        });
    }

    // A test that leaves the stock figures out of step fails here, even when its own expectations
    // hold.
    void TearDown() override { EXPECT_STOCK_INVARIANT(t.db()); }
};

TEST_F(Batches, LineBatchesAreFoundByTrimmedExactNumberOrCreated)
{
    const auto created = resolve(QStringLiteral("LOT-1"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->qtyMilli, 0);
    EXPECT_EQ(created->itemUuid, item.uuid);
    EXPECT_EQ(created->mrpPaise, std::nullopt);
    EXPECT_EQ(resolve(QStringLiteral("  LOT-1 "))->id, created->id);
    // Case counts: "lot-1" becomes a second batch beside "LOT-1", and these are the two counted at
    // the end.
    EXPECT_NE(resolve(QStringLiteral("lot-1"))->id, created->id);
    // A blank or absent number gives no batch and creates none.
    EXPECT_EQ(resolve(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(resolve(std::nullopt), std::nullopt);
    // A chosen uuid decides alone; an unknown one gives no batch.
    EXPECT_EQ(resolve(QStringLiteral("other"), std::nullopt, created->uuid)->id, created->id);
    // There is no fallback to the number: "LOT-1" exists, but the unknown uuid still gives
    // nothing.
    EXPECT_EQ(resolve(QStringLiteral("LOT-1"), std::nullopt, QStringLiteral("missing")),
              std::nullopt);
    EXPECT_EQ(t.run([&](Connection &c) { return ItemBatchesDao(c).batchesOfItem(item.id); }).size(),
              2u);
}

TEST_F(Batches, AnExpiryIsFilledOnceAndNeverReplaced)
{
    // Created without a date. The first expiry given for the same number fills it in, a later one
    // is ignored, and the id shows that it is still the same batch.
    const auto undated = resolve(QStringLiteral("A"));
    EXPECT_EQ(resolve(QStringLiteral("A"), expiryOn(2026, 1, 31))->expDateUtcMillis,
              expiryOn(2026, 1, 31));
    EXPECT_EQ(resolve(QStringLiteral("A"), expiryOn(2027, 5, 1))->expDateUtcMillis,
              expiryOn(2026, 1, 31));
    EXPECT_EQ(resolve(QStringLiteral("A"))->id, undated->id);
}

TEST_F(Batches, AZeroAdjustmentWritesNothing)
{
    test::FixedClock clock(1000);
    const auto batch = resolve(QStringLiteral("A"));
    // The clock moves on before the adjustment, so a write would leave 9000 in updatedAt. The old
    // stamp of 1000 also shows that looking up an existing batch does not touch it.
    clock.set(9000);
    t.run([&](Connection &c) { ItemBatchesDao(c).adjustBatchQty(batch->uuid, 0); });
    EXPECT_EQ(resolve(QStringLiteral("A"))->updatedAt, 1000);
}

TEST_F(Batches, ListsAreFirstExpiryFirstOut)
{
    test::FixedClock clock(1000);
    const auto undatedOld = resolve(QStringLiteral("undated-old"));
    clock.set(2000);
    const auto late = resolve(QStringLiteral("late"), expiryOn(2030, 1, 1));
    const auto early = resolve(QStringLiteral("early"), expiryOn(2029, 1, 1));
    const auto tieYoung = resolve(QStringLiteral("tie-young"), expiryOn(2029, 6, 1));
    // The clock goes back, so tie-old is inserted after tie-young but has the earlier creation
    // time. It must be listed first, which an order by insertion alone would get wrong.
    clock.set(1500);
    const auto tieOld = resolve(QStringLiteral("tie-old"), expiryOn(2029, 6, 1));
    // same-a and same-b share both expiry and creation time, which leaves only the order of
    // insertion to separate them.
    clock.set(3000);
    const auto tieSameTimeA = resolve(QStringLiteral("same-a"), expiryOn(2029, 7, 1));
    resolve(QStringLiteral("same-b"), expiryOn(2029, 7, 1));
    resolve(QStringLiteral("undated-new"));
    // same-b and undated-new get no stock, so they appear in the full list but not in the sellable
    // one.
    for (const auto &batch : {undatedOld, late, early, tieYoung, tieOld, tieSameTimeA})
        receive(*batch, 1000);

    const auto [all, sellable] = t.run([&](Connection &c) {
        ItemBatchesDao dao(c);
        return std::pair{dao.batchesOfItem(item.id), dao.sellableBatchesOfItem(item.id)};
    });
    // Dated batches come first by expiry, then by creation time; undated ones come last, the older
    // before the newer.
    EXPECT_EQ(numbersOfBatches(all),
              (std::vector<QString>{u"early"_s, u"tie-old"_s, u"tie-young"_s, u"same-a"_s,
                                    u"same-b"_s, u"late"_s, u"undated-old"_s, u"undated-new"_s}));
    EXPECT_EQ(numbersOfBatches(sellable),
              (std::vector<QString>{u"early"_s, u"tie-old"_s, u"tie-young"_s, u"same-a"_s,
                                    u"late"_s, u"undated-old"_s}));
}

TEST_F(Batches, ExpiredAndExpiringFollowTheIstCalendar)
{
    // Days are counted from 15 June 2025. 15 July is 30 days away and still counts as expiring, 16
    // July is 31 days away and does not.
    const struct Case
    {
        const char *name;
        std::int64_t expiry;
        bool expired;
        bool expiring;
        int days;
    } cases[] = {
        {"yesterday", expiryOn(2025, 6, 14), true, false, -1},
        {"today", expiryOn(2025, 6, 15), false, true, 0},
        {"in-30", expiryOn(2025, 7, 15), false, true, 30},
        {"in-31", expiryOn(2025, 7, 16), false, false, 31},
    };
    for (const Case &c : cases) {
        const auto batch = resolve(QString::fromLatin1(c.name), c.expiry);
        receive(*batch, 1000);
    }
    resolve(QStringLiteral("sold-out"), expiryOn(2025, 6, 15)); // quantity 0: in no list
    const auto undated = resolve(QStringLiteral("undated"));
    // In stock but without an expiry, so it must appear in neither list.
    receive(*undated, 1000);

    // Just after midnight and late in the evening of 15 June IST.
    for (const std::int64_t now : {istMidnightMillis(2025, 6, 15) + kHour / 2,
                                   istMidnightMillis(2025, 6, 15) + 23 * kHour}) {
        SCOPED_TRACE(now);
        const auto [expired, expiring] = t.run([&](Connection &c) {
            ItemBatchesDao dao(c);
            return std::pair{numbersOfBatches(dao.expiredBatches(now)),
                             numbersOfBatches(dao.expiringBatches(now))};
        });
        EXPECT_EQ(expired, (std::vector<QString>{u"yesterday"_s}));
        EXPECT_EQ(expiring, (std::vector<QString>{u"today"_s, u"in-30"_s}));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // The day must come from the IST calendar. At 00:30 IST on 15 June it is still 19:00
            // on 14 June in UTC, where a batch that expired on the 14th would have 0 days left
            // instead of -1.
            const int days = daysToExpiry(c.expiry, now);
            EXPECT_EQ(days, c.days);
            // A batch expires after its date, not on it: 0 days is still expiring, -1 is expired.
            EXPECT_EQ(expiryStateForDays(days) == ExpiryState::expired, c.expired);
            EXPECT_EQ(expiryStateForDays(days) == ExpiryState::expiring, c.expiring);
        }
    }
    EXPECT_EQ(expiryBadgeText(-1), QStringLiteral("Expired"));
    EXPECT_EQ(expiryBadgeText(0), QStringLiteral("0d"));
    EXPECT_EQ(expiryBadgeText(31), QStringLiteral("31d"));
}

// The home page reads both at every start: a range of the expiry index each, nothing sorted
// and no batch read that is out of stock or undated.
TEST_F(Batches, TheExpiryReadsTakeARangeOfTheExpiryIndex)
{
    const auto plans = t.run([](Connection &c) {
        return std::pair{test::queryPlan(c, ItemBatchesDao::expiredBatchesSql()),
                         test::queryPlan(c, ItemBatchesDao::expiringBatchesSql())};
    });
    // A sort would add a step of its own to the plan, so a list with this one entry also rules
    // sorting out. Both bounds must be on the index; a comparison with NULL is never true, which
    // keeps undated batches out of the range.
    const QStringList range{u"SEARCH item_batches USING INDEX perf_item_batches_expiry "
                            u"(exp_date_utc_millis>? AND exp_date_utc_millis<?)"_s};
    EXPECT_EQ(plans.first, range);
    EXPECT_EQ(plans.second, range);
}

TEST_F(Batches, ItemsWithExpiryIssuesCoverBothLists)
{
    // The repository calls take no time argument, so the current day is set through the clock.
    test::FixedClock clock(istMidnightMillis(2025, 6, 15) + kHour);
    receive(*resolve(QStringLiteral("old"), expiryOn(2025, 1, 1)), 1000);
    const Item other = t.run([](Connection &c) {
        return addItem(c, QStringLiteral("Drops"), 0, [](ItemFields &f) { f.trackBatches = true; });
    });
    // A second item with a batch five days from expiry. The fixture's helpers are tied to the
    // first item, so the batch and its stock are set up by hand here.
    const auto soon = t.run([&](Connection &c) {
        return ItemBatchesDao(c).resolveLineBatch(other.id, other.uuid, std::nullopt,
                                                  QStringLiteral("soon"), expiryOn(2025, 6, 20));
    });
    t.run([&](Connection &c) {
        StockChange change;
        change.item = StockItemRef::byId(other.id);
        change.deltaMilli = 500;
        change.movementType = QStringLiteral("purchase");
        change.details.batchUuid = soon->uuid;
        StockLedger(c).apply(change);
    });
    ItemBatchesRepository repo(t.db());
    // One item has only an expired batch and the other only an expiring one, so the set holds both
    // only if it joins the two lists.
    EXPECT_EQ(test::await(repo.itemIdsWithExpiryIssues()), (QSet<std::int64_t>{item.id, other.id}));
    EXPECT_EQ(test::await(repo.expiredBatches()).size(), 1u);
    EXPECT_EQ(test::await(repo.expiringBatches()).size(), 1u);
}

} // namespace
} // namespace tarsin
