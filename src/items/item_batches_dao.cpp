/*
 * Reads item batches in the order in which they should be used up, and keeps their quantities and
 * expiry dates. Document lines go through resolveLineBatch, which finds or creates the batch a
 * line means; stock changes then reach it by uuid through adjustBatchQty. The two expiry reads
 * split the dated batches in stock at midnight IST of the current day, so no batch appears in both
 * for the same moment.
 */
#include "items/item_batches_dao.h"

#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "shared/clock.h"
#include "shared/ist_date.h"

namespace tarsin {

namespace {

// The first key is 0 for a dated batch and 1 for an undated one, which puts the undated last:
// expiries null, 200, 100 come out as 100, 200, null. Equal dates fall back to the creation time
// and then the id, so the order is fixed.
const QString kFefo = QStringLiteral(" ORDER BY (exp_date_utc_millis IS NULL) ASC, "
                                     "exp_date_utc_millis ASC, created_at ASC, id ASC");
// The same order for batches that all have a date: the order of perf_item_batches_expiry, so
// the expiry reads take a range of it and sort nothing.
const QString kDatedFefo =
    QStringLiteral(" ORDER BY exp_date_utc_millis ASC, created_at ASC, id ASC");

// 00:00 IST of the IST date of `now`, moved on by whole days.
std::int64_t istDayStart(std::int64_t nowMillis, int daysAhead)
{
    const IstDateTime today = istDateTimeFromMillis(nowMillis);
    // The day may run past the end of the month and istMidnightMillis has to carry it over: 20
    // March plus 31 is day 51, meaning 20 April.
    return istMidnightMillis(static_cast<int>(today.year), today.month, today.day + daysAhead);
}

} // namespace

std::vector<ItemBatch> ItemBatchesDao::batchesOfItem(std::int64_t itemId)
{
    return connection().select<ItemBatchesTable>(
        QStringLiteral("SELECT * FROM item_batches WHERE item_id = ? AND deleted_at IS NULL") +
            kFefo,
        {itemId});
}

LiveQuery<std::vector<ItemBatch>> *
ItemBatchesDao::watchBatchesOfItem(AppDatabase &db, std::int64_t itemId, QObject *parent)
{
    // The id is captured by value because the query can run again long after this call, each time
    // with a new dao on the connection it is given.
    return db.watch([itemId](Connection &c) { return ItemBatchesDao(c).batchesOfItem(itemId); },
                    parent);
}

std::vector<ItemBatch> ItemBatchesDao::sellableBatchesOfItem(std::int64_t itemId)
{
    return connection().select<ItemBatchesTable>(
        QStringLiteral("SELECT * FROM item_batches WHERE item_id = ? AND deleted_at IS NULL AND "
                       "qty_milli > 0") +
            kFefo,
        {itemId});
}

std::optional<ItemBatch> ItemBatchesDao::findBatchByNumber(std::int64_t itemId,
                                                           const QString &batchNo)
{
    return selectOne<ItemBatchesTable>(
        connection(),
        QStringLiteral("SELECT * FROM item_batches WHERE item_id = ? AND batch_no = ? AND "
                       "deleted_at IS NULL LIMIT 1"),
        {itemId, batchNo});
}

std::optional<ItemBatch> ItemBatchesDao::getBatchByUuid(const QString &uuid)
{
    return selectOne<ItemBatchesTable>(
        connection(),
        QStringLiteral("SELECT * FROM item_batches WHERE uuid = ? AND deleted_at IS NULL"), {uuid});
}

// Tries the uuid, then the number, and returns nothing for a line that has neither. It may insert
// or update a row, so it is not a plain lookup.
std::optional<ItemBatch>
ItemBatchesDao::resolveLineBatch(std::int64_t itemId, const std::optional<QString> &itemUuid,
                                 const std::optional<QString> &batchUuid,
                                 const std::optional<QString> &batchNo,
                                 std::optional<std::int64_t> expiryUtcMillis)
{
    // A chosen uuid settles the matter: if no live batch has it, the result is empty and the
    // number is not tried.
    if (batchUuid && !batchUuid->isEmpty())
        return getBatchByUuid(*batchUuid);
    // Trimmed before both the lookup and the insert, so that " B1 " and "B1" mean the same batch.
    const QString number = batchNo.value_or(QString()).trimmed();
    if (number.isEmpty())
        return std::nullopt;
    const auto found = findBatchByNumber(itemId, number);
    if (!found) {
        ItemBatchesCompanion c;
        c.itemId = itemId;
        c.itemUuid = itemUuid;
        c.batchNo = number;
        c.mfgDateUtcMillis = std::optional<std::int64_t>();
        c.expDateUtcMillis = expiryUtcMillis;
        c.mrpPaise = std::optional<std::int64_t>();
        const std::int64_t id = insert(connection(), c);
        return fetchIncludingHidden<ItemBatchesTable>(connection(), id);
    }
    // Fills a missing expiry but does not replace one: with none stored a line's date is written,
    // while a batch that has a date keeps it even if the line gives another.
    if (!found->expDateUtcMillis && expiryUtcMillis) {
        ItemBatchesCompanion changes;
        changes.expDateUtcMillis = expiryUtcMillis;
        updateLive(connection(), found->id, changes);
        // Read again because found still holds the row without its expiry.
        return getBatchByUuid(found->uuid);
    }
    return found;
}

void ItemBatchesDao::adjustBatchQty(const QString &batchUuid, std::int64_t deltaMilli)
{
    // Leaves updated_at alone too when nothing moves.
    if (deltaMilli == 0)
        return;
    // The database adds the delta to the stored value, so no quantity read earlier can overwrite a
    // newer one. For example 5000 with a delta of -2000 becomes 3000. A batch that reaches zero
    // drops out of sellableBatchesOfItem but stays in batchesOfItem.
    connection().execute(QStringLiteral("UPDATE item_batches SET qty_milli = qty_milli + ?, "
                                        "updated_at = ? WHERE uuid = ? AND deleted_at IS NULL"),
                         {deltaMilli, nowUtcMillis(), batchUuid});
}

const QString &ItemBatchesDao::expiredBatchesSql()
{
    // Built on the first call and kept for the life of the program, which keeps the returned
    // reference valid.
    static const QString sql =
        QStringLiteral("SELECT * FROM item_batches WHERE deleted_at IS NULL AND qty_milli > 0 AND "
                       "exp_date_utc_millis IS NOT NULL AND exp_date_utc_millis < ?") +
        kDatedFefo;
    return sql;
}

const QString &ItemBatchesDao::expiringBatchesSql()
{
    static const QString sql =
        QStringLiteral("SELECT * FROM item_batches WHERE deleted_at IS NULL AND qty_milli > 0 AND "
                       "exp_date_utc_millis IS NOT NULL AND exp_date_utc_millis >= ? AND "
                       "exp_date_utc_millis < ?") +
        kDatedFefo;
    return sql;
}

std::vector<ItemBatch> ItemBatchesDao::expiredBatches(std::int64_t nowMillis)
{
    // The bound is the start of today and is itself excluded, so a batch dated 10 June is first
    // listed on 11 June.
    return connection().select<ItemBatchesTable>(expiredBatchesSql(), {istDayStart(nowMillis, 0)});
}

std::vector<ItemBatch> ItemBatchesDao::expiringBatches(std::int64_t nowMillis)
{
    // The upper bound is excluded, hence 31 to take in the whole of the 30th day. On 1 June the
    // range ends at 00:00 on 2 July, so a batch dated 1 July is listed and one dated 2 July is
    // not. This must agree with the limit of 30 in expiryStateForDays.
    return connection().select<ItemBatchesTable>(
        expiringBatchesSql(), {istDayStart(nowMillis, 0), istDayStart(nowMillis, 31)});
}

} // namespace tarsin
