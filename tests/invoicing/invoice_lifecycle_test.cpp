/*
 * Checks what deleting, restoring and purging an invoice does to everything that hangs on it:
 * lines, charges, payments, settled advances, stock, serial units and batches. Each test opens its
 * own Shop, saves documents through shop.invoices(), and then uses shop.run() to call a DAO or
 * plain SQL on the connection. Deleting stamps rows with an instant and reverses their effects,
 * restoring brings back the rows of that deletion and applies the effects again, and purging
 * removes an already deleted bill for good. Most tests that touch stock end with the fixture's
 * stock invariant check.
 */
#include "database/change_set_writer.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoices_dao.h"
#include "money/payments_dao.h"
#include "safety/closed_financial_year_exception.h"

#include <gtest/gtest.h>

#include "invoicing_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// The usual document date in these tests. It lies in the financial year 2025-26, which is why the
// expected invoice number below carries that year.
const std::int64_t kJuneInvoiceLifecycle = istDay(2025, 6, 1);

// Purchases pass serial numbers as typed, which create units. Sales and returns pass an empty
// first list and pick existing units by uuid. Mixing up the two lists would compile, as both are
// QStringList.
InvoiceLineDraft withSerialsInvoiceLifecycle(InvoiceLineDraft line, QStringList numbers,
                                             QStringList picked = {})
{
    line.serials = LineSerialSelection{std::move(numbers), std::move(picked)};
    return line;
}

QStringList serialStatuses(Shop &shop)
{
    // Units come back in id order, so a test can match positions to the order in which they were
    // bought. A soft-deleted unit is reported as "deleted" whatever its status column says,
    // because the column may still hold an earlier status.
    return shop.run([](Connection &c) {
        QStringList statuses;
        for (const SqlRow &row : c.query(QStringLiteral(
                 "SELECT status, deleted_at IS NOT NULL AS gone FROM item_serials ORDER BY id")))
            statuses.append(row.intValue(u"gone") ? QStringLiteral("deleted")
                                                  : row.text(u"status"));
        return statuses;
    });
}

// An advance of the party settled against the invoice, as the payment screens record it.
QString settleAdvance(Shop &shop, std::int64_t partyId, const Invoice &invoice, std::int64_t amount,
                      std::int64_t advanceAmount)
{
    // The payment is first stored on account, with no invoice id, and then allocated to the bill.
    // The advance may be larger than the allocated part, and the rest stays free. The uuid is
    // returned because allocatedSumOfPayment() looks allocations up by it.
    return shop.run([&](Connection &c) {
        PaymentsCompanion advance;
        advance.partyId = std::optional<std::int64_t>(partyId);
        advance.direction = QStringLiteral("in");
        advance.amountPaise = advanceAmount;
        advance.paymentDate = kJuneInvoiceLifecycle;
        PaymentsDao payments(c);
        const Payment stored = payments.insertOnAccountPayment(advance);
        payments.settleOnAccountPayment(stored.id, {{invoice.id, amount}});
        return stored.uuid;
    });
}

std::int64_t deletedAtOf(Shop &shop, const QString &table, const QString &where,
                         const SqlArgs &args)
{
    // Reads a single timestamp through the helper otherwise used for counts. Table and condition
    // are joined into the SQL as text, so they must be fixed strings from the test, while values
    // go through args.
    return shop.count(QStringLiteral("SELECT deleted_at FROM ") + table +
                          QStringLiteral(" WHERE ") + where,
                      args);
}

} // namespace

TEST(InvoiceDeletion, UndoesTheSaveUnderOneInstantAndFreesSettledAdvances)
{
    Shop shop;
    const std::int64_t party = shop.addParty(QStringLiteral("Asha"));
    const Item rice = shop.addItem(QStringLiteral("Rice"), 10'000);
    // Two units at 50000 paise plus freight of 1000. The advance covers 30000 and cash 20000, so
    // the bill is partly paid and the deletion has a line, a charge, a payment and an allocation
    // to undo.
    BillInput bill = billOf(kJuneInvoiceLifecycle, {lineOf(rice.id, 2000, 50000, 0)}, party);
    bill.charges.push_back({QStringLiteral("Freight"), 1000, 0, false, std::nullopt});
    const Invoice sale = shop.wait(shop.invoices().createSale(bill));
    const QString advance = settleAdvance(shop, party, sale, 30000, 50000);
    shop.run([&](Connection &c) {
        PaymentsCompanion cash;
        cash.invoiceId = std::optional<std::int64_t>(sale.id);
        cash.amountPaise = 20000;
        cash.paymentDate = kJuneInvoiceLifecycle;
        PaymentsDao(c).insertInvoicePayment(cash);
    });
    ASSERT_EQ(shop.invoice(sale.id).status, QStringLiteral("partial"));

    // Moves the clock on by a minute so that the instant of deletion cannot be confused with the
    // time the rows were saved.
    shop.clock().advance(60'000);
    EXPECT_TRUE(shop.wait(shop.invoices().deleteInvoice(sale.id)));
    const std::int64_t instant = shop.invoice(sale.id).deletedAt.value_or(0);
    // The fixture's clock starts at 10:00 on 1 June, given here in milliseconds, plus the minute
    // added above. The four checks that follow expect this very instant on each dependent row,
    // which is how a later restore can tell them from rows removed at another time.
    EXPECT_EQ(instant, istDay(2025, 6, 1) + 10 * 3'600'000 + 60'000);
    const SqlArgs byInvoice{sale.id};
    EXPECT_EQ(deletedAtOf(shop, QStringLiteral("invoice_lines"), QStringLiteral("invoice_id = ?"),
                          byInvoice),
              instant);
    EXPECT_EQ(deletedAtOf(shop, QStringLiteral("invoice_charges"), QStringLiteral("invoice_id = ?"),
                          byInvoice),
              instant);
    EXPECT_EQ(
        deletedAtOf(shop, QStringLiteral("payments"), QStringLiteral("invoice_id = ?"), byInvoice),
        instant);
    EXPECT_EQ(deletedAtOf(shop, QStringLiteral("payment_allocations"),
                          QStringLiteral("invoice_uuid = ?"), {sale.uuid}),
              instant);
    // The advance itself is the party's money and outlives the bill. Its allocation no longer
    // counts, so the full 50000 can be settled elsewhere.
    EXPECT_EQ(
        shop.run([&](Connection &c) { return PaymentsDao(c).allocatedSumOfPayment(advance); }), 0);
    EXPECT_EQ(shop.stockOf(rice.id), 10'000);
    // Stock is returned by appending an opposite movement, here +2000 as the newest row. The
    // sale's own movement is not edited.
    EXPECT_EQ(shop.count(QStringLiteral(
                  "SELECT base_quantity_milli FROM stock_movements ORDER BY id DESC LIMIT 1")),
              2000);
    // A second deletion reports false and has nothing left to undo, so stock is not returned
    // twice.
    EXPECT_FALSE(shop.wait(shop.invoices().deleteInvoice(sale.id)));
    // The number is never handed out again.
    EXPECT_EQ(shop.wait(shop.invoices().createSale(
                            billOf(kJuneInvoiceLifecycle, {lineOf({}, 1000, 100)})))
                  .invoiceNumber,
              QStringLiteral("INV2025-26/0002"));
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST(InvoiceDeletion, PurchasesGoOnlyWhileTheirUnitsAreInStock)
{
    Shop shop;
    const Item phone =
        shop.addItem(QStringLiteral("Phone"), 0, [](ItemFields &f) { f.trackSerials = true; });
    // Two purchases of one unit each, so that one can be blocked by a later sale while the other
    // stays free to go.
    const Invoice first = shop.wait(shop.invoices().createPurchase(
        billOf(kJuneInvoiceLifecycle,
               {withSerialsInvoiceLifecycle(lineOf(phone.id, 1000, 100), {QStringLiteral("A")})}),
        std::nullopt, std::nullopt));
    const Invoice second = shop.wait(shop.invoices().createPurchase(
        billOf(kJuneInvoiceLifecycle,
               {withSerialsInvoiceLifecycle(lineOf(phone.id, 1000, 100), {QStringLiteral("B")})}),
        std::nullopt, std::nullopt));
    // Sales pick a unit by its uuid, which is created on saving, so it has to be read back from
    // the table.
    const QString unitB = shop.run([](Connection &c) {
        return c.queryOne(QStringLiteral("SELECT uuid FROM item_serials WHERE serial_no = 'B'"))
            ->text(u"uuid");
    });
    shop.wait(shop.invoices().createSale(
        billOf(kJuneInvoiceLifecycle,
               {withSerialsInvoiceLifecycle(lineOf(phone.id, 1000, 100), {}, {unitB})})));

    try {
        shop.wait(shop.invoices().deleteInvoice(second.id));
        FAIL() << "deleted a purchase whose unit was sold";
    } catch (const PurchaseSerialsInUseException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot delete this purchase — 1 of its serial(s) "
                                              "have already been sold or returned. Void those "
                                              "documents first."));
    }
    // The refusal must leave the purchase itself live, with no deletion stamp.
    EXPECT_EQ(shop.invoice(second.id).deletedAt, std::nullopt);
    // Unit A has not moved since it was bought, so its purchase can go even though another unit of
    // the same item has been sold.
    EXPECT_TRUE(shop.wait(shop.invoices().deleteInvoice(first.id)));
    EXPECT_EQ(serialStatuses(shop),
              (QStringList{QStringLiteral("deleted"), QStringLiteral("sold")}));
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST(InvoiceDeletion, ClosedYearsAreLocked)
{
    Shop shop;
    // 10 March 2025 belongs to 2024-25, as the financial year runs from April to March. The bill's
    // own date decides: the shop's clock stands in June, in the following year, and the deletion
    // is still refused.
    const Invoice sale =
        shop.wait(shop.invoices().createSale(billOf(istDay(2025, 3, 10), {lineOf({}, 1000, 100)})));
    shop.closeYear(QStringLiteral("2024-25"));
    EXPECT_THROW(shop.wait(shop.invoices().deleteInvoice(sale.id)), ClosedFinancialYearException);
    EXPECT_EQ(shop.invoice(sale.id).deletedAt, std::nullopt);
}

TEST(InvoiceRestore, BringsBackExactlyTheRowsOfTheDeletionAndReappliesTheirEffects)
{
    Shop shop;
    const std::int64_t party = shop.addParty(QStringLiteral("Asha"));
    const Item rice = shop.addItem(QStringLiteral("Rice"), 10'000);
    // A service item keeps no stock. Its line has to come back with the bill but must not write a
    // movement, so its stock stays at 0.
    const Item labour =
        shop.addItem(QStringLiteral("Labour"), 0, [](ItemFields &f) { f.isService = true; });
    // A line whose base quantity is zero must still move stock by its own quantity. With 2000 on
    // the first line and 1500 here, 10'000 falls to 6'500, and the last movement written is the
    // -1500 of this line.
    InvoiceLineDraft loose = lineOf(rice.id, 1500, 10000, 0);
    loose.baseQuantityMilli = 0;
    const Invoice sale = shop.wait(shop.invoices().createSale(billOf(
        kJuneInvoiceLifecycle,
        {lineOf(rice.id, 2000, 10000, 0), loose, lineOf(labour.id, 1000, 10000, 0)}, party)));
    settleAdvance(shop, party, sale, 10000, 10000);
    const std::int64_t ownPayment = shop.run([&](Connection &c) {
        PaymentsCompanion cash;
        cash.invoiceId = std::optional<std::int64_t>(sale.id);
        cash.amountPaise = 5000;
        cash.paymentDate = kJuneInvoiceLifecycle;
        PaymentsDao(c).insertInvoicePayment(cash);
        // Removed on its own before the invoice was.
        c.execute(QStringLiteral("UPDATE payments SET deleted_at = 5 WHERE invoice_id = ?"),
                  {sale.id});
        // The highest id is the cash payment just inserted. Its deletion stamp of 5 is earlier
        // than the bill's and has to survive the restore, as a payment cancelled by hand must not
        // come back with the invoice.
        return std::get<std::int64_t>(c.queryValue(QStringLiteral("SELECT MAX(id) FROM payments")));
    });
    // The clock is moved before the deletion and again before the restore, so saving, deleting and
    // restoring each have a separate instant.
    shop.clock().advance(1000);
    shop.wait(shop.invoices().deleteInvoice(sale.id));
    ASSERT_EQ(shop.stockOf(rice.id), 10'000);

    shop.clock().advance(1000);
    const InvoiceRestoreResult result = shop.run(
        [&](Connection &c) { return InvoicesDao(c).restoreInvoiceInTransaction(sale.id); });
    ASSERT_EQ(result.outcome, InvoiceRestoreOutcome::Restored);
    EXPECT_EQ(result.invoice->deletedAt, std::nullopt);
    EXPECT_EQ(shop.stockOf(rice.id), 6'500);
    EXPECT_EQ(shop.stockOf(labour.id), 0);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT base_quantity_milli FROM stock_movements ORDER BY "
                                        "id DESC LIMIT 1")),
              -1500);
    // All three lines are live again, the service line included, though it left no trace in the
    // stock movements.
    EXPECT_EQ(
        shop.count(QStringLiteral("SELECT COUNT(*) FROM invoice_lines WHERE deleted_at IS NULL")),
        3);
    EXPECT_EQ(
        shop.count(QStringLiteral("SELECT deleted_at FROM payments WHERE id = ?"), {ownPayment}),
        5);
    // The advance's allocation is back, so the bill counts it again.
    EXPECT_EQ(result.invoice->paidPaise, 10000);
    EXPECT_EQ(result.invoice->status, QStringLiteral("partial"));
    // A live bill is not a candidate for restoring, so a repeated call answers NotFound and
    // applies no effect a second time.
    EXPECT_EQ(
        shop.run([&](Connection &c) { return InvoicesDao(c).restoreInvoice(sale.id).outcome; }),
        InvoiceRestoreOutcome::NotFound);
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST(InvoiceRestore, AnAdvanceUsedUpMeanwhileStaysWithItsNewBill)
{
    Shop shop;
    const std::int64_t party = shop.addParty(QStringLiteral("Asha"));
    // Both bills come to 10000 paise, exactly the size of the advance, so it can pay one of them
    // in full but not both.
    const Invoice first = shop.wait(shop.invoices().createSale(
        billOf(kJuneInvoiceLifecycle, {lineOf({}, 1000, 10000, 0)}, party)));
    const Invoice second = shop.wait(shop.invoices().createSale(
        billOf(kJuneInvoiceLifecycle, {lineOf({}, 1000, 10000, 0)}, party)));
    const QString advance = settleAdvance(shop, party, first, 10000, 10000);
    shop.wait(shop.invoices().deleteInvoice(first.id));
    shop.run([&](Connection &c) {
        // settleOnAccountPayment() takes the row id while the helper returned the uuid, hence the
        // lookup. Deleting the first bill has freed the advance, so it can now be given to the
        // second.
        const auto id = std::get<std::int64_t>(
            c.queryValue(QStringLiteral("SELECT id FROM payments WHERE uuid = ?"), {advance}));
        PaymentsDao(c).settleOnAccountPayment(id, {{second.id, 10000}});
    });
    const auto result =
        shop.run([&](Connection &c) { return InvoicesDao(c).restoreInvoice(first.id); });
    // The old allocation is not revived, because the advance would then cover 20000 with only
    // 10000 paid in. The restored bill comes back unpaid, the allocated sum stays at 10000 and the
    // second bill remains paid.
    EXPECT_EQ(result.invoice->status, QStringLiteral("unpaid"));
    EXPECT_EQ(
        shop.run([&](Connection &c) { return PaymentsDao(c).allocatedSumOfPayment(advance); }),
        10000);
    EXPECT_EQ(shop.invoice(second.id).status, QStringLiteral("paid"));
}

TEST(InvoiceRestore, ANumberOrSerialTakenMeanwhileIsNamed)
{
    Shop shop;
    const Item rice = shop.addItem(QStringLiteral("Rice"), 10'000);
    const Invoice sale = shop.wait(
        shop.invoices().createSale(billOf(kJuneInvoiceLifecycle, {lineOf(rice.id, 2000, 100)})));
    shop.wait(shop.invoices().deleteInvoice(sale.id));
    // A counter set back hands the number of the deleted sale out again.
    shop.run([](Connection &c) {
        c.execute(QStringLiteral("UPDATE document_counters SET last_number = 0 WHERE doc_type = "
                                 "'invoice'"));
    });
    const Invoice again = shop.wait(
        shop.invoices().createSale(billOf(kJuneInvoiceLifecycle, {lineOf(rice.id, 1000, 100)})));
    // Everything below needs the two bills to share a number, so the test stops here if the
    // counter did not hand it out again.
    ASSERT_EQ(again.invoiceNumber, sale.invoiceNumber);
    // Turns the outcome into text: the message of the error, or a marker if the restore went
    // through. An unexpected success then shows up as a plain string mismatch.
    auto restoreMessage = [&](std::int64_t id) {
        try {
            shop.run([&](Connection &c) { return InvoicesDao(c).restoreInvoiceInTransaction(id); });
        } catch (const UserFacingError &e) {
            return e.message();
        }
        return QStringLiteral("(restored)");
    };
    EXPECT_EQ(restoreMessage(sale.id), QStringLiteral("Cannot restore this invoice — its number ") +
                                           sale.invoiceNumber +
                                           QStringLiteral(" is now used by another invoice."));
    EXPECT_TRUE(shop.invoice(sale.id).deletedAt.has_value());
    // The new sale took 1000 from 10'000. A restore that moved stock before noticing the number
    // clash would have left 7000.
    EXPECT_EQ(shop.stockOf(rice.id), 9000);

    const Item phone =
        shop.addItem(QStringLiteral("Phone"), 0, [](ItemFields &f) { f.trackSerials = true; });
    auto buy = [&](const QStringList &numbers) {
        // One thousand per serial number, since each unit needs exactly one: two numbers give a
        // quantity of 2000.
        InvoiceLineDraft line = lineOf(phone.id, 1000 * numbers.size(), 100);
        line.serials = LineSerialSelection{numbers, {}};
        return shop.wait(shop.invoices().createPurchase(billOf(kJuneInvoiceLifecycle, {line}),
                                                        std::nullopt, std::nullopt));
    };
    const Invoice first = buy({QStringLiteral("S-1"), QStringLiteral("S-2")});
    shop.clock().advance(1000);
    shop.wait(shop.invoices().deleteInvoice(first.id));
    // Only S-2 is entered again, and S-1 stays unused, so the message has to name the one serial
    // that is in the way.
    buy({QStringLiteral("S-2")});
    EXPECT_EQ(restoreMessage(first.id),
              QStringLiteral("Cannot restore this purchase — serial \"S-2\" of \"Phone\" has been "
                             "entered again on another bill."));
    // The single unit of the second purchase. The refused restore must not have added its two
    // units.
    EXPECT_EQ(shop.stockOf(phone.id), 1000);
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST(InvoiceRestore, AGoneOrHiddenPartyIsReportedFirst)
{
    Shop shop;
    const std::int64_t party = shop.addParty(QStringLiteral("Asha"));
    const Invoice sale = shop.wait(
        shop.invoices().createSale(billOf(kJuneInvoiceLifecycle, {lineOf({}, 1000, 100)}, party)));
    shop.wait(shop.invoices().deleteInvoice(sale.id));
    shop.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE parties SET deleted_at = 7 WHERE id = ?"), {party});
    });
    auto restore = [&](bool withParty) {
        return shop.run(
            [&](Connection &c) { return InvoicesDao(c).restoreInvoice(sale.id, withParty); });
    };
    // Without permission to bring the party back, the call changes nothing and returns the name
    // and id, so that the user can be asked. With true, party and bill come back together.
    const InvoiceRestoreResult asked = restore(false);
    EXPECT_EQ(asked.outcome, InvoiceRestoreOutcome::PartyDeleted);
    EXPECT_EQ(asked.partyName, QStringLiteral("Asha"));
    EXPECT_EQ(asked.partyId, party);
    EXPECT_NE(shop.invoice(sale.id).deletedAt, std::nullopt);
    EXPECT_EQ(restore(true).outcome, InvoiceRestoreOutcome::Restored);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM parties WHERE deleted_at IS NULL")),
              1);

    shop.wait(shop.invoices().deleteInvoice(sale.id));
    shop.run([&](Connection &c) {
        c.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        c.execute(QStringLiteral("DELETE FROM parties WHERE id = ?"), {party});
        c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    });
    // Once the party's row is gone, the flag cannot help. Asking twice shows that the first answer
    // left the bill deleted; had it been restored, the second call would report NotFound.
    EXPECT_EQ(restore(true).outcome, InvoiceRestoreOutcome::PartyPurged);
    EXPECT_EQ(restore(true).outcome, InvoiceRestoreOutcome::PartyPurged);
}

TEST(InvoiceRestore, SerialNumbersFollowTheirBill)
{
    Shop shop;
    const Item phone =
        shop.addItem(QStringLiteral("Phone"), 0, [](ItemFields &f) { f.trackSerials = true; });
    const Invoice purchase = shop.wait(shop.invoices().createPurchase(
        billOf(kJuneInvoiceLifecycle,
               {withSerialsInvoiceLifecycle(
                   lineOf(phone.id, 3000, 100),
                   {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})}),
        std::nullopt, std::nullopt));
    auto restore = [&](std::int64_t id) {
        return shop.run([&](Connection &c) { return InvoicesDao(c).restoreInvoice(id).outcome; });
    };
    shop.wait(shop.invoices().deleteInvoice(purchase.id));
    EXPECT_EQ(serialStatuses(shop), QStringList(3, QStringLiteral("deleted")));
    EXPECT_EQ(restore(purchase.id), InvoiceRestoreOutcome::Restored);
    EXPECT_EQ(serialStatuses(shop), QStringList(3, QStringLiteral("in_stock")));

    // In id order, so uuids[0], uuids[1] and uuids[2] are units A, B and C.
    const QStringList uuids = shop.run([](Connection &c) {
        QStringList list;
        for (const SqlRow &row :
             c.query(QStringLiteral("SELECT uuid FROM item_serials ORDER BY id")))
            list.append(row.text(u"uuid"));
        return list;
    });
    const Invoice sale = shop.wait(shop.invoices().createSale(billOf(
        kJuneInvoiceLifecycle,
        {withSerialsInvoiceLifecycle(lineOf(phone.id, 2000, 100), {}, {uuids[0], uuids[1]})})));
    shop.wait(shop.invoices().deleteInvoice(sale.id));
    EXPECT_EQ(serialStatuses(shop), QStringList(3, QStringLiteral("in_stock")));
    EXPECT_EQ(restore(sale.id), InvoiceRestoreOutcome::Restored);
    // A sale remembers its units, so the restore marks A and B as sold again and leaves C alone.
    EXPECT_EQ(serialStatuses(shop), (QStringList{QStringLiteral("sold"), QStringLiteral("sold"),
                                                 QStringLiteral("in_stock")}));

    // Notes record no units: undoing one moves the oldest units of the right status.
    const Invoice note = shop.wait(shop.invoices().createSalesReturn(
        billOf(kJuneInvoiceLifecycle,
               {withSerialsInvoiceLifecycle(lineOf(phone.id, 1000, 100), {}, {uuids[1]})}),
        QString()));
    EXPECT_EQ(serialStatuses(shop), (QStringList{QStringLiteral("sold"), QStringLiteral("in_stock"),
                                                 QStringLiteral("in_stock")}));
    shop.wait(shop.invoices().deleteInvoice(note.id));
    // After the return A is sold while B and C are in stock. Undoing the note sells the oldest
    // unit in stock, which happens to be B, the one that was returned.
    EXPECT_EQ(serialStatuses(shop), (QStringList{QStringLiteral("sold"), QStringLiteral("sold"),
                                                 QStringLiteral("in_stock")}));
    EXPECT_EQ(restore(note.id), InvoiceRestoreOutcome::Restored);
    // Restoring the note takes the oldest sold unit back. That is now A and not B, so the count
    // per status is right although the particular unit has changed.
    EXPECT_EQ(serialStatuses(shop), (QStringList{QStringLiteral("in_stock"), QStringLiteral("sold"),
                                                 QStringLiteral("in_stock")}));
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST(InvoicePurge, RemovesTheBillAndItsAllocationsButKeepsTheLedger)
{
    Shop shop;
    const std::int64_t party = shop.addParty(QStringLiteral("Asha"));
    const Item rice = shop.addItem(QStringLiteral("Rice"), 10'000);
    const Invoice sale = shop.wait(shop.invoices().createSale(
        billOf(kJuneInvoiceLifecycle, {lineOf(rice.id, 2000, 10000, 0)}, party), std::nullopt,
        false));
    const QString advance = settleAdvance(shop, party, sale, 5000, 8000);
    auto purge = [&] {
        return shop.run(
            [&](Connection &c) { return InvoicesDao(c).purgeInvoiceInTransaction(sale.id); });
    };
    EXPECT_FALSE(purge()); // a live bill is never purged
    shop.wait(shop.invoices().deleteInvoice(sale.id));
    EXPECT_TRUE(purge());
    // The row no longer exists after the first purge, so a repeat reports false.
    EXPECT_FALSE(purge());
    for (const char *table : {"invoices", "invoice_lines", "payment_allocations"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1StringView(table)),
                  0);
    }
    // The sale's movement and the opposite one from its deletion both stay. They cancel out, so
    // the stock is still explained by the ledger after the bill is gone.
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM stock_movements")), 2);
    EXPECT_EQ(
        shop.run([&](Connection &c) { return PaymentsDao(c).allocatedSumOfPayment(advance); }), 0);
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST(InvoiceLifecycle, BatchQuantitiesFollowTheBillThroughDeleteRestoreAndPurge)
{
    Shop shop;
    const Item syrup =
        shop.addItem(QStringLiteral("Syrup"), 0, [](ItemFields &f) { f.trackBatches = true; });
    InvoiceLineDraft bought = lineOf(syrup.id, 10'000, 100);
    // A purchase names its batch by number, which creates it, while the sale below refers to the
    // stored batch by uuid.
    bought.batch = LineBatchSelection{std::nullopt, QStringLiteral("B1"), std::nullopt};
    shop.wait(shop.invoices().createPurchase(billOf(kJuneInvoiceLifecycle, {bought}), std::nullopt,
                                             std::nullopt));
    const QString batch = shop.run([](Connection &c) {
        return c.queryOne(QStringLiteral("SELECT uuid FROM item_batches"))->text(u"uuid");
    });
    InvoiceLineDraft sold = lineOf(syrup.id, 3000, 100);
    sold.batch = LineBatchSelection{batch, std::nullopt, std::nullopt};
    const Invoice sale =
        shop.wait(shop.invoices().createSale(billOf(kJuneInvoiceLifecycle, {sold})));
    // The shop holds a single batch, so the query needs no condition.
    auto batchQty = [&] {
        return shop.count(QStringLiteral("SELECT qty_milli FROM item_batches"));
    };
    EXPECT_EQ(batchQty(), 7000);
    shop.wait(shop.invoices().deleteInvoice(sale.id));
    EXPECT_EQ(batchQty(), 10'000);
    shop.run([&](Connection &c) { return InvoicesDao(c).restoreInvoice(sale.id); });
    EXPECT_EQ(batchQty(), 7000);
    EXPECT_STOCK_INVARIANT(shop.db());
    shop.wait(shop.invoices().deleteInvoice(sale.id));
    shop.run([&](Connection &c) { return InvoicesDao(c).purgeInvoice(sale.id); });
    // The deletion before it had already returned the 3000, so the purge must leave the quantity
    // alone. Returning it again would show 13'000.
    EXPECT_EQ(batchQty(), 10'000);
    EXPECT_EQ(shop.stockOf(syrup.id), 10'000);
    EXPECT_STOCK_INVARIANT(shop.db());
}
