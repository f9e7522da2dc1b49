/*
 * Converts line quantities from an item's secondary unit to its base unit, with both quantity and
 * factor in thousandths.
 */
#include "invoicing/line_quantity.h"

namespace tarsin {

std::int64_t lineBaseQuantityMilli(std::int64_t quantityMilli, const QString &unit,
                                   const Item &item)
{
    // Dividing by 1000 removes the extra scale, and adding 500 first rounds to nearest: 1333 at a
    // factor of 1500 gives 2000.
    if (item.secondaryUnit && unit == *item.secondaryUnit && item.conversionFactorMilli > 0)
        return (quantityMilli * item.conversionFactorMilli + 500) / 1000;
    return quantityMilli;
}

} // namespace tarsin
