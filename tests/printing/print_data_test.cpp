/*
 * Checks what the printing code is handed before anything is drawn. The InvoiceDocument tests
 * store a bill in a Shop, adjust rows through its connection where needed, and then load the
 * result with loadInvoiceDocument, so the writes have to be finished before the load. The
 * DocumentAsInvoice and WalkInParty tests need no database and compare structs filled in memory.
 * Amounts are whole paise, quantities are thousandths of a unit and tax rates are hundredths of a
 * percent.
 */
#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "invoicing/invoicing_fixture.h"
#include "items/item_custom_fields_dao.h"
#include "parties/parties_dao.h"
#include "parties/walk_in_party.h"
#include "printing/document_as_invoice.h"
#include "printing/invoice_document.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

using test::billOf;
using test::istDay;
using test::lineOf;
using test::Shop;

// The bill date the tests share. The credit note further down is dated 9 June instead, so a date
// taken from the wrong record shows up.
const std::int64_t kJune = istDay(2025, 6, 1);

// A field marked to print on invoices, with a value for the item.
void addPrintedField(Shop &shop, std::int64_t itemId, const QString &name, const QString &value)
{
    // The definition goes in first, because setValue names the field by the uuid of the stored row
    // that insertDef returns.
    shop.run([&](Connection &c) {
        ItemCustomFieldsDao fields(c);
        ItemCustomFieldDefsCompanion def;
        def.name = name;
        def.fieldType = QStringLiteral("text");
        def.showOnInvoice = true;
        const ItemCustomFieldDef made = fields.insertDef(def);
        fields.setValue(made.uuid, itemId, value);
    });
}

TEST(InvoiceDocument, GathersTheBillItsPartyAndTheItemFieldsToPrint)
{
    Shop shop;
    const std::int64_t party = shop.addParty(QStringLiteral("Ravi Kumar"));
    const Item rice = shop.addItem(QStringLiteral("Rice"), 10'000);
    const Item dal = shop.addItem(QStringLiteral("Dal"), 10'000);
    addPrintedField(shop, rice.id, QStringLiteral("Grade"), QStringLiteral("A"));
    // Rice is sold on two lines, one line names no item, and dal has no printed field. With this
    // mix the checks can tell an entry per item from an entry per line: four lines, yet a single
    // entry in itemFieldValues.
    BillInput bill = billOf(kJune,
                            {lineOf(rice.id, 1000, 5000), lineOf({}, 1000, 2000),
                             lineOf(rice.id, 2000, 5000), lineOf(dal.id, 1000, 9000)},
                            party);
    // The wait runs the service's task to its end, so the bill is stored before it is loaded
    // below.
    const Invoice saved = shop.wait(shop.invoices().createSale(std::move(bill)));

    const auto document = shop.run([&](Connection &c) { return loadInvoiceDocument(c, saved.id); });
    // This is an ASSERT because the checks after it dereference the optional, which is undefined
    // when it is empty.
    ASSERT_TRUE(document);
    EXPECT_EQ(document->company.name, QStringLiteral("Test Traders"));
    EXPECT_EQ(document->invoice.id, saved.id);
    ASSERT_EQ(document->lines.size(), 4u);
    // Strictly rising ids show that the lines come back in the order they were stored, with none
    // repeated.
    for (std::size_t i = 1; i < document->lines.size(); ++i)
        EXPECT_LT(document->lines[i - 1].id, document->lines[i].id);
    ASSERT_TRUE(document->party);
    EXPECT_EQ(document->party->name, QStringLiteral("Ravi Kumar"));
    // Only the item with a printed field has an entry, once however many lines sell it.
    ASSERT_EQ(document->itemFieldValues.size(), 1u);
    EXPECT_EQ(document->itemFieldValues.at(rice.id),
              (std::vector<ItemFieldLabelValue>{{QStringLiteral("Grade"), QStringLiteral("A")}}));
}

TEST(InvoiceDocument, ReadsEachLinesBatchAndSerialsAndTheBillANoteCorrects)
{
    Shop shop;
    const std::int64_t party = shop.addParty(QStringLiteral("Ravi Kumar"));
    const Item syrup = shop.addItem(QStringLiteral("Cough syrup"), 10'000);
    const Item phone = shop.addItem(QStringLiteral("Phone"), 10'000);
    const Invoice sale = shop.wait(shop.invoices().createSale(
        billOf(kJune, {lineOf(syrup.id, 1000, 9000), lineOf(phone.id, 2000, 900000)}, party)));
    // These rows are added after the sale because they point at it: the line is found by the
    // sale's id, and the serials carry its uuid.
    shop.run([&](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO item_batches (created_at, updated_at, uuid, item_id, "
                                 "batch_no, exp_date_utc_millis, qty_milli) "
                                 "VALUES (0, 0, 'batch-1', ?, 'SYR-88', ?, 5000)"),
                  {syrup.id, istDay(2027, 3, 31)});
        // The line refers to its batch by uuid. Just the syrup line is changed, so the phone line
        // has serials and no batch.
        c.execute(QStringLiteral("UPDATE invoice_lines SET batch_uuid = 'batch-1' "
                                 "WHERE invoice_id = ? AND item_id = ?"),
                  {sale.id, syrup.id});
        // IMEI-2 is inserted before IMEI-1, while the printed text expects 1 before 2, so
        // insertion order is not enough. serial[5] is the character after "IMEI-", which gives
        // IMEI-9 to another bill; it has to stay out of this sale's text.
        for (const char *serial : {"IMEI-2", "IMEI-1", "IMEI-9"})
            c.execute(QStringLiteral("INSERT INTO item_serials (created_at, updated_at, uuid, "
                                     "item_id, serial_no, status, sale_invoice_uuid) "
                                     "VALUES (0, 0, ?, ?, ?, 'sold', ?)"),
                      {QString(QStringLiteral("s-") + QString::fromUtf8(serial)), phone.id,
                       QString::fromUtf8(serial),
                       serial[5] == '9' ? QStringLiteral("another-bill") : sale.uuid});
    });
    const auto document = shop.run([&](Connection &c) { return loadInvoiceDocument(c, sale.id); });
    ASSERT_TRUE(document);
    ASSERT_EQ(document->lines.size(), 2u);
    // The expiry is stored as 31 March 2027 and prints as month and year, 03/2027. No serials
    // appear here although the sale has some, so they are matched by item as well as by sale.
    EXPECT_EQ(printedTrackingTexts(*document, document->lines[0]),
              QStringList{QStringLiteral("Batch SYR-88 \u00B7 Exp 03/2027")});
    EXPECT_EQ(printedTrackingTexts(*document, document->lines[1]),
              QStringList{QStringLiteral("S/N: IMEI-1, IMEI-2")});
    // A plain sale corrects no other bill, so the reference stays empty until a note is loaded.
    EXPECT_FALSE(document->originalBill);

    // The return is tied to the sale by the sale's invoice number, and the loader has to turn that
    // into the original's number and date. The note is dated 9 June and the sale 1 June, so the
    // date check below fails if the note's own date is used.
    const Invoice note = shop.wait(shop.invoices().createSalesReturn(
        billOf(istDay(2025, 6, 9), {lineOf({}, 1000, 9000)}, party), sale.invoiceNumber));
    const auto credit = shop.run([&](Connection &c) { return loadInvoiceDocument(c, note.id); });
    ASSERT_TRUE(credit && credit->originalBill);
    EXPECT_EQ(credit->originalBill->number, sale.invoiceNumber);
    EXPECT_EQ(credit->originalBill->date, sale.invoiceDate);
}

TEST(InvoiceDocument, APartyHiddenAfterTheSaleStillPrintsAPurgedOneIsAWalkIn)
{
    Shop shop;
    const std::int64_t party = shop.addParty(QStringLiteral("Meena Stores"));
    // The party was added with a name alone, so the contact details that should print are written
    // before the bill is made.
    shop.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE parties SET gstin = ?, phone = ?, billing_address = ? "
                                 "WHERE id = ?"),
                  {QStringLiteral("29AAAAA0000A1Z5"), QStringLiteral("9876543210"),
                   QStringLiteral("4 Market Road"), party});
    });
    const Invoice saved =
        shop.wait(shop.invoices().createSale(billOf(kJune, {lineOf({}, 1000, 10000)}, party)));
    // A soft delete keeps the row in the table, which is why the loader can still give the party's
    // full details for an old bill.
    shop.run([&](Connection &c) { PartiesDao(c).softDeleteParty(party); });

    auto document = shop.run([&](Connection &c) { return loadInvoiceDocument(c, saved.id); });
    ASSERT_TRUE(document && document->party);
    EXPECT_EQ(document->party->name, QStringLiteral("Meena Stores"));
    EXPECT_EQ(document->party->gstin, QStringLiteral("29AAAAA0000A1Z5"));
    EXPECT_EQ(document->party->phone, QStringLiteral("9876543210"));
    EXPECT_EQ(document->party->billingAddress, QStringLiteral("4 Market Road"));

    shop.run([&](Connection &c) {
        c.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        c.execute(QStringLiteral("DELETE FROM parties WHERE id = ?"), {party});
        c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    });
    // The invoice still loads with its party row gone; the empty party is what marks it as a
    // walk-in sale.
    document = shop.run([&](Connection &c) { return loadInvoiceDocument(c, saved.id); });
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->party);
    // The bill's one line names no item, so there is nothing to look up printed fields for.
    EXPECT_TRUE(document->itemFieldValues.empty());
}

TEST(InvoiceDocument, NothingForADeletedInvoiceOrWithoutACompanyProfile)
{
    Shop shop;
    const Invoice saved =
        shop.wait(shop.invoices().createSale(billOf(kJune, {lineOf({}, 1000, 10000)})));
    // This shop holds one invoice, so the next id belongs to none. The calls here pass the
    // database and await the result, while the other tests pass a connection inside run.
    EXPECT_FALSE(test::await(loadInvoiceDocument(shop.db(), saved.id + 1)));
    shop.wait(shop.invoices().deleteInvoice(saved.id));
    EXPECT_FALSE(test::await(loadInvoiceDocument(shop.db(), saved.id)));

    // The second argument leaves this shop without a company profile. The invoice is therefore
    // inserted as a bare row, not through the service, and as the first row it gets id 1. The
    // empty result below then comes from the absent profile and not from an absent invoice.
    Shop bare({}, false);
    bare.run([&](Connection &c) {
        InvoicesCompanion row;
        row.invoiceNumber = QStringLiteral("INV-1");
        row.invoiceDate = kJune;
        return insert(c, row);
    });
    EXPECT_FALSE(bare.run([](Connection &c) { return loadInvoiceDocument(c, 1); }));
}

// Gives each source field a distinct value where it can, so a field copied from the wrong place is
// noticed. Document, line and charge are converted by separate functions and stay linked through
// the id 7 and the uuid.
TEST(DocumentAsInvoice, CopiesTheDocumentIntoADraftWithNothingPaid)
{
    Document document;
    document.id = 7;
    document.uuid = QStringLiteral("doc-uuid");
    document.createdAt = 11;
    document.updatedAt = 12;
    document.docType = QStringLiteral("estimate");
    document.docNumber = QStringLiteral("EST2025-26-0001");
    document.partyId = 3;
    document.partyUuid = QStringLiteral("party-uuid");
    document.docDate = kJune;
    document.placeOfSupplyStateCode = QStringLiteral("27");
    document.isInterstate = true;
    document.subtotalPaise = 10000;
    document.igstPaise = 1800;
    document.cessPaise = 100;
    document.discountPaise = 50;
    document.roundOffPaise = -1;
    // 10000 + 1800 + 100 - 1 = 11899. The discount of 50 is recorded beside the total and is not
    // taken off again.
    document.totalPaise = 11899;
    document.notes = QStringLiteral("Deliver by noon");
    // The due date and the status "open" are set here although neither carries over: the invoice
    // must come out with no due date and as a draft.
    document.dueDate = kJune + 1;
    document.status = QStringLiteral("open");

    const Invoice invoice = documentAsInvoice(document);
    EXPECT_EQ(invoice.id, 7);
    EXPECT_EQ(invoice.uuid, QStringLiteral("doc-uuid"));
    EXPECT_EQ(invoice.createdAt, 11);
    EXPECT_EQ(invoice.invoiceType, QStringLiteral("estimate"));
    EXPECT_EQ(invoice.invoiceNumber, QStringLiteral("EST2025-26-0001"));
    EXPECT_EQ(invoice.partyId, 3);
    EXPECT_EQ(invoice.partyUuid, QStringLiteral("party-uuid"));
    EXPECT_EQ(invoice.invoiceDate, kJune);
    EXPECT_EQ(invoice.placeOfSupplyStateCode, QStringLiteral("27"));
    EXPECT_TRUE(invoice.isInterstate);
    EXPECT_EQ(invoice.subtotalPaise, 10000);
    EXPECT_EQ(invoice.igstPaise, 1800);
    EXPECT_EQ(invoice.cessPaise, 100);
    EXPECT_EQ(invoice.discountPaise, 50);
    EXPECT_EQ(invoice.roundOffPaise, -1);
    EXPECT_EQ(invoice.totalPaise, 11899);
    EXPECT_EQ(invoice.notes, QStringLiteral("Deliver by noon"));
    // Nothing has been paid against an estimate, so the paid amount starts at zero whatever the
    // total is.
    EXPECT_EQ(invoice.paidPaise, 0);
    EXPECT_EQ(invoice.status, QStringLiteral("draft"));
    EXPECT_FALSE(invoice.dueDate);
    EXPECT_FALSE(invoice.supplierBillNumber);
    EXPECT_FALSE(invoice.supplierBillDate);

    DocumentLine line;
    line.id = 21;
    line.documentId = 7;
    line.documentUuid = QStringLiteral("doc-uuid");
    line.itemId = 4;
    line.description = QStringLiteral("Rice");
    line.hsnCode = QStringLiteral("1006");
    line.quantityMilli = 2500;
    line.unit = QStringLiteral("kg");
    line.baseQuantityMilli = 2500;
    line.ratePaise = 4000;
    line.discountPaise = 100;
    line.taxRateBps = 500;
    line.cessRateBps = 100;
    line.priceIsInclusive = true;
    // 2500 thousandths at 4000 paise is 10000, less the 100 discount is 9900. Tax at 5% is 495 and
    // cess at 1% is 99, so the line total is 9900 + 495 + 99 = 10494. The conversion has to hand
    // these on unchanged.
    line.taxablePaise = 9900;
    line.igstPaise = 495;
    line.cessPaise = 99;
    line.lineTotalPaise = 10494;
    const std::vector<InvoiceLine> lines = documentLinesAsInvoiceLines({line});
    ASSERT_EQ(lines.size(), 1u);
    // The document's id and uuid become the invoice's, which keeps the line attached to the
    // converted header.
    EXPECT_EQ(lines[0].invoiceId, 7);
    EXPECT_EQ(lines[0].invoiceUuid, QStringLiteral("doc-uuid"));
    EXPECT_EQ(lines[0].itemId, 4);
    EXPECT_EQ(lines[0].description, QStringLiteral("Rice"));
    EXPECT_EQ(lines[0].hsnCode, QStringLiteral("1006"));
    EXPECT_EQ(lines[0].quantityMilli, 2500);
    EXPECT_EQ(lines[0].unit, QStringLiteral("kg"));
    EXPECT_EQ(lines[0].ratePaise, 4000);
    EXPECT_EQ(lines[0].discountPaise, 100);
    EXPECT_EQ(lines[0].taxRateBps, 500);
    EXPECT_EQ(lines[0].cessRateBps, 100);
    EXPECT_TRUE(lines[0].priceIsInclusive);
    EXPECT_EQ(lines[0].taxablePaise, 9900);
    EXPECT_EQ(lines[0].igstPaise, 495);
    EXPECT_EQ(lines[0].cessPaise, 99);
    EXPECT_EQ(lines[0].lineTotalPaise, 10494);
    EXPECT_FALSE(lines[0].batchUuid);

    DocumentCharge charge;
    charge.documentId = 7;
    charge.label = QStringLiteral("Freight");
    charge.amountPaise = 5000;
    charge.taxRateBps = 1800;
    charge.taxablePaise = 5000;
    // 18% of 5000 paise is 900.
    charge.igstPaise = 900;
    charge.sortOrder = 2;
    charge.sacCode = QStringLiteral("9965");
    const std::vector<InvoiceCharge> charges = documentChargesAsInvoiceCharges({charge});
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_EQ(charges[0].invoiceId, 7);
    EXPECT_EQ(charges[0].label, QStringLiteral("Freight"));
    EXPECT_EQ(charges[0].amountPaise, 5000);
    EXPECT_EQ(charges[0].igstPaise, 900);
    EXPECT_EQ(charges[0].sortOrder, 2);
    EXPECT_EQ(charges[0].sacCode, QStringLiteral("9965"));
}

TEST(WalkInParty, AReceivableCustomerThatWasNeverStored)
{
    // The id of 0, the empty uuid and the zero timestamps tell this party from a stored one, so
    // code that gets it must not use the id to look up a row.
    const Party party = walkInParty();
    EXPECT_EQ(party.name, QStringLiteral("Walk-in Customer"));
    EXPECT_EQ(party.id, 0);
    EXPECT_EQ(party.uuid, QString());
    EXPECT_EQ(party.createdAt, 0);
    EXPECT_EQ(party.updatedAt, 0);
    EXPECT_FALSE(party.deletedAt);
    EXPECT_EQ(party.type, QStringLiteral("customer"));
    EXPECT_EQ(party.openingBalancePaise, 0);
    EXPECT_EQ(party.balanceType, QStringLiteral("receivable"));
    // A name passed in replaces the default one.
    EXPECT_EQ(walkInParty(QStringLiteral("Counter sale")).name, QStringLiteral("Counter sale"));
}

} // namespace
} // namespace tarsin
