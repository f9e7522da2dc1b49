#pragma once

#include "database/tables/item_tables.h"

#include <QString>

#include <cstdint>

namespace tarsin {

// A line's quantity in the item's base unit: converted when the line is in the item's
// secondary unit and the item has a conversion factor, else unchanged.
std::int64_t lineBaseQuantityMilli(std::int64_t quantityMilli, const QString &unit,
                                   const Item &item);

} // namespace tarsin
