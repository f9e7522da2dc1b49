#include "items/location_stock.h"

#include "shared/money_format.h"

#include <QSet>

namespace tarsin {

std::vector<LocationStockRow> locationStockRows(const std::vector<Godown> &liveGodowns,
                                                const LocationStock &stock)
{
    std::vector<LocationStockRow> rows;
    QSet<QString> live;
    for (const Godown &godown : liveGodowns) {
        live.insert(godown.uuid);
        rows.push_back({godown.name, stockAt(stock, godown.uuid)});
    }
    rows.push_back({QStringLiteral("Default location"), stockAt(stock, std::nullopt)});
    bool anyDeleted = false;
    std::int64_t deleted = 0;
    for (const auto &[uuid, quantity] : stock) {
        if (uuid && !live.contains(*uuid)) {
            anyDeleted = true;
            deleted += quantity;
        }
    }
    if (anyDeleted)
        rows.push_back({QStringLiteral("(deleted location)"), deleted});
    return rows;
}

std::int64_t stockAt(const LocationStock &stock, const std::optional<QString> &godownUuid)
{
    const auto it = stock.find(godownUuid);
    return it == stock.end() ? 0 : it->second;
}

std::int64_t StockTransferForm::quantityMilli() const
{
    const std::int64_t q = parseQuantityToMilli(quantityText);
    return q < 0 ? -q : q;
}

std::optional<QString> StockTransferForm::refusal() const
{
    if (!itemId)
        return QStringLiteral("Pick an item to transfer.");
    if (!fromUuid || !toUuid)
        return QStringLiteral("Pick both a from and a to location.");
    if (*fromUuid == *toUuid)
        return QStringLiteral("From and to must be different locations.");
    if (quantityMilli() == 0)
        return QStringLiteral("Enter a quantity to transfer.");
    return std::nullopt;
}

} // namespace tarsin
