/*
 * Queues the batch expiry queries on AppDatabase and hands their results back as futures. Each job
 * builds a short-lived ItemBatchesDao on the connection it is given, so no DAO outlives its job.
 * The expiry queries judge against a clock reading captured when the method is called, not when
 * the job gets to run.
 */
#include "items/item_batches_repository.h"

#include "database/app_database.h"
#include "items/item_batches_dao.h"
#include "shared/clock.h"

namespace tarsin {

ItemBatchesRepository::ItemBatchesRepository(AppDatabase &db)
    : m_db(db)
{
}

QFuture<std::vector<ItemBatch>> ItemBatchesRepository::expiredBatches()
{
    return m_db.run(
        [now = nowUtcMillis()](Connection &c) { return ItemBatchesDao(c).expiredBatches(now); });
}

QFuture<std::vector<ItemBatch>> ItemBatchesRepository::expiringBatches()
{
    return m_db.run(
        [now = nowUtcMillis()](Connection &c) { return ItemBatchesDao(c).expiringBatches(now); });
}

QFuture<QSet<std::int64_t>> ItemBatchesRepository::itemIdsWithExpiryIssues()
{
    // Both queries use the same captured instant, so a batch cannot change sides between them. The
    // set merges repeats: an item with one expiring and two expired batches yields one id.
    return m_db.run([now = nowUtcMillis()](Connection &c) {
        ItemBatchesDao dao(c);
        QSet<std::int64_t> ids;
        for (const ItemBatch &batch : dao.expiringBatches(now))
            ids.insert(batch.itemId);
        for (const ItemBatch &batch : dao.expiredBatches(now))
            ids.insert(batch.itemId);
        return ids;
    });
}

QFuture<std::vector<ItemBatch>> ItemBatchesRepository::sellableBatchesOfItem(std::int64_t itemId)
{
    return m_db.run(
        [itemId](Connection &c) { return ItemBatchesDao(c).sellableBatchesOfItem(itemId); });
}

} // namespace tarsin
