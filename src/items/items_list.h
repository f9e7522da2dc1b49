#pragma once

#include "database/tables/item_tables.h"
#include "shared/list_rows.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace tarsin {

// The chips of the items list, in their order.
enum class ItemFilter { all, lowStock, services, outOfStock, expiring };
const QStringList &itemFilterLabels();

// What narrows the items list besides the search text: the chip, the chosen category (counted
// only while it is still a live category) and the items with an expiring batch in stock.
struct ItemListFilters
{
    ItemFilter filter = ItemFilter::all;
    std::optional<QString> categoryUuid;
    QSet<QString> liveCategories;
    QSet<std::int64_t> expirySet;
};

// The texts the search looks in, of every item of one list, lower-cased once when the items
// arrive rather than at every letter. It holds those items, so an item's address tells
// whether it is one of them.
class ItemSearchTexts final
{
public:
    explicit ItemSearchTexts(ListRows<Item> items);
    struct Texts
    {
        QString name;
        std::optional<QString> code;
    };
    // Null for an item of other rows.
    const Texts *of(const Item &item) const;

private:
    ListRows<Item> m_items;
    std::vector<Texts> m_texts;
};

// The query is trimmed and lower-cased. `texts`, when given, holds the item's texts
// lower-cased; the match is the same either way.
bool itemMatchesFilters(const Item &item, const QString &query, const ItemListFilters &filters,
                        const ItemSearchTexts *texts = nullptr);
// Goods at or below their alert level, or at or below zero: shown in the warning colour.
bool isLowOrOutOfStock(const Item &item);

// The live items ordered by name, as the items list shows them.
extern const Provider<LiveValue<ListRows<Item>>> liveItemRowsProvider;

} // namespace tarsin
