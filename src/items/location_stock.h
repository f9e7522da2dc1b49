#pragma once

#include "database/tables/item_tables.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tarsin {

// Stock of one item per storage location; the entry without a location is the default one.
using LocationStock = std::map<std::optional<QString>, std::int64_t>;

struct LocationStockRow
{
    QString name;
    std::int64_t quantityMilli = 0;
    bool operator==(const LocationStockRow &) const = default;
};

// The "By location" rows: each live location in list order, "Default location" only when
// stock sits under no location (no location is kept), then one "(deleted location)" row
// summing every location that is no longer live, when there is one.
std::vector<LocationStockRow> locationStockRows(const std::vector<Godown> &liveGodowns,
                                                const LocationStock &stock);

// The quantity at one location (0 when none of the item's movements names it).
std::int64_t stockAt(const LocationStock &stock, const std::optional<QString> &godownUuid);

// The transfer dialog's entries and their checks, without a screen.
struct StockTransferForm
{
    std::optional<std::int64_t> itemId;
    std::optional<QString> fromUuid;
    std::optional<QString> toUuid;
    QString quantityText;

    std::int64_t quantityMilli() const; // absolute value, rounded to thousandths
    // The first refusal in the order the user meets them, or nothing.
    std::optional<QString> refusal() const;
};

} // namespace tarsin
