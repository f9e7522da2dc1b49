/*
 * Runs the item providers in one real container over a temporary database folder and checks which
 * of them refresh themselves after a write and which keep their first answer until invalidated.
 * The steps of the test build on each other: the first values arrive, then one item and one
 * location are written, and the later expectations count on those two rows. Values arrive
 * asynchronously, so they are waited for before being dereferenced.
 */
#include "database/app_database_provider.h"
#include "items/item_providers.h"
#include "shared/app_support_directory.h"
#include "shared/providers/provider_container.h"
#include "shared/qt_printers.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;
using test::await;
using test::spinUntil;

class ItemProviders : public ::testing::Test
{
protected:
    test::TempAppFolder folder;
    // The folder is declared before the container, so it exists when the database is created and
    // outlives it.
    ProviderContainer container{{appDatabaseProvider.overrideWith([this](ProviderContainer &) {
        return std::make_unique<AppDatabase>([path = folder.path()] { return path; });
    })}};
};

TEST_F(ItemProviders, LiveListsFollowWritesAndOneTimeReadsWaitForInvalidation)
{
    auto &items = container.read(liveItemsProvider);
    auto &count = container.read(liveGodownCountProvider);
    auto &goods = container.read(transferableItemsProvider);
    ASSERT_TRUE(spinUntil([&] { return items.value() && count.value() && goods.value(); }));
    EXPECT_EQ(*count.value(), 0);
    EXPECT_TRUE(goods.value()->empty());

    ItemFields fields;
    fields.name = u"Soap"_s;
    const Item soap = await(container.read(itemRepositoryProvider).createItem(fields));
    await(container.read(godownRepositoryProvider).addGodown(u"Main"_s));
    // Both live values have moved by the time goods is checked, so its empty list shows that a
    // write alone does not refresh it.
    ASSERT_TRUE(spinUntil([&] { return items.value()->size() == 1 && *count.value() == 1; }));
    EXPECT_TRUE(goods.value()->empty());

    container.invalidate(transferableItemsProvider);
    auto &fresh = container.read(transferableItemsProvider);
    ASSERT_TRUE(spinUntil([&] { return fresh.value().has_value(); }));
    EXPECT_EQ(fresh.value()->size(), 1u);

    // Family members are shared per key.
    EXPECT_EQ(&container.read(itemMovementsProvider(soap.uuid)),
              &container.read(itemMovementsProvider(soap.uuid)));
    // The key pairs the item with its opening stock, 0 here, hence the ",0" at the end of the
    // provider's name.
    const PerLocationStockKey key{soap.uuid, soap.openingStockMilli};
    EXPECT_EQ(&perLocationStockProvider(key), &perLocationStockProvider(key));
    EXPECT_EQ(perLocationStockProvider(key).name(),
              u"perLocationStockProvider("_s + soap.uuid + u",0)"_s);
    auto &byLocation = container.read(perLocationStockProvider(key));
    ASSERT_TRUE(spinUntil([&] { return byLocation.value().has_value(); }));
    // "Main", the only location, is the default: it holds what names none.
    EXPECT_EQ(byLocation.value()->size(), 1u);
    EXPECT_EQ(byLocation.value()->begin()->second, 0);
    EXPECT_EQ(container.read(itemImageStoreProvider).root(), ensureAppSupportDirectory());
}

} // namespace
} // namespace tarsin
