/*
 * Finds the items low on stock through one condition kept in two forms, a C++ test on a loaded
 * item and a SQL clause shared by the count and the list. The two forms must change together.
 */
#include "items/low_stock.h"

#include "database/connection.h"

namespace tarsin {

namespace {

// The SQL form of isLowStockItem.
const char *const kLowStockWhere =
    " FROM items WHERE deleted_at IS NULL AND is_service = 0 AND low_stock_threshold_milli > 0 "
    "AND current_stock_milli <= low_stock_threshold_milli";

} // namespace

bool isLowStockItem(const Item &item)
{
    // Stock of 5000 at a threshold of 5000 is low; with a threshold of 0 even negative stock is
    // not. Deletion is tested only in the SQL.
    return !item.isService && item.lowStockThresholdMilli > 0 &&
           item.currentStockMilli <= item.lowStockThresholdMilli;
}

const QString &lowStockCountSql()
{
    static const QString sql = QStringLiteral("SELECT COUNT(*)") + QLatin1String(kLowStockWhere);
    return sql;
}

const QString &lowStockItemsSql()
{
    // Name and id break ties, so the limit cuts equal stocks at a stable place.
    static const QString sql = QStringLiteral("SELECT *") + QLatin1String(kLowStockWhere) +
                               QStringLiteral(" ORDER BY current_stock_milli, name, id LIMIT ?");
    return sql;
}

LowStock readLowStock(Connection &connection, int limit)
{
    LowStock low;
    low.count = std::get<std::int64_t>(connection.queryValue(lowStockCountSql()));
    low.lowest = connection.select<ItemsTable>(lowStockItemsSql(), {limit});
    return low;
}

} // namespace tarsin
