#pragma once

#include "items/stock_movements_dao.h"

#include <QString>

#include <optional>

namespace tarsin {

class Connection;

// The item a stock change is for: invoice writers know the line's item id, adjustments the
// item's uuid.
struct StockItemRef
{
    std::optional<std::int64_t> id;
    std::optional<QString> uuid;

    static StockItemRef byId(std::int64_t itemId) { return {itemId, std::nullopt}; }
    static StockItemRef byUuid(const QString &itemUuid) { return {std::nullopt, itemUuid}; }
};

// One change of one item's stock, as every writer describes it.
struct StockChange
{
    StockItemRef item;
    std::int64_t deltaMilli = 0; // base-unit thousandths, + in, - out
    QString movementType;        // StockMovementsDao::kSale, kPurchase, kAdjustment
    // New stock (a save, a purchase's new lines, an adjustment) needs a live item; reversals
    // at deletion or edit and restores also reach hidden items.
    bool requireLiveItem = true;
    MovementDetails details;
};

// The one way an item's stock changes: the increment of items.current_stock_milli, its
// movement and, when the movement names a batch, the batch quantity, all in the caller's
// transaction. Services and unmatched items change nothing and get no movement, so for every
// goods item current = opening + the sum of its live movements.
class StockLedger final
{
public:
    explicit StockLedger(Connection &connection);

    // The new movement's id, or nothing when no goods item matched.
    std::optional<std::int64_t> apply(const StockChange &change);

private:
    Connection &m_connection;
};

} // namespace tarsin
