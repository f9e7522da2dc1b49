#include "items/items_list.h"

#include "database/live_list_provider.h"
#include "items/items_dao.h"

#include <QStringList>

namespace tarsin {

const QStringList &itemFilterLabels()
{
    static const QStringList labels{QStringLiteral("All"), QStringLiteral("Low stock"),
                                    QStringLiteral("Services"), QStringLiteral("Out of stock"),
                                    QStringLiteral("Expiring")};
    return labels;
}

bool itemMatchesFilters(const Item &item, const QString &query, const ItemListFilters &filters)
{
    if (!query.isEmpty() && !item.name.toLower().contains(query) &&
        !(item.hsnCode && item.hsnCode->toLower().contains(query)))
        return false;
    if (filters.categoryUuid && filters.liveCategories.contains(*filters.categoryUuid) &&
        item.categoryUuid != filters.categoryUuid)
        return false;
    const bool goods = !item.isService;
    switch (filters.filter) {
    case ItemFilter::all:
        return true;
    case ItemFilter::lowStock:
        return goods && item.lowStockThresholdMilli >= 1 &&
               item.currentStockMilli <= item.lowStockThresholdMilli;
    case ItemFilter::services:
        return !goods;
    case ItemFilter::outOfStock:
        return goods && item.currentStockMilli <= 0;
    case ItemFilter::expiring:
        return goods && item.trackBatches && filters.expirySet.contains(item.id);
    }
    return true;
}

bool isLowOrOutOfStock(const Item &item)
{
    if (item.isService)
        return false;
    return (item.lowStockThresholdMilli >= 1 &&
            item.currentStockMilli <= item.lowStockThresholdMilli) ||
           item.currentStockMilli <= 0;
}

const Provider<LiveValue<ListRows<Item>>> liveItemRowsProvider =
    liveListProvider<Item>(QStringLiteral("liveItemRowsProvider"),
                           [](Connection &c) { return ItemsDao(c).getActiveItems(); });

} // namespace tarsin
