#pragma once

#include "database/tables/item_tables.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

// One line of the editor as typed. Texts stay as the user typed them; the figures are read
// from them on demand, so a half-typed number never loses what was on screen.
struct EditorLineRow
{
    std::uint64_t key = 0; // stable while the row lives, for the views' bookkeeping
    QString itemText;
    QString quantityText = QStringLiteral("1");
    QString rateText;
    QString discountText;
    std::optional<Item> item;
    std::int64_t gstRateBps = 1800;
    std::int64_t cessRateBps = 0;
    QString unit = QStringLiteral("pcs");
    std::optional<QString> hsnCode;
    bool rateEditedByHand = false;
    std::optional<QString> pickedBatchUuid;   // sales side
    QString batchNumberText;                  // purchase side
    std::optional<std::int64_t> batchExpiry;  // purchase side
    QString serialNumbersText;                // captureNumbers
    QStringList pickedSerials;                // pick modes, insertion order, no repeats
    QHash<QString, QString> rateMemoryByUnit; // unit -> rate text last typed in it
};

// An additional charge as typed.
struct EditorChargeRow
{
    std::uint64_t key = 0;
    QString nameText;
    QString amountText;
    QString sacText;
    std::int64_t gstRateBps = 1800;
};

// A figure typed in the editor: blanks around it and grouping commas do not count
// ("1,25,000.50"), empty text is 0, and text that still is no number gives nothing.
std::optional<std::int64_t> editorAmountPaise(const QString &text);
std::optional<std::int64_t> editorQuantityMilli(const QString &text);

// Typed figures the line cannot use as they stand: unreadable, negative, or a discount above
// 100 %. The view marks the field and the save refuses the line; the figures below count them
// as 0.
bool lineQuantityIsWrong(const EditorLineRow &row);
bool lineRateIsWrong(const EditorLineRow &row);
bool lineDiscountIsWrong(const EditorLineRow &row);
bool chargeAmountIsWrong(const EditorChargeRow &row);

std::int64_t lineQuantityMilli(const EditorLineRow &row);
std::int64_t lineRatePaise(const EditorLineRow &row);
std::int64_t lineDiscountBps(const EditorLineRow &row);
// quantity × rate before discount, (q × r + 500) ÷ 1000; saturates instead of overflowing.
std::int64_t lineAmountPaise(const EditorLineRow &row);
// The discount percent of the amount, rounded and kept within 0 ... amount.
std::int64_t lineDiscountPaise(const EditorLineRow &row);
QString lineDescription(const EditorLineRow &row);
bool lineHasContent(const EditorLineRow &row);
bool lineUsesSecondaryUnit(const EditorLineRow &row);
std::int64_t lineBaseQuantityMilli(const EditorLineRow &row);
// Content, a quantity above 0, a rate of at least 0 and no wrong figure: the row counts for
// totals and drafts.
bool lineIsPriceable(const EditorLineRow &row);
// Whole units for serials: the base quantity with its fraction dropped.
std::int64_t lineSerialUnits(const EditorLineRow &row);

// The serials line `row` may pick from those listed for its item: the ones in stock (sold
// ones when `pickSold`, for returns) that no other line of this bill picked, so a unit is never
// offered, or picked first, twice.
std::vector<ItemSerial> serialsOfferedToLine(const std::vector<EditorLineRow> &rows,
                                             std::size_t row, const std::vector<ItemSerial> &listed,
                                             bool pickSold);

std::int64_t chargeAmountPaise(const EditorChargeRow &row);
bool chargeRowHasContent(const EditorChargeRow &row);
// A named charge above 0: it counts for totals and drafts.
bool chargeCounts(const EditorChargeRow &row);

// The GST choices of lines and charges, in menu order: "Exempt", "5%", "12%", "18%", "28%".
struct GstRateChoice
{
    QString label;
    std::int64_t bps = 0;
};
const std::vector<GstRateChoice> &gstRateChoices();
// The choices, plus `current` labelled as a percent when it is none of them.
std::vector<GstRateChoice> gstRateChoicesWith(std::int64_t current);
// Basis points as a percent without trailing zeros: 300 gives "3%", 1250 "12.5%".
QString bpsPercentText(std::int64_t bps);

// (a × b + 500) ÷ 1000 without overflow: results beyond the range saturate.
std::int64_t milliProduct(std::int64_t a, std::int64_t b);
// Paise as rupees with exactly two decimals (1250 gives "12.50").
QString rupeesText(std::int64_t paise);

} // namespace tarsin
