/*
 * Checks how the invoice editor's typed text turns into either a complaint to show or a draft to
 * save. Rows hold raw strings, so each case fills in text and an optional chosen item, then
 * compares the validator's first error or the draft's converted figures. Money is expected in
 * paise, quantities in thousandths and GST rates in hundredths of a percent. The last tests cover
 * the choices offered to the user: GST rates, and the serial units one line may take given what
 * the bill's other lines hold.
 */
#include "invoicing/editor_drafts.h"

#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace tarsin {
namespace {

using namespace tarsin::test;
using M = InvoiceEditorMode;

// The arguments go in the order text, quantity, rate. No item is chosen and the other fields keep
// their defaults, so a row built here stands for free text until withItem is applied.
EditorLineRow rowOf(const char *text, const char *quantity, const char *rate)
{
    EditorLineRow row;
    row.itemText = QString::fromUtf8(text);
    row.quantityText = QString::fromUtf8(quantity);
    row.rateText = QString::fromUtf8(rate);
    return row;
}

// Works on its own copy of the row and names the item after the text already typed, so the text
// must be set first.
EditorLineRow withItem(EditorLineRow row)
{
    row.item = itemOf(1, row.itemText, 0);
    return row;
}

EditorLineRow withDiscount(EditorLineRow row, const char *discount)
{
    row.discountText = QString::fromUtf8(discount);
    return row;
}

TEST(EditorValidation, FirstBadRowInDisplayOrderWins)
{
    struct Case
    {
        std::vector<EditorLineRow> rows;
        // An empty optional means that the rows must pass.
        std::optional<EditorLineError> error;
    };
    const Case cases[] = {
        {{rowOf("Tea", "1", "5"), rowOf("  ", "0", "-1"), rowOf("Milk", "0", "5")},
         EditorLineError{2, QStringLiteral("Line 3 has no quantity")}},
        {{rowOf("Tea", "two", "5")},
         EditorLineError{0, QStringLiteral("Line 1's quantity isn't a number")}},
        {{rowOf("Tea", "1", "-5")},
         EditorLineError{0, QStringLiteral("Line 1's rate can't be negative")}},
        {{rowOf("Tea", "0", "-5")}, EditorLineError{0, QStringLiteral("Line 1 has no quantity")}},
        {{rowOf("", "1", "5"), rowOf("Tea", "0.001", "0")}, std::nullopt},
        // A search left half-typed is no line at ₹0; a chosen item may go without a rate.
        {{rowOf("Tea", "1", "5"), rowOf("So", "1", " ")},
         EditorLineError{1,
                         QStringLiteral("Line 2 has no rate — pick an item from the list or type "
                                        "a rate"),
                         EditorLineField::Item}},
        {{withItem(rowOf("Soap", "1", ""))}, std::nullopt},
        // Typed figures that cannot be read are named, never taken as 0.
        {{rowOf("Tea", "-2", "5")}, EditorLineError{0, QStringLiteral("Line 1 has no quantity")}},
        {{rowOf("Tea", "1", "1,200"), rowOf("TV", "1", "12abc")},
         EditorLineError{1, QStringLiteral("Line 2's rate isn't a number"), EditorLineField::Rate}},
        {{withDiscount(rowOf("Tea", "1", "5"), "-5")},
         EditorLineError{0, QStringLiteral("Line 1's discount can't be negative"),
                         EditorLineField::Discount}},
        {{withDiscount(rowOf("Tea", "1", "5"), "150")},
         EditorLineError{0, QStringLiteral("Line 1's discount can't be more than 100%"),
                         EditorLineField::Discount}},
        {{withDiscount(rowOf("Tea", "1", "5"), "5%")},
         EditorLineError{0, QStringLiteral("Line 1's discount isn't a number"),
                         EditorLineField::Discount}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows.size());
        EXPECT_EQ(validateEditorLines(c.rows), c.error);
    }
}

TEST(EditorValidation, NamedChargesAndTheAdvanceMustBeReadable)
{
    const auto charge = [](const char *name, const char *amount) {
        EditorChargeRow row;
        row.nameText = QString::fromUtf8(name);
        row.amountText = QString::fromUtf8(amount);
        return row;
    };
    // The unreadable "abc" is let through because its charge has no name, and the comma in
    // "1,200.50" is accepted as digit grouping.
    EXPECT_EQ(validateEditorCharges({charge("Freight", "1,200.50"), charge("", "abc")}),
              std::nullopt);
    // The second amount ends in a capital letter O, not a zero. Index 1 is reported as "Charge 2".
    EXPECT_EQ(validateEditorCharges({charge("Freight", "50"), charge("Packing", "1O")}),
              (EditorChargeError{1, QStringLiteral("Charge 2's amount isn't a number")}));
    // The charge's name does not change the sign rule: one called Discount may not go below zero
    // either.
    EXPECT_EQ(validateEditorCharges({charge("Discount", "-20")}),
              (EditorChargeError{0, QStringLiteral("Charge 1's amount can't be negative")}));

    EXPECT_EQ(parseAdvancePaise(QStringLiteral("1,500")), 150000);
    // A blank advance is not a problem to report, although it does not parse to an amount either.
    // The two functions have to be read together to tell "nothing entered" from "entered wrongly".
    EXPECT_EQ(advanceProblem(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(advanceProblem(QStringLiteral("1,500.50")), std::nullopt);
    EXPECT_EQ(advanceProblem(QStringLiteral("₹500")), QStringLiteral("The advance isn't a number"));
    EXPECT_EQ(advanceProblem(QStringLiteral("-5")),
              QStringLiteral("The advance can't be negative"));
}

TEST(EditorDrafts, OnlyRowsAndChargesThatCountBecomeDrafts)
{
    Item item = itemOf(4, QStringLiteral("Pens"), 1000);
    item.secondaryUnit = QStringLiteral("box");
    // Thousandths again: 12000 means one box holds 12 of the item's base unit.
    item.conversionFactorMilli = 12000;
    EditorLineRow boxed = rowOf("ignored", "2", "120");
    boxed.item = item;
    boxed.unit = QStringLiteral("box");
    boxed.discountText = QStringLiteral("10");
    boxed.hsnCode = QStringLiteral("9608");
    // The first row has no text and no item, so it is dropped and the drafts' indexes run one
    // behind the rows'. The free-text row stays even with a rate of 0.
    const std::vector<EditorLineRow> rows{rowOf("", "1", "1"), boxed, rowOf("Free text", "1", "0")};
    const auto drafts = collectLineDrafts(rows, true, M::Sale);
    ASSERT_EQ(drafts.size(), 2u);
    // The chosen item's name wins over the text typed in the row.
    EXPECT_EQ(drafts[0].description, QStringLiteral("Pens"));
    EXPECT_EQ(drafts[0].itemId, 4);
    EXPECT_EQ(drafts[0].quantityMilli, 2000);
    // 2 boxes of 12 make 24 base units: 2000 × 12000 / 1000 = 24000.
    EXPECT_EQ(drafts[0].baseQuantityMilli, 24000);
    EXPECT_EQ(drafts[0].ratePaise, 12000);
    // The typed 10 is a percentage, but the draft keeps an amount: 2 × 12000 paise is 24000, and
    // 10% of that is 2400.
    EXPECT_EQ(drafts[0].discountPaise, 2400);
    EXPECT_EQ(drafts[0].unit, QStringLiteral("box"));
    EXPECT_TRUE(drafts[0].priceIsInclusive);
    EXPECT_EQ(drafts[1].description, QStringLiteral("Free text"));
    EXPECT_FALSE(drafts[1].itemId.has_value());

    // Charges 0 and 3 survive. Charge 1 is worth 0 and charge 2 has no name, so chargeDrafts[1]
    // below comes from charges[3].
    std::vector<EditorChargeRow> charges(4);
    charges[0].nameText = QStringLiteral(" Freight ");
    charges[0].amountText = QStringLiteral("50");
    charges[0].sacText = QStringLiteral("  ");
    charges[1].nameText = QStringLiteral("Packing");
    charges[1].amountText = QStringLiteral("0");
    charges[2].amountText = QStringLiteral("20");
    charges[3].nameText = QStringLiteral("Delivery");
    charges[3].amountText = QStringLiteral("12.5");
    charges[3].sacText = QStringLiteral("9965");
    const auto chargeDrafts = collectChargeDrafts(charges, false);
    ASSERT_EQ(chargeDrafts.size(), 2u);
    EXPECT_EQ(chargeDrafts[0].label, QStringLiteral("Freight"));
    // A code made of spaces becomes no code at all, rather than an empty string.
    EXPECT_FALSE(chargeDrafts[0].sacCode.has_value());
    EXPECT_EQ(chargeDrafts[1].amountPaise, 1250);
    EXPECT_EQ(chargeDrafts[1].sacCode, QStringLiteral("9965"));
}

TEST(EditorDrafts, BatchAndSerialSelectionsPerMode)
{
    Item item = itemOf(7, QStringLiteral("Syrup"), 5000);
    item.trackBatches = true;
    item.trackSerials = true;
    // The row carries both picked and typed batches and serials at once, so what reaches each
    // draft shows which source the mode reads.
    EditorLineRow row = rowOf("", "2", "50");
    row.item = item;
    row.pickedBatchUuid = QStringLiteral("batch-1");
    row.batchNumberText = QStringLiteral(" NEW-9 ");
    row.batchExpiry = 123;
    row.pickedSerials = {QStringLiteral("s-1"), QStringLiteral("s-2")};
    row.serialNumbersText = QStringLiteral("A1, A2\nA3,,\n");

    // A purchase takes the typed side: the trimmed batch number with its expiry, and the typed
    // serials. The picked batch is ignored. All three serials are kept although the quantity is 2,
    // so this step does not match their count to the quantity.
    const InvoiceLineDraft purchase = lineDraftFromRow(row, true, M::Purchase);
    ASSERT_TRUE(purchase.batch.has_value());
    EXPECT_EQ(purchase.batch->batchNumber, QStringLiteral("NEW-9"));
    EXPECT_EQ(purchase.batch->expiryUtcMillis, 123);
    EXPECT_FALSE(purchase.batch->batchUuid.has_value());
    EXPECT_EQ(purchase.serials->serialNumbers,
              (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}));

    // A debit note sends back stock of a batch the item has; a typed number would otherwise
    // make a new batch at 0 and drive it negative.
    const InvoiceLineDraft debit = lineDraftFromRow(row, true, M::DebitNote);
    ASSERT_TRUE(debit.batch.has_value());
    EXPECT_EQ(debit.batch->batchUuid, QStringLiteral("batch-1"));
    EXPECT_FALSE(debit.batch->batchNumber.has_value());
    EXPECT_EQ(debit.serials->pickedUuids, row.pickedSerials);

    row.pickedBatchUuid.reset();
    // The typed number "NEW-9" is still in the row, but a debit note does not fall back on it when
    // no batch is picked.
    EXPECT_FALSE(lineDraftFromRow(row, true, M::DebitNote).batch.has_value());
    row.item->trackBatches = false;
    row.item->trackSerials = false;
    // The typed batch and serials are still there too. With the item's tracking flags off they are
    // left out of the draft, even in the mode that reads them.
    const InvoiceLineDraft untracked = lineDraftFromRow(row, true, M::Purchase);
    EXPECT_FALSE(untracked.batch.has_value());
    EXPECT_FALSE(untracked.serials.has_value());
}

TEST(EditorDrafts, SmallTextRules)
{
    EXPECT_EQ(parseSerialNumbers(QStringLiteral("A1, A2\nA3,,\n")),
              (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}));
    // A Windows line ending counts as one break and the blank line between adds no entry, so two
    // remain.
    EXPECT_EQ(parseSerialNumbers(QStringLiteral("X\r\n\r\nX")).size(), 2); // repeats stay
    EXPECT_EQ(againstInvoiceNote(QStringLiteral(" INV2025-26/0042 ")),
              QStringLiteral("Against invoice INV2025-26/0042"));
    EXPECT_FALSE(againstInvoiceNote(QStringLiteral("  ")).has_value());
    EXPECT_EQ(againstPurchaseNote(QStringLiteral("PB/7")), QStringLiteral("Against purchase PB/7"));
    struct Case
    {
        const char *text;
        std::optional<std::int64_t> paise;
    };
    // Zero, blank, negative and unreadable text all give no amount, so a caller cannot tell them
    // apart from this result alone; advanceProblem names the bad ones.
    for (const Case c :
         {Case{"250.5", 25050}, Case{" 10 ", 1000}, Case{"0", std::nullopt}, Case{"", std::nullopt},
          Case{"-4", std::nullopt}, Case{"abc", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseAdvancePaise(QString::fromUtf8(c.text)), c.paise);
    }
}

} // namespace
} // namespace tarsin

namespace tarsin {
namespace {

TEST(EditorGstChoices, OwnRateIsAddedAsAPercent)
{
    const auto labels = [](const std::vector<GstRateChoice> &choices) {
        QStringList list;
        for (const GstRateChoice &c : choices)
            list << c.label;
        return list;
    };
    // 1800 is 18%, which is already on the list, so nothing is added.
    EXPECT_EQ(labels(gstRateChoicesWith(1800)),
              (QStringList{QStringLiteral("Exempt"), QStringLiteral("5%"), QStringLiteral("12%"),
                           QStringLiteral("18%"), QStringLiteral("28%")}));
    // A rate not on the list goes at the end, not in numeric order: 3% comes after 28%.
    EXPECT_EQ(labels(gstRateChoicesWith(300)).last(), QStringLiteral("3%"));
    EXPECT_EQ(bpsPercentText(1250), QStringLiteral("12.5%"));
    EXPECT_EQ(bpsPercentText(25), QStringLiteral("0.25%"));
}

// The picker offers a line only the units it may take: in the state the bill needs and not
// picked by another line of the same bill, so it never pre-picks a unit the save refuses.
TEST(SerialPicks, ALineIsOfferedOnlyUnitsFreeForThisBill)
{
    // A deleted unit keeps its status, so unit "d" below is in stock by status and must be left
    // out because of deletedAt.
    const auto serial = [](const char *uuid, const char *status, bool deleted = false) {
        ItemSerial s;
        s.uuid = QString::fromUtf8(uuid);
        s.serialNo = s.uuid.toUpper();
        s.status = QString::fromUtf8(status);
        if (deleted)
            s.deletedAt = 1;
        return s;
    };
    const std::vector<ItemSerial> listed = {serial("a", "in_stock"), serial("b", "in_stock"),
                                            serial("c", "sold"), serial("d", "in_stock", true)};
    std::vector<EditorLineRow> rows(2);
    rows[0].pickedSerials = {QStringLiteral("a")};
    const auto uuids = [](const std::vector<ItemSerial> &serials) {
        QStringList out;
        for (const ItemSerial &s : serials)
            out.append(s.uuid);
        return out;
    };
    EXPECT_EQ(uuids(serialsOfferedToLine(rows, 0, listed, false)),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(uuids(serialsOfferedToLine(rows, 1, listed, false)),
              QStringList{QStringLiteral("b")});
    // The last argument switches the wanted state from in stock to sold, which leaves just "c".
    EXPECT_EQ(uuids(serialsOfferedToLine(rows, 1, listed, true)), QStringList{QStringLiteral("c")});
}

} // namespace
} // namespace tarsin
