#pragma once

#include "invoicing/editor_line_row.h"
#include "invoicing/invoice_drafts.h"
#include "invoicing/invoice_editor_mode.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarsin {

// The field of a line that a refusal points at.
enum class EditorLineField {
    Item,
    Quantity,
    Rate,
    Discount,
};

// The first row the save refuses, with the message the user sees and the field to correct.
struct EditorLineError
{
    int row = 0;
    QString message;
    EditorLineField field = EditorLineField::Quantity;

    bool operator==(const EditorLineError &) const = default;
};

// Rows without content are skipped; quantity is checked before rate. A line without an item
// needs a typed rate: an item search left half-typed is not a line at ₹0.
std::optional<EditorLineError> validateEditorLines(const std::vector<EditorLineRow> &rows);

// The first named charge whose amount cannot be read or is negative.
struct EditorChargeError
{
    int index = 0;
    QString message;

    bool operator==(const EditorChargeError &) const = default;
};
std::optional<EditorChargeError> validateEditorCharges(const std::vector<EditorChargeRow> &charges);

// Split on every run of newlines and commas, pieces trimmed, empty pieces dropped.
QStringList parseSerialNumbers(const QString &text);

std::optional<LineBatchSelection> batchSelectionFromRow(const EditorLineRow &row,
                                                        BatchFieldKind kind);
std::optional<LineSerialSelection> serialSelectionFromRow(const EditorLineRow &row,
                                                          SerialCaptureMode mode);
InvoiceLineDraft lineDraftFromRow(const EditorLineRow &row, bool pricesIncludeGst,
                                  InvoiceEditorMode mode);
// One draft per row that counts, in display order.
std::vector<InvoiceLineDraft> collectLineDrafts(const std::vector<EditorLineRow> &rows,
                                                bool pricesIncludeGst, InvoiceEditorMode mode);
std::vector<InvoiceChargeDraft> collectChargeDrafts(const std::vector<EditorChargeRow> &charges,
                                                    bool pricesIncludeGst);

// None when the text is empty or not a positive number; else rupees × 100, rounded. Grouping
// commas are allowed.
std::optional<std::int64_t> parseAdvancePaise(const QString &text);
// Why an advance typed cannot be noted, when it cannot.
std::optional<QString> advanceProblem(const QString &text);
// "Against invoice " / "Against purchase " + the trimmed number; none when it is blank.
std::optional<QString> againstInvoiceNote(const QString &text);
std::optional<QString> againstPurchaseNote(const QString &text);

// A stored line's discount back as the percent text the user would type: empty for none,
// else the basis points as a percent without trailing zeros (1250 gives "12.5").
QString restoredDiscountText(std::int64_t discountPaise, std::int64_t quantityMilli,
                             std::int64_t ratePaise);

} // namespace tarsin
