/*
 * Translates adjustment reasons between enum, stored text and label, and picks the label and icon
 * of a stock movement. Writing joins the stored name and the note with a colon; parsing splits at
 * the first colon and accepts the head only if it is a known stored name. Other text is kept whole
 * as a note, so nothing the user wrote is lost on display.
 */
#include "items/stock_movement_labels.h"

#include <array>

namespace tarsin {

namespace {

struct ReasonText
{
    StockAdjustmentReason reason;
    const char16_t *stored;
    const char16_t *label;
};

// The rows must stay in the order of the enum, because textOfStockMovementLabels uses the enum
// value as the index. The second column is what gets written into reason texts: after a change
// there, texts saved earlier would read back as plain notes.
constexpr std::array<ReasonText, 4> kReasons{{
    {StockAdjustmentReason::counted, u"counted", u"Physical count"},
    {StockAdjustmentReason::damaged, u"damaged", u"Damaged"},
    {StockAdjustmentReason::expired, u"expired", u"Expired"},
    {StockAdjustmentReason::other, u"other", u"Other"},
}};

const ReasonText &textOfStockMovementLabels(StockAdjustmentReason reason)
{
    return kReasons[static_cast<std::size_t>(reason)];
}

} // namespace

QString storedName(StockAdjustmentReason reason)
{
    return QString::fromUtf16(textOfStockMovementLabels(reason).stored);
}

QString label(StockAdjustmentReason reason)
{
    return QString::fromUtf16(textOfStockMovementLabels(reason).label);
}

std::optional<StockAdjustmentReason> adjustmentReasonFromStoredName(const QString &name)
{
    for (const ReasonText &text : kReasons) {
        if (name == QStringView(text.stored))
            return text.reason;
    }
    return std::nullopt;
}

QString adjustmentReasonText(StockAdjustmentReason reason, const QString &note)
{
    const QString trimmed = note.trimmed();
    if (trimmed.isEmpty())
        return storedName(reason);
    // Damaged with the note " wet box " gives "damaged: wet box".
    return storedName(reason) + QStringLiteral(": ") + trimmed;
}

ParsedAdjustmentReason parseAdjustmentReason(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return {};
    // Only the first colon splits, so "damaged: box: wet" keeps the note "box: wet".
    const qsizetype colon = trimmed.indexOf(u':');
    const QString head = colon < 0 ? trimmed : trimmed.left(colon).trimmed();
    const QString tail = colon < 0 ? QString() : trimmed.mid(colon + 1).trimmed();
    if (const auto reason = adjustmentReasonFromStoredName(head))
        return {reason, tail};
    // The whole text comes back, not just the tail, since an unknown head is part of the message.
    return {std::nullopt, trimmed};
}

QString ParsedAdjustmentReason::label() const
{
    if (reason) {
        // The namespace is spelled out because the member label() hides the free function of that
        // name.
        if (note.isEmpty())
            return tarsin::label(*reason);
        return tarsin::label(*reason) + QStringLiteral(" \u2014 ") + note;
    }
    return note.isEmpty() ? QStringLiteral("Adjustment") : note;
}

MovementKindLabel movementKindLabel(const StockMovement &movement)
{
    const QString &type = movement.movementType;
    if (type == u"opening")
        return {MovementKindIcon::flag, QStringLiteral("Opening")};
    if (type == u"sale") {
        // Sales and their returns share one type and are told apart by sign: -2000 is a sale, 2000
        // a sales return.
        if (movement.baseQuantityMilli < 0)
            return {MovementKindIcon::pointOfSale, QStringLiteral("Sale")};
        return {MovementKindIcon::undo, QStringLiteral("Sales return")};
    }
    if (type == u"purchase")
        return {MovementKindIcon::truck, QStringLiteral("Purchase")};
    if (type == u"adjustment")
        return {MovementKindIcon::tune, QStringLiteral("Adjustment")};
    // A type without a case here is shown under its own stored text.
    return {MovementKindIcon::swapVert, type};
}

} // namespace tarsin
