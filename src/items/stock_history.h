#pragma once

#include "database/tables/item_tables.h"

#include <QString>

namespace tarsin {

// The texts of one row of an item's stock history.
struct StockMovementLine
{
    QString kind;     // the movement kind's label
    QString subtitle; // the date, then "  ·  " and the detail when there is one
    QString quantity; // "+" or "−", the size and the unit
    bool isIncrease = true;
};

StockMovementLine stockMovementLine(const StockMovement &movement, const QString &unit);

} // namespace tarsin
