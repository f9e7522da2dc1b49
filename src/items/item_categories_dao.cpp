/*
 * Reads and changes the item categories on one connection. Items point at a category by its uuid
 * while callers name it by row id, so removal looks the category up first and then works on both
 * tables in one transaction. Reads skip soft-deleted rows, and name matching and sorting happen in
 * C++ after the rows are loaded.
 */
#include "items/item_categories_dao.h"

#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "items/user_list_name.h"
#include "shared/clock.h"

namespace tarsin {

std::vector<ItemCategory> ItemCategoriesDao::liveCategories()
{
    auto rows = connection().select<ItemCategoriesTable>(
        QStringLiteral("SELECT * FROM item_categories WHERE deleted_at IS NULL ORDER BY id"));
    sortByUserListName(rows);
    return rows;
}

LiveQuery<std::vector<ItemCategory>> *ItemCategoriesDao::watchLive(AppDatabase &db, QObject *parent)
{
    return db.watch([](Connection &c) { return ItemCategoriesDao(c).liveCategories(); }, parent);
}

std::optional<ItemCategory> ItemCategoriesDao::findById(std::int64_t id)
{
    return fetchLive<ItemCategoriesTable>(connection(), id);
}

std::optional<ItemCategory> ItemCategoriesDao::findByNameIgnoringCase(const QString &name)
{
    const QString folded = foldUserListName(name);
    // Ascending id makes the first match in the loop the lowest id when several names fold alike.
    auto rows = connection().select<ItemCategoriesTable>(
        QStringLiteral("SELECT * FROM item_categories WHERE deleted_at IS NULL ORDER BY id"));
    for (ItemCategory &row : rows) {
        if (foldUserListName(row.name) == folded)
            return std::move(row);
    }
    return std::nullopt;
}

ItemCategory ItemCategoriesDao::insertCategory(const ItemCategoriesCompanion &changes)
{
    const std::int64_t id = insert(connection(), changes);
    // Reading the row back gives the caller what the table holds, including its new id, rather
    // than an echo of the companion.
    return *fetchIncludingHidden<ItemCategoriesTable>(connection(), id);
}

bool ItemCategoriesDao::renameCategory(std::int64_t id, const QString &name)
{
    ItemCategoriesCompanion changes;
    changes.name = name;
    return updateLive(connection(), id, changes);
}

std::int64_t ItemCategoriesDao::countItemsInCategory(const QString &categoryUuid)
{
    // Hidden items are left out of this count, yet deleteAndUnassign clears them too, so it can
    // change more rows than this number.
    const SqlValue n = connection().queryValue(
        QStringLiteral("SELECT COUNT(*) FROM items WHERE category_uuid = ? AND deleted_at IS NULL"),
        {categoryUuid});
    const auto *count = std::get_if<std::int64_t>(&n);
    return count ? *count : 0;
}

bool ItemCategoriesDao::deleteAndUnassign(std::int64_t id)
{
    // Both writes stand or fall together; a failure between them would otherwise leave items
    // stripped of a category that is still live.
    return connection().transaction([&] {
        const auto category = findById(id);
        if (!category)
            return false;
        // One reading stamps the items and the category, so the whole removal carries a single
        // time.
        const std::int64_t now = nowUtcMillis();
        connection().execute(QStringLiteral("UPDATE items SET category_uuid = NULL, updated_at = "
                                            "? WHERE category_uuid = ?"),
                             {now, category->uuid});
        softDelete(connection(), ItemCategoriesTable::info(), id, now);
        return true;
    });
}

} // namespace tarsin
