#pragma once

#include "database/tables/item_tables.h"

#include <QString>

#include <optional>

namespace tarsin {

enum class StockAdjustmentReason { counted, damaged, expired, other };

// The stored name ("counted") and the label the user reads ("Physical count").
QString storedName(StockAdjustmentReason reason);
QString label(StockAdjustmentReason reason);
std::optional<StockAdjustmentReason> adjustmentReasonFromStoredName(const QString &name);

// The reason text of an adjustment: the stored name, then ": " and the trimmed note if any.
QString adjustmentReasonText(StockAdjustmentReason reason, const QString &note);

// A stored reason text read back; transfer texts and unknown heads come back as a note.
struct ParsedAdjustmentReason
{
    std::optional<StockAdjustmentReason> reason;
    QString note;

    QString label() const;
    bool operator==(const ParsedAdjustmentReason &) const = default;
};

ParsedAdjustmentReason parseAdjustmentReason(const std::optional<QString> &text);

enum class MovementKindIcon { flag, pointOfSale, undo, truck, tune, swapVert };

struct MovementKindLabel
{
    MovementKindIcon icon;
    QString label;
    bool operator==(const MovementKindLabel &) const = default;
};

MovementKindLabel movementKindLabel(const StockMovement &movement);

} // namespace tarsin
