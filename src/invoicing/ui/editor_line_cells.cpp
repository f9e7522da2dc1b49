/*
 * Turns one line of the bill into column rectangles and ready-made cell texts, so that heading,
 * drawn lines and edited line agree on both. Widths start from EditorLineColumns, may be cut by
 * dropEditorLineColumns, and become rectangles in editorLineCells, which gives the item column the
 * space left over. Texts start from editorLineShown, which copies what a line shows out of the
 * state, and editorLineCellText picks a column's text from that copy. Nothing is kept between
 * calls.
 */
#include "invoicing/ui/editor_line_cells.h"

#include "invoicing/editor_line_row.h"
#include "invoicing/invoice_editor_state.h"
#include "shared/money_format.h"

#include <algorithm>

namespace tarsin {

int EditorLineColumns::width(EditorLineColumn column) const
{
    switch (column) {
    case EditorLineColumn::Number:
        return number;
    case EditorLineColumn::Item:
        // The zero keeps the item column out of the sum in editorLineFixedWidth; its real width is
        // worked out in editorLineCells.
        return 0;
    case EditorLineColumn::Quantity:
        return quantity;
    case EditorLineColumn::Unit:
        return 72;
    case EditorLineColumn::Rate:
        return rate;
    case EditorLineColumn::Wholesale:
        return wholesale;
    case EditorLineColumn::Discount:
        return discount;
    case EditorLineColumn::Gst:
        return gst;
    case EditorLineColumn::Taxable:
        return taxable;
    case EditorLineColumn::Amount:
        return amount;
    case EditorLineColumn::Remove:
        return 40;
    }
    return 0;
}

// Gives a reference, so the caller can change the width in place. A column without its own case
// here ends up at the rate's width.
int &EditorLineColumns::widthOf(EditorLineColumn column)
{
    switch (column) {
    case EditorLineColumn::Quantity:
        return quantity;
    case EditorLineColumn::Discount:
        return discount;
    case EditorLineColumn::Taxable:
        return taxable;
    case EditorLineColumn::Amount:
        return amount;
    default:
        return rate;
    }
}

int editorColumnInset(EditorLineColumn column)
{
    switch (column) {
    case EditorLineColumn::Item:
    case EditorLineColumn::Quantity:
    case EditorLineColumn::Rate:
    case EditorLineColumn::Discount:
        return kEditorFieldInset;
    case EditorLineColumn::Unit:
    case EditorLineColumn::Gst:
        return kEditorChoiceInset;
    default:
        return 0;
    }
}

int editorLineFixedWidth(const EditorLineColumns &columns)
{
    // With the default widths the columns add up to 680, and two margins of 24 make 728.
    int total = 2 * kEditorLineMargin;
    for (int i = 0; i < kEditorLineColumnCount; ++i)
        total += columns.width(EditorLineColumn(i));
    return total;
}

void dropEditorLineColumns(EditorLineColumns &columns, int room, bool wholesaleShown)
{
    // Measured afresh on each call, so every column set to 0 counts at once. By default 728 + 150
    // = 878 is needed: a room of 800 drops taxable, reaches 780 and stops there with the number
    // kept.
    const auto fits = [&] { return editorLineFixedWidth(columns) + kEditorItemMinWidth <= room; };
    for (int *column : {&columns.taxable, &columns.number}) {
        if (fits())
            return;
        *column = 0;
    }
    if (!fits() && !wholesaleShown)
        columns.wholesale = 0;
}

std::array<QRect, kEditorLineColumnCount> editorLineCells(const EditorLineColumns &columns,
                                                          int width, int height)
{
    std::array<QRect, kEditorLineColumnCount> cells;
    // At a width of 1000 the item gets 1000 - 728 = 272. At 700 it stays at 150, and the cells run
    // past the given width.
    const int item = std::max(kEditorItemMinWidth, width - editorLineFixedWidth(columns));
    int x = kEditorLineMargin;
    for (int i = 0; i < kEditorLineColumnCount; ++i) {
        const EditorLineColumn column = EditorLineColumn(i);
        // A left-out column still gets its entry, 0 wide, so the array can be indexed by column
        // and a hit test never lands on it.
        const int w = column == EditorLineColumn::Item ? item : columns.width(column);
        cells[std::size_t(i)] = QRect(x, 0, w, height);
        x += w;
    }
    return cells;
}

EditorLineShown editorLineShown(const InvoiceEditorState &state, int row)
{
    // The row must exist: nothing here checks it, and both sync methods do so before calling.
    const EditorLineRow &line = state.lineRows()[std::size_t(row)];
    EditorLineShown shown;
    shown.itemText = line.itemText;
    shown.quantityText = line.quantityText;
    shown.rateText = line.rateText;
    shown.discountText = line.discountText;
    shown.units = state.lineUnitChoices(row);
    shown.unit = line.unit;
    shown.gstRateBps = line.gstRateBps;
    shown.quantityWrong = lineQuantityIsWrong(line);
    shown.rateWrong = lineRateIsWrong(line);
    shown.discountWrong = lineDiscountIsWrong(line);
    shown.wholesale = state.isWholesaleBadgeShown(row);
    const auto &results = state.totals().rows;
    // Totals may hold fewer rows than the table; the result then stays empty and the money cells
    // show a dash.
    if (std::size_t(row) < results.size())
        shown.result = results[std::size_t(row)];
    if (line.item) {
        shown.itemId = line.item->id;
        shown.tracksBatches = line.item->trackBatches;
        shown.tracksSerials = line.item->trackSerials;
    }
    shown.pickedBatch = line.pickedBatchUuid;
    shown.batchNumberText = line.batchNumberText;
    shown.batchExpiry = line.batchExpiry;
    shown.serialNumbersText = line.serialNumbersText;
    shown.pickedSerials = line.pickedSerials;
    shown.serialUnits = lineSerialUnits(line);
    shown.stockWarning = state.lineStockWarning(row);
    return shown;
}

QString editorLineCellText(const EditorLineShown &line, EditorLineColumn column)
{
    switch (column) {
    case EditorLineColumn::Number:
    case EditorLineColumn::Remove:
        // Both are drawn by the views themselves, from the row's position and a fixed sign.
        return {};
    case EditorLineColumn::Item:
        return line.itemText;
    case EditorLineColumn::Quantity:
        return line.quantityText;
    case EditorLineColumn::Unit:
        return line.unit;
    case EditorLineColumn::Rate:
        return line.rateText;
    case EditorLineColumn::Wholesale:
        return line.wholesale ? QStringLiteral("WS") : QString();
    case EditorLineColumn::Discount:
        return line.discountText;
    case EditorLineColumn::Gst:
        for (const GstRateChoice &choice : gstRateChoicesWith(line.gstRateBps)) {
            if (choice.bps == line.gstRateBps)
                return choice.label;
        }
        return {};
    case EditorLineColumn::Taxable:
        return line.result ? formatMoney(line.result->taxablePaise) : QStringLiteral("—");
    case EditorLineColumn::Amount:
        return line.result ? formatMoney(line.result->lineTotalPaise) : QStringLiteral("—");
    }
    return {};
}

QString editorLineTaxableTip(const EditorLineShown &line)
{
    if (!line.result)
        return {};
    return QStringLiteral("Taxable ") + formatMoney(line.result->taxablePaise);
}

} // namespace tarsin
