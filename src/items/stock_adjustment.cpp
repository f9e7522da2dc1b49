/*
 * Works out what a manual stock adjustment does to an item and whether it may be saved. The dialog
 * state holds the raw entries beside its own copy of the item, and derives quantity, signed change
 * and projected stock from them on each call, so nothing needs refreshing after an edit. The
 * conversion itself is a free function that throws on overflow; the preview turns that into 0,
 * while other callers get the exception.
 */
#include "items/stock_adjustment.h"

#include "items/item_errors.h"
#include "shared/clock.h"
#include "shared/invalid_argument_error.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"

#include <limits>

namespace tarsin {

namespace {

// The smallest 64-bit value has no positive counterpart, so it is refused before the negation.
std::int64_t absoluteQuantity(std::int64_t quantityMilli)
{
    if (quantityMilli == std::numeric_limits<std::int64_t>::min()) {
        throw InvalidArgumentError(QStringLiteral("quantityMilli"), QString::number(quantityMilli),
                                   QStringLiteral("quantity too large"));
    }
    return quantityMilli < 0 ? -quantityMilli : quantityMilli;
}

} // namespace

bool hasConvertibleSecondaryUnit(const Item &item)
{
    return item.secondaryUnit && !item.secondaryUnit->isEmpty() && item.conversionFactorMilli >= 1;
}

std::int64_t adjustmentDeltaMilli(const Item &item, StockAdjustmentDirection direction,
                                  std::int64_t quantityMilli, bool inSecondaryUnit)
{
    std::int64_t q = absoluteQuantity(quantityMilli);
    // Both figures are in thousandths, so their product is divided by 1000 once: 2500 at a factor
    // of 12000 gives 30000. Truncation can leave nothing: 1 at a factor of 500 gives 0.
    if (inSecondaryUnit && item.conversionFactorMilli > 0) {
        std::int64_t product = 0;
        if (__builtin_mul_overflow(q, item.conversionFactorMilli, &product)) {
            throw InvalidArgumentError(QStringLiteral("quantityMilli"),
                                       QString::number(quantityMilli),
                                       QStringLiteral("quantity too large"));
        }
        q = product / 1000;
    }
    return direction == StockAdjustmentDirection::reduce ? -q : q;
}

// The unit is copied before the item is moved from, which holds because m_item is declared after
// unit in the class.
StockAdjustmentDialogState::StockAdjustmentDialogState(Item item)
    : unit(item.unit)
    , date(istDateTimeFromMillis(nowUtcMillis()).date())
    , m_item(std::move(item))
{
}

bool StockAdjustmentDialogState::hasSecondaryUnit() const
{
    return hasConvertibleSecondaryUnit(m_item);
}

bool StockAdjustmentDialogState::usesSecondaryUnit() const
{
    // The first test also guards the dereference, since it is false for an item without a
    // secondary unit.
    return hasSecondaryUnit() && unit == *m_item.secondaryUnit;
}

std::int64_t StockAdjustmentDialogState::quantityMilli() const
{
    return absoluteQuantity(readQuantityOrBlank(quantityText).value_or(0));
}

std::int64_t StockAdjustmentDialogState::previewDeltaMilli() const
{
    // quantityMilli() is called inside the try because it can throw too, for the smallest value.
    try {
        return adjustmentDeltaMilli(m_item, direction, quantityMilli(), usesSecondaryUnit());
    } catch (const InvalidArgumentError &) {
        return 0;
    }
}

std::int64_t StockAdjustmentDialogState::projectedStockMilli() const
{
    return m_item.currentStockMilli + previewDeltaMilli();
}

bool StockAdjustmentDialogState::goesNegative() const
{
    // An item whose stock is already below zero is not flagged until the entries amount to a
    // change.
    return previewDeltaMilli() != 0 && projectedStockMilli() < 0;
}

std::int64_t StockAdjustmentDialogState::dateMillis() const
{
    return istMidnightMillis(date.year(), date.month(), date.day());
}

std::optional<QString> StockAdjustmentDialogState::batchForSave() const
{
    // A batch left in the entry is dropped for an item that does not track batches.
    return m_item.trackBatches ? batchUuid : std::nullopt;
}

std::optional<QString> StockAdjustmentDialogState::saveRefusal() const
{
    // The order matters: quantityMilli() reads unreadable text as 0 and drops the sign, so both
    // cases need their own message before the zero test.
    const std::optional<std::int64_t> typed = readQuantityOrBlank(quantityText);
    if (!typed)
        return unreadableFigureMessage(QStringLiteral("Quantity"), quantityText);
    if (*typed < 0)
        return QStringLiteral("Quantity cannot be negative: choose Add or Reduce instead.");
    // A secondary-unit quantity that converts to nothing would save an empty movement.
    if (quantityMilli() == 0 || previewDeltaMilli() == 0)
        return EmptyAdjustmentException().message();
    if (tracksSerials()) {
        const QString name = QLatin1Char('"') + m_item.name + QLatin1Char('"');
        if (direction == StockAdjustmentDirection::add)
            return name + QStringLiteral(" is serial-tracked: new units come in on a purchase "
                                         "bill, with one serial number per unit.");
        // Adding has returned above, so the change is negative here and its negation is the amount
        // removed. A change of -3000 needs 3 serials; -2500 leaves a remainder of 500 and is
        // refused.
        const std::int64_t units = -previewDeltaMilli() / 1000;
        if (-previewDeltaMilli() % 1000 != 0 || serialUuids.size() != units)
            return QStringLiteral("Pick one serial for each unit this reduction removes.");
    }
    return std::nullopt;
}

bool StockAdjustmentDialogState::tracksSerials() const
{
    return m_item.trackSerials && !m_item.isService;
}

QDate StockAdjustmentDialogState::firstPickableDate()
{
    return QDate(2000, 1, 1);
}

QDate StockAdjustmentDialogState::lastPickableDate()
{
    // Read from the clock on each call, so the range moves on when the IST day changes while the
    // dialog is open.
    return istDateTimeFromMillis(nowUtcMillis()).date();
}

QString StockAdjustmentDialogState::itemGoneMessage()
{
    return QStringLiteral("Could not adjust stock: the item was deleted or is now a service.");
}

} // namespace tarsin
