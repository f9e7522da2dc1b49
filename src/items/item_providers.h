#pragma once

#include "database/tables/item_tables.h"
#include "items/category_repository.h"
#include "items/godown_repository.h"
#include "items/item_batches_repository.h"
#include "items/item_custom_fields_repository.h"
#include "items/item_image_store.h"
#include "items/item_repository.h"
#include "items/stock_adjustment_repository.h"
#include "items/stock_movements_dao.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <QFuture>
#include <QSet>
#include <QString>

#include <vector>

namespace tarsin {

// Repositories (plain), live queries (re-run on every committed write to what they read; the
// ones named live... among them) and one-time reads (computed when first read).

extern const Provider<ItemRepository> itemRepositoryProvider;
extern const Provider<LiveValue<std::vector<Item>>> liveItemsProvider;

extern const Provider<ItemBatchesRepository> itemBatchesRepositoryProvider;
extern const Provider<LiveValue<std::vector<ItemBatch>>> expiredBatchesProvider;
extern const Provider<LiveValue<std::vector<ItemBatch>>> expiringBatchesProvider;
extern const Provider<LiveValue<QSet<std::int64_t>>> itemIdsWithExpiryIssuesProvider;
extern const FamilyProvider<LiveValue<std::vector<ItemBatch>>, std::int64_t> itemBatchesProvider;
extern const FamilyProvider<LiveValue<std::vector<ItemBatch>>, std::int64_t>
    sellableBatchesProvider;

extern const FamilyProvider<LiveValue<std::vector<ItemSerial>>, std::int64_t> itemSerialsProvider;
extern const FamilyProvider<LiveValue<std::vector<ItemSerial>>, std::int64_t>
    inStockSerialsProvider;
extern const FamilyProvider<LiveValue<std::vector<ItemSerial>>, std::int64_t> soldSerialsProvider;

extern const FamilyProvider<LiveValue<std::vector<StockMovement>>, QString> itemMovementsProvider;

extern const Provider<ItemImageStore> itemImageStoreProvider;
// Mends, once at a start, the photos a killed replace or removal left (ItemImageStore::repair),
// on the database worker; a failure is logged.
QFuture<void> repairItemPhotosAtStart(ProviderContainer &container);

extern const Provider<CategoryRepository> categoryRepositoryProvider;
extern const Provider<LiveValue<std::vector<ItemCategory>>> liveCategoriesProvider;

extern const Provider<GodownRepository> godownRepositoryProvider;
extern const Provider<LiveValue<std::vector<Godown>>> liveGodownsProvider;
extern const Provider<LiveValue<std::int64_t>> liveGodownCountProvider;
extern const Provider<LiveValue<std::vector<Item>>> transferableItemsProvider;

// The item's stock per location, keyed by the item row a screen shows.
struct PerLocationStockKey
{
    QString itemUuid;
    std::int64_t openingStockMilli = 0;
    bool operator<(const PerLocationStockKey &other) const
    {
        if (itemUuid != other.itemUuid)
            return itemUuid < other.itemUuid;
        return openingStockMilli < other.openingStockMilli;
    }
    bool operator==(const PerLocationStockKey &) const = default;
};
QString providerArgumentText(const PerLocationStockKey &key);
extern const FamilyProvider<LiveValue<LocationStock>, PerLocationStockKey> perLocationStockProvider;

extern const Provider<ItemCustomFieldsRepository> itemCustomFieldsRepositoryProvider;
extern const Provider<LiveValue<std::vector<ItemCustomFieldDef>>> liveFieldDefsProvider;

extern const Provider<StockAdjustmentRepository> stockAdjustmentRepositoryProvider;

} // namespace tarsin
