#pragma once

#include "database/tables/item_tables.h"

#include <QFuture>
#include <QSet>

namespace tarsin {

class AppDatabase;

// The dashboard's and the items list's view of batch expiry, as of now.
class ItemBatchesRepository final
{
public:
    explicit ItemBatchesRepository(AppDatabase &db);

    QFuture<std::vector<ItemBatch>> expiredBatches();
    QFuture<std::vector<ItemBatch>> expiringBatches();
    QFuture<QSet<std::int64_t>> itemIdsWithExpiryIssues();
    QFuture<std::vector<ItemBatch>> sellableBatchesOfItem(std::int64_t itemId);

private:
    AppDatabase &m_db;
};

} // namespace tarsin
