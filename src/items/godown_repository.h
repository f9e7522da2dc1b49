#pragma once

#include "database/tables/item_tables.h"

#include <QFuture>
#include <QString>

#include <vector>

namespace tarsin {

class AppDatabase;

// Storage locations with their name rules, and transfers of stock between them. The name
// check and the write run in one transaction; a transfer is refused in a closed financial
// year, checked on the worker right before the write.
class GodownRepository final
{
public:
    explicit GodownRepository(AppDatabase &db);

    QFuture<Godown> addGodown(const QString &name);
    QFuture<Godown> renameGodown(std::int64_t id, const QString &name);
    QFuture<bool> makeDefault(std::int64_t id);
    QFuture<bool> deleteGodown(std::int64_t id);

    QFuture<std::vector<Godown>> liveGodowns();
    QFuture<std::int64_t> countLive();
    // Live goods items by name: what a transfer can move.
    QFuture<std::vector<Item>> transferableItems();

    QFuture<void> transfer(const Godown &from, const Item &item, std::int64_t quantityMilli,
                           const Godown &to);

private:
    AppDatabase &m_db;
};

} // namespace tarsin
