#pragma once

#include "invoicing/gst_calculator.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace tarsin {

class InvoiceEditorState;

// The columns of the line table, left to right.
enum class EditorLineColumn {
    Number,
    Item,
    Quantity,
    Unit,
    Rate,
    Wholesale,
    Discount,
    Gst,
    Taxable,
    Amount,
    Remove,
};
inline constexpr int kEditorLineColumnCount = 11;

// The widths of the columns, shared by the heading, the line being edited and the lines drawn
// around it. The item column takes what is left, at least kEditorItemMinWidth; a column 0 wide
// is left out.
struct EditorLineColumns
{
    int number = 30;
    int quantity = 66;
    int rate = 90;
    int discount = 56;
    int taxable = 98;
    int amount = 108;
    int wholesale = 28;
    int gst = 92; // 0 where the shop charges no GST

    int width(EditorLineColumn column) const; // 0 for the item column
    // The width of a figure column (quantity, rate, discount, taxable, amount).
    int &widthOf(EditorLineColumn column);
    bool operator==(const EditorLineColumns &) const = default;
};

inline constexpr int kEditorLineMargin = 24; // both ends of every line and of the heading
// The item column's width where the window has room, and the least it narrows to (its name
// elided, whole in the line's tooltip) so that the figures keep theirs.
inline constexpr int kEditorItemRoomyWidth = 220;
inline constexpr int kEditorItemMinWidth = 150;
inline constexpr int kEditorFieldInset = 15;  // from a typed cell's edge to its text
inline constexpr int kEditorChoiceInset = 13; // the same for a drop-down's cell
// How far a column's text lies from its cell's edge, in the heading as in the lines.
int editorColumnInset(EditorLineColumn column);

// Every column but the item column, with the two margins.
int editorLineFixedWidth(const EditorLineColumns &columns);
// Where the lines have less than `room` px with the item column at its least, leaves out the
// columns a clerk can best do without, lowest first: the line's taxable value (the totals hold
// the bill's, the amount's tooltip the line's), the line number, then the wholesale badge while
// no line shows it. What still does not fit scrolls sideways.
void dropEditorLineColumns(EditorLineColumns &columns, int room, bool wholesaleShown);
// The cells of a line `width` wide, `height` high.
std::array<QRect, kEditorLineColumnCount> editorLineCells(const EditorLineColumns &columns,
                                                          int width, int height);

// What one line shows, read from the state. Two equal values show the same, so a view that
// kept the last one has nothing to do when the state gives it again.
struct EditorLineShown
{
    QString itemText;
    QString quantityText;
    QString rateText;
    QString discountText;
    QStringList units;
    QString unit;
    std::int64_t gstRateBps = 0;
    bool quantityWrong = false;
    bool rateWrong = false;
    bool discountWrong = false;
    bool wholesale = false;
    std::optional<GstLineResult> result;
    std::optional<std::int64_t> itemId;
    bool tracksBatches = false;
    bool tracksSerials = false;
    std::optional<QString> pickedBatch;
    QString batchNumberText;
    std::optional<std::int64_t> batchExpiry;
    QString serialNumbersText;
    QStringList pickedSerials;
    std::int64_t serialUnits = 0;
    QString stockWarning;

    bool operator==(const EditorLineShown &) const = default;
};
EditorLineShown editorLineShown(const InvoiceEditorState &state, int row);

// The text a cell shows: the typed texts, the unit, the GST choice's label, the taxable value
// and amount ("—" while the line is not priced), "WS" when the wholesale rate applies.
QString editorLineCellText(const EditorLineShown &line, EditorLineColumn column);
// The line's taxable value where its column is left out: "Taxable ₹…", empty while unpriced.
QString editorLineTaxableTip(const EditorLineShown &line);

} // namespace tarsin
