/*
 * Decides which items the list shows. Search text is lower-cased once per set of rows, and
 * itemMatchesFilters then applies the query, the category and the chip in turn, dropping an item
 * at the first that fails.
 */
#include "items/items_list.h"

#include "database/live_list_provider.h"
#include "items/items_dao.h"

#include <QStringList>

#include <functional>

namespace tarsin {

const QStringList &itemFilterLabels()
{
    // Kept in the order of ItemFilter, so a label's index equals the enum value: 3 is outOfStock.
    static const QStringList labels{QStringLiteral("All"), QStringLiteral("Low stock"),
                                    QStringLiteral("Services"), QStringLiteral("Out of stock"),
                                    QStringLiteral("Expiring")};
    return labels;
}

ItemSearchTexts::ItemSearchTexts(ListRows<Item> items)
    : m_items(std::move(items))
{
    if (!m_items)
        return;
    // One entry per item in the same order, because of() uses an item's position as the index
    // here.
    m_texts.reserve(m_items->size());
    for (const Item &item : *m_items) {
        m_texts.push_back(
            {item.name.toLower(),
             item.hsnCode ? std::optional<QString>(item.hsnCode->toLower()) : std::nullopt});
    }
}

const ItemSearchTexts::Texts *ItemSearchTexts::of(const Item &item) const
{
    if (!m_items || m_items->empty())
        return nullptr;
    // std::less orders unrelated pointers too, which the built-in < does not guarantee, so an item
    // from other rows can be tested. A copy of a listed item has another address and yields null.
    const std::less<const Item *> before;
    const Item *first = m_items->data();
    if (before(&item, first) || !before(&item, first + m_items->size()))
        return nullptr;
    return &m_texts[std::size_t(&item - first)];
}

bool itemMatchesFilters(const Item &item, const QString &query, const ItemListFilters &filters,
                        const ItemSearchTexts *texts)
{
    if (!query.isEmpty()) {
        const ItemSearchTexts::Texts *lowered = texts ? texts->of(item) : nullptr;
        const bool found = lowered ? lowered->name.contains(query) ||
                                         (lowered->code && lowered->code->contains(query))
                                   : item.name.toLower().contains(query) ||
                                         (item.hsnCode && item.hsnCode->toLower().contains(query));
        if (!found)
            return false;
    }
    // A chosen category that is no longer live is ignored, so the list does not go empty.
    if (filters.categoryUuid && filters.liveCategories.contains(*filters.categoryUuid) &&
        item.categoryUuid != filters.categoryUuid)
        return false;
    const bool goods = !item.isService;
    switch (filters.filter) {
    case ItemFilter::all:
        return true;
    case ItemFilter::lowStock:
        // A threshold below 1 turns the alert off. With a threshold of 5000, stock of 5000 is low
        // and 5001 is not.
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
    // Stock at or below zero counts even with no threshold set.
    return (item.lowStockThresholdMilli >= 1 &&
            item.currentStockMilli <= item.lowStockThresholdMilli) ||
           item.currentStockMilli <= 0;
}

const Provider<LiveValue<ListRows<Item>>> liveItemRowsProvider =
    liveListProvider<Item>(QStringLiteral("liveItemRowsProvider"),
                           [](Connection &c) { return ItemsDao(c).getActiveItems(); });

} // namespace tarsin
