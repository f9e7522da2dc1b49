#pragma once

#include "database/dao_base.h"
#include "database/live_query.h"
#include "database/tables/item_tables.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;

// item_categories. Names compare and sort by foldUserListName, in C++ on every path.
class ItemCategoriesDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // Live categories by folded name, then id.
    std::vector<ItemCategory> liveCategories();
    static LiveQuery<std::vector<ItemCategory>> *watchLive(AppDatabase &db,
                                                           QObject *parent = nullptr);
    std::optional<ItemCategory> findById(std::int64_t id);
    // The oldest live category whose name folds like `name`.
    std::optional<ItemCategory> findByNameIgnoringCase(const QString &name);
    ItemCategory insertCategory(const ItemCategoriesCompanion &changes);
    bool renameCategory(std::int64_t id, const QString &name);
    std::int64_t countItemsInCategory(const QString &categoryUuid);
    // Soft-deletes the category and takes it off every item, hidden ones included.
    bool deleteAndUnassign(std::int64_t id);
};

} // namespace tarsin
