/*
 * Builds the texts of an item's stock history and closes the list with its opening stock. The
 * opening row is made up in memory as a movement of type "opening", so it passes through the same
 * line formatting and labels as the stored ones.
 */
#include "items/stock_history.h"

#include "items/stock_movement_labels.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"

namespace tarsin {

StockMovementLine stockMovementLine(const StockMovement &movement, const QString &unit)
{
    StockMovementLine line;
    line.kind = movementKindLabel(movement).label;
    QString detail;
    // The type is tested first, so an adjustment shows its parsed reason even if it names an
    // invoice; other movements without an invoice show their raw reason.
    if (movement.movementType == QLatin1String("adjustment"))
        detail = parseAdjustmentReason(movement.reason).label();
    else if (movement.sourceInvoiceUuid)
        detail = QStringLiteral("From an invoice");
    else
        detail = movement.reason.value_or(QString());
    line.subtitle = formatIstDate(movement.createdAt);
    if (!detail.isEmpty())
        line.subtitle += QStringLiteral("  \u00b7  ") + detail;
    // A quantity of 0 counts as an increase and is shown with "+".
    line.isIncrease = movement.baseQuantityMilli >= 0;
    // The magnitude is taken unsigned so that the smallest quantity cannot overflow.
    const std::int64_t q = movement.baseQuantityMilli;
    // The smallest value cannot be negated, so it is formatted as it is and mid(1) drops its
    // leading minus; the sign is put in front below.
    const QString size = q == std::numeric_limits<std::int64_t>::min()
                             ? formatQuantity(q).mid(1)
                             : formatQuantity(q < 0 ? -q : q);
    line.quantity = (line.isIncrease ? QStringLiteral("+") : QStringLiteral("\u2212")) + size +
                    QLatin1Char(' ') + unit;
    return line;
}

std::vector<StockMovement> stockHistoryMovements(std::vector<StockMovement> movements,
                                                 const Item &item)
{
    if (item.openingStockMilli == 0)
        return movements;
    // Appended last because the list runs newest first. An opening of 10000 with movements of
    // -3000 and 2000 makes the rows add up to 9000.
    StockMovement opening;
    opening.itemUuid = item.uuid;
    opening.movementType = QStringLiteral("opening");
    opening.baseQuantityMilli = item.openingStockMilli;
    opening.reason = QStringLiteral("Opening stock");
    opening.createdAt = item.createdAt;
    movements.push_back(std::move(opening));
    return movements;
}

} // namespace tarsin
