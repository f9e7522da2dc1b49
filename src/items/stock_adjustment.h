#pragma once

#include "database/tables/item_tables.h"
#include "items/stock_movement_labels.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarsin {

enum class StockAdjustmentDirection { add, reduce };

// Whether the item has a secondary unit that converts (a name and a factor of at least 1).
bool hasConvertibleSecondaryUnit(const Item &item);

// The signed base-unit change of an entered quantity: its absolute value, converted from the
// secondary unit by truncation when asked and the item has a factor, signed by the direction.
// Fails with InvalidArgumentError when the conversion would overflow.
std::int64_t adjustmentDeltaMilli(const Item &item, StockAdjustmentDirection direction,
                                  std::int64_t quantityMilli, bool inSecondaryUnit);

// The entries of the stock adjustment dialog and what follows from them, without a screen.
class StockAdjustmentDialogState final
{
public:
    explicit StockAdjustmentDialogState(Item item);

    const Item &item() const { return m_item; }

    StockAdjustmentDirection direction = StockAdjustmentDirection::add;
    StockAdjustmentReason reason = StockAdjustmentReason::counted;
    QString quantityText;
    QString noteText;
    QString unit;                        // the item's base unit at first
    QDate date;                          // today's IST date at first
    std::optional<QString> batchUuid;    // only used when the item tracks batches
    std::optional<QString> locationUuid; // none = the default location
    QStringList serialUuids;             // the serials a reduction of a tracked item removes
    bool busy = false;

    bool hasSecondaryUnit() const;
    bool usesSecondaryUnit() const;
    std::int64_t quantityMilli() const; // absolute value of the typed quantity
    std::int64_t previewDeltaMilli() const;
    std::int64_t projectedStockMilli() const;
    bool goesNegative() const;
    // 00:00 IST of the chosen calendar date, as every stored day is.
    std::int64_t dateMillis() const;
    // The batch handed to the save: only for an item that tracks batches.
    std::optional<QString> batchForSave() const;

    // Whether the item's units are counted by their serials.
    bool tracksSerials() const;

    // Why a save may not start ("Enter a quantity to adjust."), or nothing.
    std::optional<QString> saveRefusal() const;

    // The date picker's range: 1 January 2000 to today.
    static QDate firstPickableDate();
    static QDate lastPickableDate();

    // The user's text when the repository wrote nothing because no live goods item matched.
    static QString itemGoneMessage();

private:
    Item m_item;
};

} // namespace tarsin
