/*
 * Wires the item repositories, queries and photo store into the provider container. Repositories
 * are built around the database from appDatabaseProvider; live queries run a short-lived DAO on
 * the connection they are given; one-time reads start a future and show its result through a
 * LiveValue. The lambdas name other providers but read them only when called with a container, so
 * defining these constants does not depend on the order in which source files are initialised.
 * repairItemPhotosAtStart is the exception: a plain function the application calls, which changes
 * files and rows.
 */
#include "items/item_providers.h"

#include "database/app_database_provider.h"
#include "database/live_provider.h"
#include "items/godowns_dao.h"
#include "items/item_batches_dao.h"
#include "items/item_categories_dao.h"
#include "items/item_custom_fields_dao.h"
#include "items/item_serials_dao.h"
#include "items/items_dao.h"
#include "shared/app_log.h"
#include "shared/app_support_directory.h"

namespace tarsin {

namespace {

// One-time reads per argument: loading until the future ends, then kept while watched.
template <class T, class Arg>
FamilyProvider<LiveValue<T>, Arg>
futureFamilyProvider(QString name,
                     std::function<QFuture<T>(ProviderContainer &, const Arg &)> start)
{
    return FamilyProvider<LiveValue<T>, Arg>(std::move(name),
                                             [start](ProviderContainer &container, const Arg &arg) {
                                                 // The value is returned while the read may still be
                                                 // running, and bindFuture fills it later. It lives
                                                 // on the heap, so returning the pointer does not
                                                 // move the object that was bound.
                                                 auto value = std::make_unique<LiveValue<T>>();
                                                 bindFuture(*value, start(container, arg));
                                                 return value;
                                             });
}

// Turns a member function of ItemBatchesDao into the start function futureFamilyProvider expects;
// T follows from the member's return type. The DAO is made inside the job because only there is a
// Connection at hand.
template <class T>
std::function<QFuture<T>(ProviderContainer &, const std::int64_t &)>
readOfItem(T (ItemBatchesDao::*read)(std::int64_t))
{
    return [read](ProviderContainer &c, const std::int64_t &itemId) {
        // itemId arrives as a reference, so the job takes its own copy and does not depend on the
        // caller's argument still existing when it runs.
        return c.read(appDatabaseProvider).run([read, itemId](Connection &connection) {
            ItemBatchesDao dao(connection);
            return (dao.*read)(itemId);
        });
    };
}

} // namespace

const Provider<ItemRepository>
    itemRepositoryProvider(QStringLiteral("itemRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<ItemRepository>(c.read(appDatabaseProvider));
    });

// Nothing pushes changes into this list: a write through ItemRepository shows up because the query
// runs again after the commit.
const Provider<LiveValue<std::vector<Item>>> liveItemsProvider =
    liveProvider<std::vector<Item>>(QStringLiteral("liveItemsProvider"),
                                    [](Connection &c) { return ItemsDao(c).getActiveItems(); });

const Provider<ItemBatchesRepository> itemBatchesRepositoryProvider(
    QStringLiteral("itemBatchesRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<ItemBatchesRepository>(c.read(appDatabaseProvider));
    });

// Read once: a batch saved later does not by itself change a list already loaded. The same holds
// for the next two providers.
const Provider<LiveValue<std::vector<ItemBatch>>> expiredBatchesProvider =
    futureProvider<std::vector<ItemBatch>>(
        QStringLiteral("expiredBatchesProvider"), [](ProviderContainer &c) {
            return c.read(itemBatchesRepositoryProvider).expiredBatches();
        });

const Provider<LiveValue<std::vector<ItemBatch>>> expiringBatchesProvider =
    futureProvider<std::vector<ItemBatch>>(
        QStringLiteral("expiringBatchesProvider"), [](ProviderContainer &c) {
            return c.read(itemBatchesRepositoryProvider).expiringBatches();
        });

const Provider<LiveValue<QSet<std::int64_t>>> itemIdsWithExpiryIssuesProvider =
    futureProvider<QSet<std::int64_t>>(
        QStringLiteral("itemIdsWithExpiryIssuesProvider"), [](ProviderContainer &c) {
            return c.read(itemBatchesRepositoryProvider).itemIdsWithExpiryIssues();
        });

const FamilyProvider<LiveValue<std::vector<ItemBatch>>, std::int64_t> itemBatchesProvider =
    liveFamilyProvider<std::vector<ItemBatch>, std::int64_t>(
        QStringLiteral("itemBatchesProvider"),
        [](Connection &c, std::int64_t itemId) { return ItemBatchesDao(c).batchesOfItem(itemId); });

// Unlike itemBatchesProvider this is a one-time read, so a list already loaded does not follow
// stock sold meanwhile.
const FamilyProvider<LiveValue<std::vector<ItemBatch>>, std::int64_t> sellableBatchesProvider =
    futureFamilyProvider<std::vector<ItemBatch>, std::int64_t>(
        QStringLiteral("sellableBatchesProvider"),
        readOfItem(&ItemBatchesDao::sellableBatchesOfItem));

const FamilyProvider<LiveValue<std::vector<ItemSerial>>, std::int64_t> itemSerialsProvider =
    liveFamilyProvider<std::vector<ItemSerial>, std::int64_t>(
        QStringLiteral("itemSerialsProvider"),
        [](Connection &c, std::int64_t itemId) { return ItemSerialsDao(c).serialsOfItem(itemId); });

const FamilyProvider<LiveValue<std::vector<ItemSerial>>, std::int64_t> inStockSerialsProvider =
    // Live: a bill saved meanwhile takes its serials off the next bill's choices.
    liveFamilyProvider<std::vector<ItemSerial>, std::int64_t>(
        QStringLiteral("inStockSerialsProvider"), [](Connection &c, std::int64_t itemId) {
            return ItemSerialsDao(c).inStockSerialsOfItem(itemId);
        });

const FamilyProvider<LiveValue<std::vector<ItemSerial>>, std::int64_t> soldSerialsProvider =
    liveFamilyProvider<std::vector<ItemSerial>, std::int64_t>(
        QStringLiteral("soldSerialsProvider"), [](Connection &c, std::int64_t itemId) {
            return ItemSerialsDao(c).soldSerialsOfItem(itemId);
        });

// Keyed by the item's uuid, whereas the batch and serial families above take the row id.
const FamilyProvider<LiveValue<std::vector<StockMovement>>, QString> itemMovementsProvider =
    liveFamilyProvider<std::vector<StockMovement>, QString>(
        QStringLiteral("itemMovementsProvider"), [](Connection &c, QString itemUuid) {
            return StockMovementsDao(c).movementsOfItem(itemUuid);
        });

// The store needs a folder and no database, so the container argument goes unused and the
// directory is looked up only when the store is built.
const Provider<ItemImageStore>
    itemImageStoreProvider(QStringLiteral("itemImageStoreProvider"), [](ProviderContainer &) {
        return std::make_unique<ItemImageStore>(ensureAppSupportDirectory());
    });

QFuture<void> repairItemPhotosAtStart(ProviderContainer &container)
{
    // The root is read here and copied into the job, which makes its own store from it; the worker
    // therefore never uses the container or the object it holds.
    const QString root = container.read(itemImageStoreProvider).root();
    return container.read(appDatabaseProvider).run([root](Connection &c) {
        // Catching inside the job lets the future end normally, so a failed repair does not reach
        // whoever waits for the start to finish.
        try {
            ItemImageStore(root).repair(c);
        } catch (const std::exception &error) {
            appLog(QStringLiteral("item photos not checked at start"), error);
        }
    });
}

const Provider<CategoryRepository> categoryRepositoryProvider(
    QStringLiteral("categoryRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<CategoryRepository>(c.read(appDatabaseProvider));
    });

// A category that an import adds on the way appears here once the import's transaction has
// committed.
const Provider<LiveValue<std::vector<ItemCategory>>> liveCategoriesProvider =
    liveProvider<std::vector<ItemCategory>>(
        QStringLiteral("liveCategoriesProvider"),
        [](Connection &c) { return ItemCategoriesDao(c).liveCategories(); });

const Provider<GodownRepository>
    godownRepositoryProvider(QStringLiteral("godownRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<GodownRepository>(c.read(appDatabaseProvider));
    });

const Provider<LiveValue<std::vector<Godown>>> liveGodownsProvider =
    liveProvider<std::vector<Godown>>(QStringLiteral("liveGodownsProvider"),
                                      [](Connection &c) { return GodownsDao(c).liveGodowns(); });

const Provider<LiveValue<std::int64_t>> liveGodownCountProvider =
    liveProvider<std::int64_t>(QStringLiteral("liveGodownCountProvider"),
                               [](Connection &c) { return GodownsDao(c).countLive(); });

// Goes through the repository instead of a DAO, and is read once, unlike the live godown queries
// above.
const Provider<LiveValue<std::vector<Item>>> transferableItemsProvider =
    futureProvider<std::vector<Item>>(
        QStringLiteral("transferableItemsProvider"),
        [](ProviderContainer &c) { return c.read(godownRepositoryProvider).transferableItems(); });

// Both fields go in, so keys that differ only in opening stock give different texts: uuid "u1"
// with 2500 gives "u1,2500".
QString providerArgumentText(const PerLocationStockKey &key)
{
    return key.itemUuid + QLatin1Char(',') + QString::number(key.openingStockMilli);
}

// Opening stock is part of the key, so changing it from 5000 to 8000 asks for a new value with a
// fresh read. A new stock movement leaves the key as it is and does not by itself refresh a loaded
// value.
const FamilyProvider<LiveValue<LocationStock>, PerLocationStockKey> perLocationStockProvider =
    futureFamilyProvider<LocationStock, PerLocationStockKey>(
        QStringLiteral("perLocationStockProvider"),
        [](ProviderContainer &c, const PerLocationStockKey &key) {
            // The key is copied into the job, which may run after the caller's reference has
            // ended.
            return c.read(appDatabaseProvider).run([key](Connection &connection) {
                return StockMovementsDao(connection)
                    .stockByLocation(key.itemUuid, key.openingStockMilli);
            });
        });

const Provider<ItemCustomFieldsRepository> itemCustomFieldsRepositoryProvider(
    QStringLiteral("itemCustomFieldsRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<ItemCustomFieldsRepository>(c.read(appDatabaseProvider));
    });

const Provider<LiveValue<std::vector<ItemCustomFieldDef>>> liveFieldDefsProvider =
    liveProvider<std::vector<ItemCustomFieldDef>>(
        QStringLiteral("liveFieldDefsProvider"),
        [](Connection &c) { return ItemCustomFieldsDao(c).liveDefs(); });

const Provider<StockAdjustmentRepository> stockAdjustmentRepositoryProvider(
    QStringLiteral("stockAdjustmentRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<StockAdjustmentRepository>(c.read(appDatabaseProvider));
    });

} // namespace tarsin
