/*
 * Turns the text and picks of the editor's rows into the drafts a save works with, and words the
 * refusals shown when a row can't be used. The validators return the first problem found, while
 * the collectors drop rows that don't count and report nothing, so validation has to come first
 * for the user to learn of a bad entry. The editor's mode decides whether batches and serials are
 * taken from typed text or from picked records. The last function goes the other way, from a
 * stored discount amount to the percent text of a row. Nothing here keeps state between calls.
 */
#include "invoicing/editor_drafts.h"

#include "shared/money_format.h"
#include "shared/validators.h"

#include <QRegularExpression>

#include <cmath>

namespace tarsin {

std::optional<EditorLineError> validateEditorLines(const std::vector<EditorLineRow> &rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const EditorLineRow &row = rows[i];
        if (!lineHasContent(row))
            continue;
        // Messages count lines from 1 as the user sees them, while the error's row stays a 0-based
        // index into rows; skipped rows still count in both.
        const QString line = QStringLiteral("Line ") + QString::number(i + 1);
        const auto refuse = [&](const QString &what, EditorLineField field) {
            return EditorLineError{int(i), line + what, field};
        };
        if (!editorQuantityMilli(row.quantityText))
            return refuse(QStringLiteral("'s quantity isn't a number"), EditorLineField::Quantity);
        // Runs only once the text has been read as a number, so the two messages stay distinct.
        // The least quantity accepted is 1 milli, a thousandth of a unit.
        if (lineQuantityMilli(row) < 1)
            return refuse(QStringLiteral(" has no quantity"), EditorLineField::Quantity);
        if (!editorAmountPaise(row.rateText))
            return refuse(QStringLiteral("'s rate isn't a number"), EditorLineField::Rate);
        if (lineRatePaise(row) < 0)
            return refuse(QStringLiteral("'s rate can't be negative"), EditorLineField::Quantity);
        // A blank rate gets past the checks above, so it is caught here for a row with no item
        // behind it.
        if (!row.item && row.rateText.trimmed().isEmpty())
            return refuse(
                QStringLiteral(" has no rate — pick an item from the list or type a rate"),
                EditorLineField::Item);
        // The discount is typed as a percent but read with the amount parser, whose hundredths
        // then serve as basis points: "12.5" gives 1250, and the ceiling of 100% is 10000.
        const std::optional<std::int64_t> discount = editorAmountPaise(row.discountText);
        if (!discount)
            return refuse(QStringLiteral("'s discount isn't a number"), EditorLineField::Discount);
        if (*discount < 0)
            return refuse(QStringLiteral("'s discount can't be negative"),
                          EditorLineField::Discount);
        if (*discount > 10000)
            return refuse(QStringLiteral("'s discount can't be more than 100%"),
                          EditorLineField::Discount);
    }
    // An empty list, or one whose rows all lack content, also ends here, so no error doesn't mean
    // there is a line to save.
    return std::nullopt;
}

std::optional<EditorChargeError> validateEditorCharges(const std::vector<EditorChargeRow> &charges)
{
    for (std::size_t i = 0; i < charges.size(); ++i) {
        const EditorChargeRow &charge = charges[i];
        // A charge without a name is never saved, whatever its amount.
        if (charge.nameText.trimmed().isEmpty() || !chargeAmountIsWrong(charge))
            continue;
        const QString lead = QStringLiteral("Charge ") + QString::number(i + 1);
        // The amount is already known to be wrong; whether it can be read at all picks between the
        // two messages.
        return EditorChargeError{int(i), editorAmountPaise(charge.amountText)
                                             ? lead + QStringLiteral("'s amount can't be negative")
                                             : lead + QStringLiteral("'s amount isn't a number")};
    }
    return std::nullopt;
}

// Order and repeated numbers are kept: "A1, A2,,A1" gives A1, A2, A1.
QStringList parseSerialNumbers(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[\\r\\n,]+"));
    QStringList numbers;
    for (const QString &piece : text.split(separators)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            numbers.append(trimmed);
    }
    return numbers;
}

// Gives nothing unless the row's item tracks batches, so batch entries left in a row with another
// item are ignored. A typed batch is carried by number and expiry, a picked one by uuid alone, and
// an expiry without a number is dropped.
std::optional<LineBatchSelection> batchSelectionFromRow(const EditorLineRow &row,
                                                        BatchFieldKind kind)
{
    if (!row.item || !row.item->trackBatches)
        return std::nullopt;
    if (kind == BatchFieldKind::EnterNumber) {
        const QString number = row.batchNumberText.trimmed();
        if (number.isEmpty())
            return std::nullopt;
        LineBatchSelection selection;
        selection.batchNumber = number;
        selection.expiryUtcMillis = row.batchExpiry;
        return selection;
    }
    if (!row.pickedBatchUuid)
        return std::nullopt;
    LineBatchSelection selection;
    selection.batchUuid = row.pickedBatchUuid;
    return selection;
}

std::optional<LineSerialSelection> serialSelectionFromRow(const EditorLineRow &row,
                                                          SerialCaptureMode mode)
{
    if (!row.item || !row.item->trackSerials)
        return std::nullopt;
    LineSerialSelection selection;
    if (mode == SerialCaptureMode::CaptureNumbers)
        selection.serialNumbers = parseSerialNumbers(row.serialNumbersText);
    else
        selection.pickedUuids = row.pickedSerials;
    // An item that tracks serials but has none entered yields no selection rather than an empty
    // one.
    if (selection.isEmpty())
        return std::nullopt;
    return selection;
}

// Tax rates, HSN code and unit come from the row, not its item, so what the row holds is what gets
// priced. Without an item, itemId stays unset.
InvoiceLineDraft lineDraftFromRow(const EditorLineRow &row, bool pricesIncludeGst,
                                  InvoiceEditorMode mode)
{
    InvoiceLineDraft draft;
    draft.description = lineDescription(row);
    draft.quantityMilli = lineQuantityMilli(row);
    draft.ratePaise = lineRatePaise(row);
    draft.taxRateBps = row.gstRateBps;
    draft.cessRateBps = row.cessRateBps;
    if (row.item)
        draft.itemId = row.item->id;
    draft.hsnCode = row.hsnCode;
    draft.unit = row.unit;
    draft.baseQuantityMilli = lineBaseQuantityMilli(row);
    draft.discountPaise = lineDiscountPaise(row);
    draft.priceIsInclusive = pricesIncludeGst;
    draft.batch = batchSelectionFromRow(row, batchFieldKindFor(mode));
    draft.serials = serialSelectionFromRow(row, serialCaptureModeFor(mode));
    return draft;
}

// Skipped rows leave no gap, so a draft's index can differ from its row's index.
std::vector<InvoiceLineDraft> collectLineDrafts(const std::vector<EditorLineRow> &rows,
                                                bool pricesIncludeGst, InvoiceEditorMode mode)
{
    std::vector<InvoiceLineDraft> drafts;
    drafts.reserve(rows.size());
    for (const EditorLineRow &row : rows) {
        if (lineIsPriceable(row))
            drafts.push_back(lineDraftFromRow(row, pricesIncludeGst, mode));
    }
    return drafts;
}

std::vector<InvoiceChargeDraft> collectChargeDrafts(const std::vector<EditorChargeRow> &charges,
                                                    bool pricesIncludeGst)
{
    std::vector<InvoiceChargeDraft> drafts;
    for (const EditorChargeRow &charge : charges) {
        if (!chargeCounts(charge))
            continue;
        // Filled by position, so these values must stay in the order of InvoiceChargeDraft's
        // fields.
        drafts.push_back({charge.nameText.trimmed(), chargeAmountPaise(charge), charge.gstRateBps,
                          pricesIncludeGst, trimToNull(charge.sacText)});
    }
    return drafts;
}

// Unreadable, zero and negative text all come back as none; advanceProblem tells those cases apart
// for the user. "1,500.50" gives 150050.
std::optional<std::int64_t> parseAdvancePaise(const QString &text)
{
    const std::optional<std::int64_t> paise = editorAmountPaise(text);
    if (!paise || *paise <= 0)
        return std::nullopt;
    return paise;
}

// Zero is no problem here, though parseAdvancePaise returns none for it, so it simply notes no
// advance.
std::optional<QString> advanceProblem(const QString &text)
{
    const std::optional<std::int64_t> paise = editorAmountPaise(text);
    if (!paise)
        return QStringLiteral("The advance isn't a number");
    if (*paise < 0)
        return QStringLiteral("The advance can't be negative");
    return std::nullopt;
}

namespace {
std::optional<QString> noteOf(const QString &lead, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return lead + trimmed;
}
} // namespace

std::optional<QString> againstInvoiceNote(const QString &text)
{
    return noteOf(QStringLiteral("Against invoice "), text);
}

std::optional<QString> againstPurchaseNote(const QString &text)
{
    return noteOf(QStringLiteral("Against purchase "), text);
}

// For 2000 milli at 10000 paise, gross is 20000; a discount of 2500 gives (25000000 + 10000) /
// 20000 = 1250 basis points, shown as "12.5".
QString restoredDiscountText(std::int64_t discountPaise, std::int64_t quantityMilli,
                             std::int64_t ratePaise)
{
    if (discountPaise == 0)
        return {};
    // Gross is the divisor below, so a line worth nothing has to leave here.
    const std::int64_t gross = milliProduct(quantityMilli, ratePaise);
    if (gross == 0)
        return {};
    std::int64_t product = 0;
    std::int64_t half = 0;
    // Half of gross is added before dividing so that the basis points round to nearest instead of
    // being cut off. When the raw product doesn't fit in 64 bits, half is taken from gross itself.
    if (__builtin_mul_overflow(quantityMilli, ratePaise, &product))
        half = gross / 2;
    else
        half = (product + 500) / 2000;
    std::int64_t scaled = 0;
    if (__builtin_mul_overflow(discountPaise, std::int64_t{10000}, &scaled))
        return {};
    const std::int64_t bps = (scaled + half) / gross;
    // A discount too small to reach one basis point is shown as none.
    if (bps == 0)
        return {};
    QString text = QString::number(bps / 100);
    const std::int64_t rest = std::llabs(bps % 100);
    if (rest != 0) {
        // Padding keeps the place value: 1205 leaves 5, which becomes "05" and gives "12.05".
        // Since rest isn't zero, the loop stops before the digits run out.
        QString digits = QString::number(rest).rightJustified(2, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text;
}

} // namespace tarsin
