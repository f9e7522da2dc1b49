#pragma once

#include "database/dao_base.h"
#include "database/live_query.h"
#include "database/tables/item_tables.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;

// item_batches: batch numbers unique per item among live rows, quantities moved only by
// signed increments together with a stock movement naming the batch. Every list is in
// first-expiry-first-out order: dated batches by expiry, then undated ones, then by age.
class ItemBatchesDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // Every live batch of the item, whatever its quantity.
    std::vector<ItemBatch> batchesOfItem(std::int64_t itemId);
    static LiveQuery<std::vector<ItemBatch>> *
    watchBatchesOfItem(AppDatabase &db, std::int64_t itemId, QObject *parent = nullptr);
    std::vector<ItemBatch> sellableBatchesOfItem(std::int64_t itemId);
    std::optional<ItemBatch> findBatchByNumber(std::int64_t itemId, const QString &batchNo);
    std::optional<ItemBatch> getBatchByUuid(const QString &uuid);

    // The batch of one document line: the chosen batch by uuid, else the item's batch with the
    // trimmed number (created at quantity 0 when missing; an empty expiry is filled once).
    std::optional<ItemBatch> resolveLineBatch(std::int64_t itemId,
                                              const std::optional<QString> &itemUuid,
                                              const std::optional<QString> &batchUuid,
                                              const std::optional<QString> &batchNo,
                                              std::optional<std::int64_t> expiryUtcMillis);

    // Called by StockLedger with the movement's delta; a zero delta writes nothing.
    void adjustBatchQty(const QString &batchUuid, std::int64_t deltaMilli);

    // Batches with stock whose expiry lies before today's IST date.
    std::vector<ItemBatch> expiredBatches(std::int64_t nowMillis);
    // Batches with stock expiring from today up to 30 days ahead (IST dates).
    std::vector<ItemBatch> expiringBatches(std::int64_t nowMillis);
    // Their statements, for the tests of their plans.
    static const QString &expiredBatchesSql();
    static const QString &expiringBatchesSql();
};

} // namespace tarsin
