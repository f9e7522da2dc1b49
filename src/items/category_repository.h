#pragma once

#include "database/tables/item_tables.h"

#include <QFuture>
#include <QString>

namespace tarsin {

class AppDatabase;

// Item categories with their name rules: trimmed, not empty, unique among live categories
// ignoring case. The check and the write run in one transaction.
class CategoryRepository final
{
public:
    explicit CategoryRepository(AppDatabase &db);

    QFuture<ItemCategory> addCategory(const QString &name);
    QFuture<ItemCategory> renameCategory(std::int64_t id, const QString &name);
    QFuture<std::int64_t> countItemsInCategory(const QString &categoryUuid);
    QFuture<bool> deleteAndUnassign(std::int64_t id);

private:
    AppDatabase &m_db;
};

} // namespace tarsin
