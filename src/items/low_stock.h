#pragma once

#include "database/tables/item_tables.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tarsin {

class Connection;

// A stocked item whose threshold is set and whose stock is at or below it; a service never is.
bool isLowStockItem(const Item &item);

// How many live items are low on stock, and the lowest-stocked of them (lowest first).
struct LowStock
{
    std::int64_t count = 0;
    std::vector<Item> lowest;
};
LowStock readLowStock(Connection &connection, int limit);
// Its two statements: the count, and the lowest items (the limit bound).
const QString &lowStockCountSql();
const QString &lowStockItemsSql();

} // namespace tarsin
