/*
 * Edits stored purchase bills and checks that stock, batches, serial records, payment status and
 * vendor end up matching the new version. The fixture buys a bill and edits it with the same
 * supplier number and date, so what differs between the two is the bill's content. An edit takes
 * back what the old lines did and then applies the new ones, keeping the bill's identity and
 * leaving the old rows marked as deleted. Edits that would break sold units or a closed financial
 * year are refused.
 */
#include "invoicing/editor_record_loader.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoices_dao.h"
#include "money/payments_dao.h"
#include "safety/closed_financial_year_exception.h"

#include <gtest/gtest.h>

#include "invoicing_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

const std::int64_t kJunePurchaseEdit = istDay(2025, 6, 1);

// Fills the first part of the selection, the typed numbers that a purchase brings in. The second
// part, left empty here, holds uuids of units already in stock and is what a sale uses.
InvoiceLineDraft withSerialsPurchaseEdit(InvoiceLineDraft line, QStringList numbers)
{
    line.serials = LineSerialSelection{std::move(numbers), {}};
    return line;
}

// Names the batch by number alone, with no existing batch id and no expiry date.
InvoiceLineDraft inBatch(InvoiceLineDraft line, const QString &batchNo)
{
    line.batch = LineBatchSelection{std::nullopt, batchNo, std::nullopt};
    return line;
}

class PurchaseEdit : public ::testing::Test
{
protected:
    Invoice buy(BillInput bill)
    {
        return shop.wait(shop.invoices().createPurchase(std::move(bill), QStringLiteral("V-1"),
                                                        kJunePurchaseEdit));
    }
    // The result is empty when the id does not belong to a purchase, which the refusal test below
    // relies on, so callers check it before use.
    std::optional<Invoice> edit(const Invoice &bill, BillInput changed)
    {
        return shop.wait(shop.invoices().updatePurchase(bill.id, std::move(changed),
                                                        QStringLiteral("V-1"), kJunePurchaseEdit));
    }

    Shop shop;
};

} // namespace

TEST_F(PurchaseEdit, TheRevisionUndoesTheOldLinesAndAppliesTheNewOnes)
{
    const Item rice = shop.addItem(QStringLiteral("Rice"), 1'000);
    const Invoice bill = buy(billOf(kJunePurchaseEdit, {lineOf(rice.id, 10'000, 5000)}));
    shop.clock().advance(1000);
    const auto edited = edit(bill, billOf(istDay(2025, 6, 2), {lineOf(rice.id, 12'000, 5000)}));
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->id, bill.id);
    EXPECT_EQ(edited->uuid, bill.uuid);
    EXPECT_EQ(edited->invoiceNumber, bill.invoiceNumber);
    EXPECT_EQ(edited->invoiceDate, istDay(2025, 6, 2));
    EXPECT_EQ(shop.stockOf(rice.id), 13'000);
    // Movements are read in the order they were written, since that order is what shows the undo
    // coming before the new quantity.
    const auto moves = shop.run([&](Connection &c) {
        std::vector<std::int64_t> list;
        for (const SqlRow &row : c.query(QStringLiteral("SELECT base_quantity_milli AS q FROM "
                                                        "stock_movements ORDER BY id")))
            list.push_back(row.intValue(u"q"));
        return list;
    });
    // History is added to and not rewritten: 10000 in, 10000 back out, 12000 in. With the opening
    // 1000 this ends at 13000, which is the stock checked above.
    EXPECT_EQ(moves, (std::vector<std::int64_t>{10'000, -10'000, 12'000}));
    EXPECT_EQ(shop.count(QStringLiteral(
                  "SELECT COUNT(*) FROM invoice_lines WHERE deleted_at IS NOT NULL")),
              1);
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST_F(PurchaseEdit, AChangedBatchMovesTheQuantityBetweenBatches)
{
    const Item syrup =
        shop.addItem(QStringLiteral("Syrup"), 0, [](ItemFields &f) { f.trackBatches = true; });
    const Invoice bill = buy(
        billOf(kJunePurchaseEdit, {inBatch(lineOf(syrup.id, 5000, 100), QStringLiteral("OLD"))}));
    // Batch and quantity change together, so the undo must go to the batch the old line used. OLD
    // gives back its 5000 and ends at 0, and NEW receives 4000.
    edit(bill,
         billOf(kJunePurchaseEdit, {inBatch(lineOf(syrup.id, 4000, 100), QStringLiteral("NEW"))}));
    EXPECT_EQ(
        shop.count(QStringLiteral("SELECT qty_milli FROM item_batches WHERE batch_no = 'OLD'")), 0);
    EXPECT_EQ(
        shop.count(QStringLiteral("SELECT qty_milli FROM item_batches WHERE batch_no = 'NEW'")),
        4000);
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST_F(PurchaseEdit, SerialsCanBeTypedAgainUnlessOneLeftStock)
{
    const Item phone =
        shop.addItem(QStringLiteral("Phone"), 0, [](ItemFields &f) { f.trackSerials = true; });
    const Invoice bill = buy(billOf(
        kJunePurchaseEdit, {withSerialsPurchaseEdit(lineOf(phone.id, 2000, 100),
                                                    {QStringLiteral("A"), QStringLiteral("B")})}));
    // The same numbers are typed again. This works only if the old serial records are released
    // before the new ones are checked, otherwise A and B would clash with themselves.
    ASSERT_TRUE(
        edit(bill, billOf(kJunePurchaseEdit,
                          {withSerialsPurchaseEdit(lineOf(phone.id, 2000, 100),
                                                   {QStringLiteral("A"), QStringLiteral("B")})})));
    EXPECT_EQ(
        shop.count(QStringLiteral("SELECT COUNT(*) FROM item_serials WHERE deleted_at IS NULL")),
        2);
    // Two records from the first version, now marked as deleted, and two live ones from the edit
    // make 4. A search by serial number must therefore filter on deleted_at, as the lookup of unit
    // A does below.
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM item_serials")), 4);

    // Without its numbers a tracked line would move units no serial records.
    EXPECT_THROW(edit(bill, billOf(kJunePurchaseEdit, {lineOf(phone.id, 2000, 100)})),
                 SerialStockException);

    const QString unitA = shop.run([](Connection &c) {
        return c
            .queryOne(QStringLiteral("SELECT uuid FROM item_serials WHERE serial_no = 'A' AND "
                                     "deleted_at IS NULL"))
            ->text(u"uuid");
    });
    // The sale picks the unit by uuid and not by number, because two records carry the number A by
    // now.
    InvoiceLineDraft sold = lineOf(phone.id, 1000, 100);
    sold.serials = LineSerialSelection{{}, {unitA}};
    shop.wait(shop.invoices().createSale(billOf(kJunePurchaseEdit, {sold})));
    try {
        // Even an edit that keeps A and only adds C is refused, because undoing the old lines
        // would take back a unit that has been sold. The message counts just the affected serials,
        // here 1.
        edit(bill, billOf(kJunePurchaseEdit,
                          {withSerialsPurchaseEdit(
                              lineOf(phone.id, 3000, 100),
                              {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})}));
        FAIL() << "edited a purchase whose unit was sold";
    } catch (const PurchaseSerialsInUseException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot edit this purchase — 1 of its serial(s) have "
                                              "already been sold or returned. Void those "
                                              "documents first."));
    }
    // Two units bought and one sold leave 1000, so neither refused edit changed the stock.
    EXPECT_EQ(shop.stockOf(phone.id), 1000);
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST_F(PurchaseEdit, ABillWithTwoLinesOfOneTrackedItemOpensAndSavesAgainUnchanged)
{
    const Item phone =
        shop.addItem(QStringLiteral("Phone"), 0, [](ItemFields &f) { f.trackSerials = true; });
    const Item rice = shop.addItem(QStringLiteral("Rice"));
    // The two phone lines are kept apart by a rice line and have different prices, so serials
    // given to the wrong line would be noticed. Z is typed before A to show that loading sorts
    // them.
    const Invoice bill =
        buy(billOf(kJunePurchaseEdit,
                   {withSerialsPurchaseEdit(lineOf(phone.id, 2000, 100),
                                            {QStringLiteral("Z"), QStringLiteral("A")}),
                    lineOf(rice.id, 5000, 100),
                    withSerialsPurchaseEdit(lineOf(phone.id, 1000, 120), {QStringLiteral("M")})}));
    const auto record = shop.run([&](Connection &c) { return loadPurchaseRecord(c, bill.id); });
    ASSERT_TRUE(record.has_value());
    ASSERT_EQ(record->lines.size(), 3u);
    // Each line gets the units it captured, listed by status, then number.
    EXPECT_EQ(record->lines[0].serialNumbers, QStringLiteral("A\nZ"));
    EXPECT_EQ(record->lines[1].serialNumbers, QString());
    EXPECT_EQ(record->lines[2].serialNumbers, QStringLiteral("M"));

    // The record goes through the editor's own state, loaded and then collected again as drafts.
    // Saving those drafts must bring back the same 2 + 1 units with no serial lost or doubled.
    InvoiceEditorState editor(InvoiceEditorMode::Purchase, bill.id, std::nullopt);
    editor.applyLoadedRecord(*record);
    shop.clock().advance(1000);
    ASSERT_TRUE(edit(bill, billOf(kJunePurchaseEdit, editor.collectLineDrafts())));
    EXPECT_EQ(shop.stockOf(phone.id), 3000);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM item_serials WHERE deleted_at IS "
                                        "NULL AND status = 'in_stock'")),
              3);
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST_F(PurchaseEdit, StatusVendorAndNotesFollowTheEdit)
{
    const std::int64_t first = shop.addParty(QStringLiteral("Vendor one"));
    const std::int64_t second = shop.addParty(QStringLiteral("Vendor two"));
    // One unit at 10000 paise with a tax rate of 0 gives a total of exactly 10000, so the payment
    // below settles the bill in full.
    const Invoice bill = buy(billOf(kJunePurchaseEdit, {lineOf({}, 1000, 10000, 0)}, first));
    shop.run([&](Connection &c) {
        PaymentsCompanion paid;
        paid.invoiceId = std::optional<std::int64_t>(bill.id);
        paid.direction = QStringLiteral("out");
        paid.amountPaise = 10000;
        paid.paymentDate = kJunePurchaseEdit;
        // Inserting the payment through the DAO also updates the bill's status, as the check for
        // "paid" after this block confirms.
        PaymentsDao(c).insertInvoicePayment(paid);
        c.execute(QStringLiteral("UPDATE invoices SET notes = 'From PO' WHERE id = ?"), {bill.id});
    });
    ASSERT_EQ(shop.invoice(bill.id).status, QStringLiteral("paid"));
    // Doubling the quantity raises the total to 20000 while 10000 stays paid, so the status has to
    // fall back to partial. The payment itself is not touched by the edit.
    const auto edited = edit(bill, billOf(kJunePurchaseEdit, {lineOf({}, 2000, 10000, 0)}, second));
    EXPECT_EQ(edited->status, QStringLiteral("partial"));
    EXPECT_EQ(edited->paidPaise, 10000);
    EXPECT_EQ(edited->partyId, second);
    EXPECT_EQ(edited->partyUuid, shop.run([&](Connection &c) {
        return c.queryOne(QStringLiteral("SELECT uuid FROM parties WHERE id = ?"), {second})
            ->optText(u"uuid");
    }));
    EXPECT_EQ(edited->notes, QStringLiteral("From PO"));
    EXPECT_EQ(edited->supplierBillNumber, QStringLiteral("V-1"));
}

TEST_F(PurchaseEdit, RefusalsAndMissingBills)
{
    const Invoice bill = buy(billOf(istDay(2025, 3, 5), {lineOf({}, 1000, 100)}));
    const Invoice sale =
        shop.wait(shop.invoices().createSale(billOf(kJunePurchaseEdit, {lineOf({}, 1000, 100)})));
    // The id of a sale is treated as a missing purchase: the result is empty and nothing is
    // thrown.
    EXPECT_EQ(edit(sale, billOf(kJunePurchaseEdit, {lineOf({}, 1000, 100)})), std::nullopt);
    try {
        // This runs before the year is closed, so the refusal can only come from the missing
        // lines.
        edit(bill, billOf(kJunePurchaseEdit, {}));
        FAIL() << "edited to no lines";
    } catch (const UserFacingError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A purchase document needs at least one line"));
    }
    shop.closeYear(QStringLiteral("2024-25"));
    // Neither out of a closed year nor into one.
    EXPECT_THROW(edit(bill, billOf(kJunePurchaseEdit, {lineOf({}, 2000, 100)})),
                 ClosedFinancialYearException);
    // Bought after 2024-25 was closed, which is allowed because its own date is in June. Only the
    // move back to March is refused.
    const Invoice open = buy(billOf(kJunePurchaseEdit, {lineOf({}, 1000, 100)}));
    EXPECT_THROW(edit(open, billOf(istDay(2025, 3, 1), {lineOf({}, 2000, 100)})),
                 ClosedFinancialYearException);
    EXPECT_EQ(shop.invoice(bill.id).updatedAt, bill.updatedAt);
}

// A bill that was edited and then deleted has two sets of deleted lines, and a restore must tell
// them apart. The clock moves between the edit and the deletion, so the two sets are marked at
// different times.
TEST_F(PurchaseEdit, ARestoreAfterAnEditBringsBackOnlyTheLatestLines)
{
    const Item rice = shop.addItem(QStringLiteral("Rice"), 0);
    const Invoice bill = buy(billOf(kJunePurchaseEdit, {lineOf(rice.id, 4000, 100)}));
    shop.clock().advance(1000);
    edit(bill, billOf(kJunePurchaseEdit, {lineOf(rice.id, 6000, 100)}));
    shop.clock().advance(1000);
    shop.wait(shop.invoices().deleteInvoice(bill.id));
    EXPECT_EQ(shop.stockOf(rice.id), 0);
    shop.run([&](Connection &c) { return InvoicesDao(c).restoreInvoice(bill.id); });
    // Stock goes 4000, 6000, 0 and back to 6000. Bringing back the replaced line as well would
    // give 10000 and leave two live lines.
    EXPECT_EQ(shop.stockOf(rice.id), 6000);
    EXPECT_EQ(
        shop.count(QStringLiteral("SELECT COUNT(*) FROM invoice_lines WHERE deleted_at IS NULL")),
        1);
    EXPECT_STOCK_INVARIANT(shop.db());
}
