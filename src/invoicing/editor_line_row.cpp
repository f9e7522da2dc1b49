/*
 * Reads the typed texts of a line or charge as integer figures and decides whether the row is
 * wrong, blank or ready to count. Figures are parsed from the text again at each call, so nothing
 * is cached and no order of calls matters. The checks ending in IsWrong tell unreadable text from
 * a real 0, which the figure functions cannot, since they give 0 for both. Amount, discount and
 * base quantity are then computed from those figures.
 */
#include "invoicing/editor_line_row.h"

#include "items/item_serials_dao.h"
#include "shared/money_format.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace tarsin {

namespace {
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
} // namespace

std::int64_t milliProduct(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    // The room for the added 500 is tested before the addition, since signed overflow is
    // undefined. The signs of the factors choose the end of the range, because a wrapped product
    // no longer shows its own.
    if (__builtin_mul_overflow(a, b, &product) || product > kMax - 500)
        return (a < 0) != (b < 0) ? kMin / 1000 : kMax / 1000;
    // 1.5 units at 3.33 rupees are 1500 × 333 = 499500, and the 500 lifts that to 500 paise
    // instead of 499.
    return (product + 500) / 1000;
}

QString rupeesText(std::int64_t paise)
{
    const bool negative = paise < 0;
    // Unsigned, so the most negative value has a magnitude too.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
    const std::uint64_t cents = magnitude % 100;
    // The sign is written apart from the digits, so -5 paise gives "-0.05"; the pad keeps 1205
    // from reading "12.5".
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') + (cents < 10 ? QStringLiteral("0") : QString()) +
           QString::number(cents);
}

const std::vector<GstRateChoice> &gstRateChoices()
{
    static const std::vector<GstRateChoice> choices{
        {QStringLiteral("Exempt"), 0}, {QStringLiteral("5%"), 500},   {QStringLiteral("12%"), 1200},
        {QStringLiteral("18%"), 1800}, {QStringLiteral("28%"), 2800},
    };
    return choices;
}

std::vector<GstRateChoice> gstRateChoicesWith(std::int64_t current)
{
    // A copy, so an extra rate never gets into the shared static list.
    std::vector<GstRateChoice> choices = gstRateChoices();
    if (std::none_of(choices.begin(), choices.end(),
                     [current](const GstRateChoice &c) { return c.bps == current; }))
        choices.push_back({bpsPercentText(current), current});
    return choices;
}

QString bpsPercentText(std::int64_t bps)
{
    QString text = QString::number(bps / 100);
    const std::int64_t rest = bps % 100 < 0 ? -(bps % 100) : bps % 100;
    if (rest != 0) {
        // Padding comes before trimming: 1205 leaves 5, which becomes "05" and gives "12.05%",
        // while 1250 leaves "50" and gives "12.5%".
        QString digits = QString::number(rest).rightJustified(2, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text + QLatin1Char('%');
}

namespace {

bool isNegativeOrUnreadable(const std::optional<std::int64_t> &value)
{
    return !value || *value < 0;
}

} // namespace

std::optional<std::int64_t> editorAmountPaise(const QString &text)
{
    return readAmountOrBlank(text);
}

std::optional<std::int64_t> editorQuantityMilli(const QString &text)
{
    return readQuantityOrBlank(text);
}

std::vector<ItemSerial> serialsOfferedToLine(const std::vector<EditorLineRow> &rows,
                                             std::size_t row, const std::vector<ItemSerial> &listed,
                                             bool pickSold)
{
    const QString wantedStatus = pickSold ? ItemSerialsDao::kSold : ItemSerialsDao::kInStock;
    QSet<QString> elsewhere;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The line's own picks are kept out of this set, so they stay on offer to it.
        if (i != row)
            elsewhere.unite(
                QSet<QString>(rows[i].pickedSerials.begin(), rows[i].pickedSerials.end()));
    }
    std::vector<ItemSerial> offered;
    for (const ItemSerial &serial : listed) {
        if (serial.status == wantedStatus && !serial.deletedAt && !elsewhere.contains(serial.uuid))
            offered.push_back(serial);
    }
    return offered;
}

bool lineQuantityIsWrong(const EditorLineRow &row)
{
    return isNegativeOrUnreadable(editorQuantityMilli(row.quantityText));
}

bool lineRateIsWrong(const EditorLineRow &row)
{
    return isNegativeOrUnreadable(editorAmountPaise(row.rateText));
}

bool lineDiscountIsWrong(const EditorLineRow &row)
{
    // A percent with two decimals has the scale of rupees in paise, so the same reader turns
    // "12.5" into 1250 basis points.
    const std::optional<std::int64_t> bps = editorAmountPaise(row.discountText);
    return isNegativeOrUnreadable(bps) || *bps > 10000;
}

bool chargeAmountIsWrong(const EditorChargeRow &row)
{
    return isNegativeOrUnreadable(editorAmountPaise(row.amountText));
}

std::int64_t lineQuantityMilli(const EditorLineRow &row)
{
    return editorQuantityMilli(row.quantityText).value_or(0);
}

std::int64_t lineRatePaise(const EditorLineRow &row)
{
    return editorAmountPaise(row.rateText).value_or(0);
}

std::int64_t lineDiscountBps(const EditorLineRow &row)
{
    return editorAmountPaise(row.discountText).value_or(0);
}

std::int64_t lineAmountPaise(const EditorLineRow &row)
{
    return milliProduct(lineQuantityMilli(row), lineRatePaise(row));
}

std::int64_t lineDiscountPaise(const EditorLineRow &row)
{
    // 999 paise at 1250 basis points give (1248750 + 5000) / 10000 = 125 paise.
    const std::int64_t amount = lineAmountPaise(row);
    const std::int64_t bps = lineDiscountBps(row);
    std::int64_t product = 0;
    std::int64_t discount = 0;
    if (__builtin_mul_overflow(amount, bps, &product) || product > kMax - 5000)
        discount = amount > 0 && bps > 0 ? amount : 0;
    else
        discount = (product + 5000) / 10000;
    // A discount above 100 % is cut to the amount. The upper bound is never below 0, because
    // std::clamp is undefined when its bounds cross, as a negative amount would make them.
    return std::clamp<std::int64_t>(discount, 0, std::max<std::int64_t>(amount, 0));
}

QString lineDescription(const EditorLineRow &row)
{
    return row.item ? row.item->name : row.itemText.trimmed();
}

bool lineHasContent(const EditorLineRow &row)
{
    return row.item.has_value() || !row.itemText.trimmed().isEmpty();
}

bool lineUsesSecondaryUnit(const EditorLineRow &row)
{
    return row.item && row.item->secondaryUnit && !row.item->secondaryUnit->isEmpty() &&
           row.unit == *row.item->secondaryUnit && row.item->conversionFactorMilli > 0;
}

std::int64_t lineBaseQuantityMilli(const EditorLineRow &row)
{
    const std::int64_t quantity = lineQuantityMilli(row);
    // 2 boxes of 12 pieces are 2000 × 12000 thousandths, which milliProduct brings back to 24000,
    // or 24 pieces.
    return lineUsesSecondaryUnit(row) ? milliProduct(quantity, row.item->conversionFactorMilli)
                                      : quantity;
}

bool lineIsPriceable(const EditorLineRow &row)
{
    // The checks are needed beside the figures: an unreadable rate reads as 0 and would otherwise
    // pass as a free line.
    return lineHasContent(row) && lineQuantityMilli(row) > 0 && lineRatePaise(row) >= 0 &&
           !lineQuantityIsWrong(row) && !lineRateIsWrong(row) && !lineDiscountIsWrong(row);
}

std::int64_t lineSerialUnits(const EditorLineRow &row)
{
    return std::max<std::int64_t>(lineBaseQuantityMilli(row) / 1000, 0);
}

std::int64_t chargeAmountPaise(const EditorChargeRow &row)
{
    return editorAmountPaise(row.amountText).value_or(0);
}

bool chargeRowHasContent(const EditorChargeRow &row)
{
    return !row.nameText.trimmed().isEmpty() || !row.amountText.trimmed().isEmpty();
}

bool chargeCounts(const EditorChargeRow &row)
{
    // An unreadable amount reads as 0 here, so such a charge does not count, though
    // chargeRowHasContent holds for it.
    return !row.nameText.trimmed().isEmpty() && chargeAmountPaise(row) > 0;
}

} // namespace tarsin
