/*
 * Turns one item's stock per location into display rows and checks the entries of a stock
 * transfer. The rows come from a copy of the stock map: stock under no location is folded into the
 * default one, live locations follow in order, and entries matching no live location are summed at
 * the end. The transfer form parses its quantity text anew on each call, so its answers follow the
 * current entries.
 */
#include "items/location_stock.h"

#include "shared/money_format.h"

#include <QSet>

#include <algorithm>

namespace tarsin {

std::vector<LocationStockRow> locationStockRows(const std::vector<Godown> &liveGodowns,
                                                const LocationStock &read)
{
    // A figure read before the locations were made keeps stock under no location; it is at
    // the one marked default all the same.
    LocationStock stock = read;
    const auto fallback = std::find_if(liveGodowns.begin(), liveGodowns.end(),
                                       [](const Godown &g) { return g.isDefault; });
    if (fallback != liveGodowns.end() && stock.contains(std::nullopt)) {
        // Add before erasing: with 5000 under no location and 2000 at the default, the default
        // becomes 7000, and the erase keeps the 5000 from getting a second row.
        stock[fallback->uuid] += stock[std::nullopt];
        stock.erase(std::nullopt);
    }
    std::vector<LocationStockRow> rows;
    QSet<QString> live;
    for (const Godown &godown : liveGodowns) {
        live.insert(godown.uuid);
        rows.push_back({godown.name, stockAt(stock, godown.uuid)});
    }
    // Only while no location is kept does stock sit under no name (see stockByLocation).
    if (stock.contains(std::nullopt))
        rows.push_back({QStringLiteral("Default location"), stockAt(stock, std::nullopt)});
    // A flag apart from the sum, because deleted locations holding 3000 and -3000 add up to 0 and
    // must still get their row.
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
    // Unreadable text counts as 0 here; refusal() reads the text itself to tell the two apart.
    const std::int64_t q = readQuantityOrBlank(quantityText).value_or(0);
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
    // Checked before the zero test, since quantityMilli() turns unreadable text into 0 and drops
    // the sign.
    const std::optional<std::int64_t> typed = readQuantityOrBlank(quantityText);
    if (!typed)
        return unreadableFigureMessage(QStringLiteral("Quantity"), quantityText);
    if (*typed < 0)
        return QStringLiteral("Quantity cannot be negative.");
    if (quantityMilli() == 0)
        return QStringLiteral("Enter a quantity to transfer.");
    return std::nullopt;
}

} // namespace tarsin
