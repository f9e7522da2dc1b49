#pragma once

#include "database/tables/item_tables.h"

#include <QString>

#include <vector>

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

// The rows of the history, newest first as given, closed by the item's opening stock when it
// has one (it is no movement of its own), so that the rows add up to the stock.
std::vector<StockMovement> stockHistoryMovements(std::vector<StockMovement> movements,
                                                 const Item &item);

} // namespace tarsin
