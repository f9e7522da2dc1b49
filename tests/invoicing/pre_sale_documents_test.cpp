/*
 * Runs pre-sale documents through their life against a real database: created, rewritten, deleted,
 * and converted into a bill. The database tests share one fixture, where the repository works on
 * the shop's own database, so a test can write through the repository and check rows, stock and
 * counters with plain SQL. Rewrites, deletions and conversions are tried on documents whose status
 * or financial year forbids them, and a refusal has to leave the stored state as it was. The last
 * test leaves the fixture aside and watches the same data through providers, where a list
 * refreshes itself and a detail does not.
 */
#include "database/app_database_provider.h"
#include "invoicing/documents_repository.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoicing_providers.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/invalid_argument_error.h"
#include "shared/providers/provider_container.h"
#include "support/temp_app_folder.h"

#include <gtest/gtest.h>

#include "invoicing_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

const std::int64_t kJunePreSaleDocuments = istDay(2025, 6, 1);

// Declaration order matters here: the repository is built from the shop's database, so the shop
// has to be constructed first and destroyed last.
class PreSaleDocuments : public ::testing::Test
{
protected:
    // Blocks until the asynchronous creation finishes, so a test can use the returned row at once.
    // A failure comes out as the exception the repository raised, which the empty-bill case below
    // relies on.
    Document create(PreSaleDocType type, BillInput bill, PreSaleExtras extras = {})
    {
        return shop.wait(documents.createDocument(type, {std::move(bill), std::move(extras)}));
    }
    // Runs an action that ought to be refused and returns the refusal's text. Only
    // DocumentStateException is caught, so another kind of error still fails the test instead of
    // passing as a refusal.
    QString stateMessage(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const DocumentStateException &e) {
            return e.message();
        }
        // Reached when nothing was thrown. The odd text makes the comparison in the caller fail
        // with a readable reason.
        return QStringLiteral("(no refusal)");
    }

    Shop shop;
    DocumentsRepository documents{shop.db()};
};

} // namespace

TEST(PreSaleDocType, TextsAndExactParsing)
{
    // One row per type ties together the stored text, the number prefix and the label shown to
    // users. The stored text must also parse back to the same type, since saved documents depend
    // on that round trip.
    struct Case
    {
        PreSaleDocType type;
        const char *wire;
        const char *prefix;
        const char *label;
    } cases[] = {
        {PreSaleDocType::Estimate, "estimate", "EST", "Estimate"},
        {PreSaleDocType::Proforma, "proforma", "PI", "Proforma Invoice"},
        {PreSaleDocType::DeliveryChallan, "delivery_challan", "DC", "Delivery Challan"},
        {PreSaleDocType::SaleOrder, "sale_order", "SO", "Sale Order"},
        {PreSaleDocType::PurchaseOrder, "purchase_order", "PO", "Purchase Order"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(preSaleDocTypeWire(c.type), QLatin1StringView(c.wire));
        EXPECT_EQ(preSaleDocTypePrefix(c.type), QLatin1StringView(c.prefix));
        EXPECT_EQ(preSaleDocTypeLabel(c.type), QLatin1StringView(c.label));
        EXPECT_EQ(preSaleDocTypeFromWire(QString::fromLatin1(c.wire)), c.type);
    }
    EXPECT_EQ(preSaleDocTypeText(PreSaleDocType::DeliveryChallan),
              QStringLiteral("PreSaleDocType.deliveryChallan"));
    EXPECT_EQ(preSaleDocStatusText(PreSaleDocStatus::Converted),
              QStringLiteral("PreSaleDocStatus.converted"));
    // Parsing is exact: a capital letter, a leading space, and a word that is a status instead of
    // a type are refused alike. Nothing is trimmed or folded to lower case first.
    for (const char *bad : {"Estimate", " estimate", "open"}) {
        SCOPED_TRACE(bad);
        try {
            preSaleDocTypeFromWire(QString::fromLatin1(bad));
            // In a void test body this returns at once, so a wrongly accepted text ends the test
            // here.
            FAIL();
        } catch (const InvalidArgumentError &e) {
            EXPECT_EQ(e.argumentName(), QStringLiteral("wire"));
            EXPECT_EQ(e.invalidValue(), QLatin1StringView(bad));
            EXPECT_EQ(e.message(), QStringLiteral("not a known pre-sale doc_type"));
        }
    }
    EXPECT_EQ(preSaleDocStatusFromWire(u"closed"), PreSaleDocStatus::Closed);
    EXPECT_THROW(preSaleDocStatusFromWire(u"Open"), InvalidArgumentError);
    EXPECT_EQ(DocumentStateException(QStringLiteral("Document not found.")).toString(),
              QStringLiteral("DocumentStateException: Document not found."));
}

TEST_F(PreSaleDocuments, CreateNumbersPricesAndKeepsOnlyItsKindsExtras)
{
    const std::int64_t party = shop.addParty(QStringLiteral("Asha"), QStringLiteral("27"));
    const Item rice = shop.addItem(QStringLiteral("Rice"), 5'000);
    BillInput bill = billOf(kJunePreSaleDocuments, {lineOf(rice.id, 2000, 10000)}, party);
    bill.partyStateCode = QStringLiteral("27");
    bill.lines[0].discountPaise = 500;
    bill.charges.push_back({QStringLiteral("Packing"), 1000, 1800, false, std::nullopt});
    // All five extras are filled in at once, so that a kind which stores one it has no use for is
    // caught. The blank second value and the padded third one test the clean-up of typed text.
    const PreSaleExtras everything{istDay(2025, 6, 30), QStringLiteral("  "),
                                   QStringLiteral(" LR 9 "), istDay(2025, 6, 20), 25050};

    // An estimate keeps its validity date and drops the vehicle, due date and advance it was
    // handed. Its discount of 500 comes from the single line's own discount.
    const Document estimate = create(PreSaleDocType::Estimate, bill, everything);
    EXPECT_EQ(estimate.docNumber, QStringLiteral("EST2025-26/0001"));
    EXPECT_EQ(estimate.status, QStringLiteral("open"));
    EXPECT_TRUE(estimate.isInterstate);
    EXPECT_EQ(estimate.discountPaise, 500);
    EXPECT_EQ(estimate.validUntilDate, istDay(2025, 6, 30));
    EXPECT_EQ(estimate.vehicleNumber, std::nullopt);
    EXPECT_EQ(estimate.dueDate, std::nullopt);
    EXPECT_EQ(estimate.advancePaise, std::nullopt);
    EXPECT_EQ(estimate.partyUuid.has_value(), true);

    // The challan also gets 0001 although the estimate has already taken that number, so numbering
    // runs separately for these two types within the same financial year.
    const Document challan = create(PreSaleDocType::DeliveryChallan, bill, everything);
    EXPECT_EQ(challan.docNumber, QStringLiteral("DC2025-26/0001"));
    // This is the check that blank text is stored as null. The estimate's null vehicle proves
    // nothing about blanks, because that kind drops the field anyway. The note " LR 9 " shows the
    // other half, losing its outer spaces.
    EXPECT_EQ(challan.vehicleNumber, std::nullopt);
    EXPECT_EQ(challan.transportNote, QStringLiteral("LR 9"));
    EXPECT_EQ(challan.validUntilDate, std::nullopt);

    // The purchase order takes the last two extras, with the delivery date landing in the due date
    // field and the advance kept as 25050 paise.
    const Document order = create(PreSaleDocType::PurchaseOrder, bill, everything);
    EXPECT_EQ(order.advancePaise, 25050);
    EXPECT_EQ(order.dueDate, istDay(2025, 6, 20));
    EXPECT_GT(order.totalPaise, 0); // priced as a sale

    // Read back from the database, because the returned row alone would not show that lines and
    // charges were stored and tied to the document by uuid.
    const auto stored = shop.wait(documents.getDocumentWithLines(estimate.id));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->lines.size(), 1u);
    EXPECT_EQ(stored->lines[0].itemUuid, rice.uuid);
    EXPECT_EQ(stored->lines[0].documentUuid, estimate.uuid);
    EXPECT_EQ(stored->charges.size(), 1u);
    EXPECT_EQ(shop.stockOf(rice.id), 5'000); // documents never move stock

    // The same bill is used again with GST off, including its charge that names a rate of 1800.
    // What changes the result is therefore the setting at the time of creation, not the input.
    shop.setGstEnabled(false);
    const Document untaxed = create(PreSaleDocType::SaleOrder, bill);
    EXPECT_EQ(untaxed.igstPaise + untaxed.cgstPaise + untaxed.cessPaise, 0);
    // The highest rate among the stored lines must be 0, so the rate itself is cleared in the rows
    // and not just the tax amounts.
    EXPECT_EQ(shop.count(QStringLiteral("SELECT MAX(tax_rate_bps) FROM document_lines WHERE "
                                        "document_id = ?"),
                         {untaxed.id}),
              0);
    // A document without lines is refused, and the message is built from the type's label, so the
    // user reads "Proforma Invoice" and not the stored text.
    try {
        create(PreSaleDocType::Proforma, billOf(kJunePreSaleDocuments, {}));
        FAIL();
    } catch (const InvalidArgumentError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A Proforma Invoice needs at least one line"));
    }
}

// A rewrite replaces the contents but keeps the identity. It depends on two separate conditions,
// the document's status and the financial years involved, and the test breaks them one after the
// other.
TEST_F(PreSaleDocuments, OnlyOpenDocumentsOfOpenYearsAreRewritten)
{
    const std::int64_t party = shop.addParty(QStringLiteral("Asha"));
    const Document order = create(PreSaleDocType::SaleOrder,
                                  billOf(kJunePreSaleDocuments, {lineOf({}, 1000, 100)}, party));
    // Time moves on before the rewrite, so an unchanged creation time below means it was kept and
    // not merely stamped again with the same value.
    shop.clock().advance(1000);
    // The new bill names no party, and the rewrite clears both the party id and its uuid. An edit
    // replaces the whole bill, so a value left out is removed and not inherited.
    const Document rewritten = shop.wait(documents.updateDocument(
        order.id, {billOf(istDay(2025, 6, 5), {lineOf({}, 3000, 100), lineOf({}, 1000, 50)}), {}}));
    EXPECT_EQ(rewritten.docNumber, order.docNumber);
    EXPECT_EQ(rewritten.uuid, order.uuid);
    EXPECT_EQ(rewritten.createdAt, order.createdAt);
    EXPECT_EQ(rewritten.partyId, std::nullopt);
    EXPECT_EQ(rewritten.partyUuid, std::nullopt);
    EXPECT_EQ(rewritten.docType, QStringLiteral("sale_order"));
    EXPECT_EQ(
        shop.count(QStringLiteral("SELECT COUNT(*) FROM document_lines WHERE deleted_at IS NULL")),
        2);
    // The old line is marked as deleted and not removed: one old row plus two new ones makes 3, of
    // which 2 are live. Queries on this table have to filter on deleted_at.
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM document_lines")), 3);

    // The status is written straight into the row, which reaches the closed state without going
    // through the repository.
    shop.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE documents SET status = 'closed' WHERE id = ?"),
                  {order.id});
    });
    EXPECT_EQ(stateMessage([&] {
                  shop.wait(documents.updateDocument(
                      order.id, {billOf(kJunePreSaleDocuments, {lineOf({}, 1000, 100)}), {}}));
              }),
              QStringLiteral("Only open documents can be edited. Status is closed."));

    // Both estimates are made while their years are open. The one of 1 March 2025 belongs to
    // 2024-25 and the June one to 2025-26, so closing 2024-25 locks only the first.
    const Document old =
        create(PreSaleDocType::Estimate, billOf(istDay(2025, 3, 1), {lineOf({}, 1000, 100)}));
    const Document fresh =
        create(PreSaleDocType::Estimate, billOf(kJunePreSaleDocuments, {lineOf({}, 1000, 100)}));
    shop.closeYear(QStringLiteral("2024-25"));
    const DocumentInput toJune{billOf(kJunePreSaleDocuments, {lineOf({}, 1000, 100)}), {}};
    const DocumentInput toMarch{billOf(istDay(2025, 3, 2), {lineOf({}, 1000, 100)}), {}};
    // Both dates count in an edit: the stored one, so a document cannot leave a closed year, and
    // the new one, so an open document cannot be moved into it.
    EXPECT_THROW(shop.wait(documents.updateDocument(old.id, toJune)), ClosedFinancialYearException);
    EXPECT_THROW(shop.wait(documents.updateDocument(fresh.id, toMarch)),
                 ClosedFinancialYearException);
    // Deletion and conversion bring no new date, so the stored date alone is enough to refuse
    // them.
    EXPECT_THROW(shop.wait(documents.deleteDocument(old.id)), ClosedFinancialYearException);
    EXPECT_THROW(shop.wait(documents.convertDocument(old.id)), ClosedFinancialYearException);
}

TEST_F(PreSaleDocuments, DeletionHidesTheDocumentAndItsNumberStaysUsed)
{
    std::vector<Document> orders;
    // The dates rise by one unit per order, which gives the list at the end a definite order. The
    // last order, with the latest date, is the one deleted.
    for (int i = 0; i < 7; ++i)
        orders.push_back(create(PreSaleDocType::SaleOrder,
                                billOf(kJunePreSaleDocuments + i, {lineOf({}, 1000, 100)})));
    shop.clock().advance(1000);
    EXPECT_TRUE(shop.wait(documents.deleteDocument(orders[6].id)));
    // A second deletion reports false and does not throw, so a repeated request does no harm to
    // the caller.
    EXPECT_FALSE(shop.wait(documents.deleteDocument(orders[6].id)));
    // COUNT(DISTINCT) skips nulls, so 1 means the line was stamped as deleted together with its
    // document. A line left live would give 0.
    EXPECT_EQ(
        shop.count(QStringLiteral("SELECT COUNT(DISTINCT deleted_at) FROM document_lines WHERE "
                                  "document_id = ?"),
                   {orders[6].id}),
        1);
    EXPECT_FALSE(shop.wait(documents.getDocumentWithLines(orders[6].id)));
    // Seven orders were made and six are left, yet the next number is 0008. Numbers come from a
    // counter and not from the rows still visible, so a deleted document's number is not handed
    // out again.
    EXPECT_EQ(
        create(PreSaleDocType::SaleOrder, billOf(kJunePreSaleDocuments, {lineOf({}, 1000, 100)}))
            .docNumber,
        QStringLiteral("SO2025-26/0008"));
    // Six surviving orders and the new one make 7. The new one shares the date of the first order,
    // so the latest remaining date is that of orders[5].
    const auto listed = shop.run(
        [](Connection &c) { return DocumentsDao(c).documentsOfType(PreSaleDocType::SaleOrder); });
    ASSERT_EQ(listed.size(), 7u);
    EXPECT_EQ(listed[0].docDate, orders[5].docDate); // latest date first, deleted one gone
}

// Follows one conversion through all it writes: the invoice, its charges, the stock movement, the
// document's new status and the link between the two. It then tries to convert the same document
// twice more, through two different checks.
TEST_F(PreSaleDocuments, ConversionMakesOneBillThatMovesStockAndCarriesTheDocument)
{
    const std::int64_t party = shop.addParty(QStringLiteral("Asha"));
    const Item rice = shop.addItem(QStringLiteral("Rice"), 10'000);
    // The March date shows that the bill takes the document's date and numbers itself in that
    // date's year, hence INV2024-25. The second line names no item, so it adds to the total
    // without touching stock.
    BillInput bill =
        billOf(istDay(2025, 3, 10), {lineOf(rice.id, 2000, 10000), lineOf({}, 1000, 500)}, party);
    // The invoice's discount is the sum over both lines, 700 + 100 = 800.
    bill.lines[0].discountPaise = 700;
    bill.lines[1].discountPaise = 100;
    bill.charges.push_back({QStringLiteral("Freight"), 2000, 1800, false, QStringLiteral("9965")});
    const Document estimate =
        create(PreSaleDocType::Estimate, bill, {.validUntil = istDay(2025, 3, 31)});
    shop.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE documents SET notes = 'Deliver by noon' WHERE id = ?"),
                  {estimate.id});
    });

    const ConversionResult result = shop.wait(documents.convertDocument(estimate.id));
    const Invoice invoice = shop.invoice(result.invoiceId);
    EXPECT_EQ(invoice.invoiceType, QStringLiteral("sales"));
    EXPECT_EQ(invoice.invoiceDate, istDay(2025, 3, 10));
    EXPECT_EQ(invoice.invoiceNumber, QStringLiteral("INV2024-25/0001"));
    EXPECT_EQ(invoice.discountPaise, 800);
    EXPECT_EQ(invoice.notes, QStringLiteral("Deliver by noon"));
    EXPECT_EQ(invoice.totalPaise, estimate.totalPaise);
    EXPECT_EQ(invoice.status, QStringLiteral("unpaid"));
    EXPECT_EQ(invoice.dueDate, std::nullopt);
    EXPECT_EQ(shop.stockOf(rice.id), 8'000);
    // One movement for two lines: only the rice line moves stock, from 10000 to 8000. The opening
    // stock itself is not a movement row.
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM stock_movements")), 1);
    EXPECT_EQ(
        shop.count(QStringLiteral("SELECT COUNT(*) FROM invoice_charges WHERE sac_code = '9965'")),
        1);
    // The tie is recorded twice, on the document as status and invoice uuid, and as a row in
    // document_links. Both have to be written for the conversion to be complete.
    const auto after = shop.wait(documents.getDocumentWithLines(estimate.id));
    EXPECT_EQ(after->document.status, QStringLiteral("converted"));
    EXPECT_EQ(after->document.convertedInvoiceUuid, invoice.uuid);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM document_links WHERE "
                                        "source_document_uuid = ? AND invoice_uuid = ? AND "
                                        "link_type = 'conversion'"),
                         {estimate.uuid, invoice.uuid}),
              1);

    EXPECT_EQ(stateMessage([&] { shop.wait(documents.convertDocument(estimate.id)); }),
              QStringLiteral("A converted document cannot be converted."));
    // A conversion racing the first one is refused inside its transaction.
    EXPECT_EQ(stateMessage([&] {
                  shop.run([&](Connection &c) {
                      // This goes past the repository straight to the transaction. The message
                      // ends in "again", unlike the one above, which shows that the second check
                      // gave the answer and not the first.
                      DocumentsDao(c).convertDocumentTransaction({}, {}, {}, estimate.uuid);
                  });
              }),
              QStringLiteral("A converted document cannot be converted again."));
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 1);

    shop.closeYear(QStringLiteral("2024-25"));
    // The June order is not affected by the closed year, so the refusal below comes from its
    // deletion alone. A deleted document is reported as not found, with no mention of its status.
    const Document later =
        create(PreSaleDocType::SaleOrder, billOf(kJunePreSaleDocuments, {lineOf({}, 1000, 100)}));
    shop.wait(documents.deleteDocument(later.id));
    EXPECT_EQ(stateMessage([&] { shop.wait(documents.convertDocument(later.id)); }),
              QStringLiteral("Document not found."));
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST_F(PreSaleDocuments, APurchaseOrderBecomesAPurchaseBillPricedWithTodaysSettings)
{
    const Item rice = shop.addItem(QStringLiteral("Rice"), 0);
    const Document order = create(PreSaleDocType::PurchaseOrder,
                                  billOf(kJunePreSaleDocuments, {lineOf(rice.id, 5000, 10000)}),
                                  {.deliveryBy = istDay(2025, 6, 9), .advancePaise = 10000});
    // GST goes off between the order and its conversion, so the bill must be priced anew. Five
    // units (5000 thousandths) at 10000 paise give exactly 50000, and tax carried over from the
    // order would make it more.
    shop.setGstEnabled(false);
    const Invoice bill = shop.invoice(shop.wait(documents.convertDocument(order.id)).invoiceId);
    EXPECT_EQ(bill.invoiceType, QStringLiteral("purchase"));
    EXPECT_EQ(bill.invoiceNumber, QStringLiteral("PB2025-26/0001"));
    EXPECT_EQ(bill.totalPaise, 50000);
    // The order's delivery date does not become the bill's due date, and its advance of 10000 does
    // not become a payment, as the empty payments table shows below.
    EXPECT_EQ(bill.dueDate, std::nullopt);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT tax_rate_bps FROM invoice_lines")), 0);
    EXPECT_EQ(shop.stockOf(rice.id), 5000);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM payments")), 0);
}

// The bill a conversion makes takes its batch and serials as the editor offers them, so the
// item's stock never parts from its batches and serials.
TEST_F(PreSaleDocuments, AConversionPicksBatchesAndSerialsLikeTheEditor)
{
    const Item dal =
        shop.addItem(QStringLiteral("Dal"), 0, [](ItemFields &f) { f.trackBatches = true; });
    const Item phone =
        shop.addItem(QStringLiteral("Phone"), 0, [](ItemFields &f) { f.trackSerials = true; });
    // The batch that expires later is received first, and the higher serial number is typed first.
    // A pick that merely followed the order of entry would therefore take the wrong batch and the
    // wrong phone.
    InvoiceLineDraft late = lineOf(dal.id, 22000, 100);
    late.batch = LineBatchSelection{std::nullopt, QStringLiteral("LATE"), istDay(2026, 6, 1)};
    InvoiceLineDraft early = lineOf(dal.id, 3000, 100);
    early.batch = LineBatchSelection{std::nullopt, QStringLiteral("EARLY"), istDay(2025, 12, 1)};
    InvoiceLineDraft phones = lineOf(phone.id, 2000, 100);
    phones.serials = LineSerialSelection{{QStringLiteral("IMEI-2"), QStringLiteral("IMEI-1")}, {}};
    shop.wait(shop.invoices().createPurchase(billOf(kJunePreSaleDocuments, {late, early, phones}),
                                             std::nullopt, std::nullopt));

    // The quote names neither batch nor serial, so the conversion has to choose both itself.
    const Document quote = create(
        PreSaleDocType::Estimate,
        billOf(kJunePreSaleDocuments, {lineOf(dal.id, 2000, 100), lineOf(phone.id, 1000, 100)}));
    shop.wait(documents.convertDocument(quote.id));
    const auto batchQty = [&](const char *number) {
        return shop.count(QStringLiteral("SELECT qty_milli FROM item_batches WHERE batch_no = ?"),
                          {QString::fromUtf8(number)});
    };
    // Of the 25000 received, 2000 are sold. They come out of EARLY, 3000 - 2000 = 1000, while LATE
    // keeps its 22000.
    EXPECT_EQ(shop.stockOf(dal.id), 23000);
    EXPECT_EQ(batchQty("EARLY"), 1000); // earliest expiry first
    EXPECT_EQ(batchQty("LATE"), 22000);
    EXPECT_EQ(
        shop.count(QStringLiteral(
                       "SELECT COUNT(*) FROM item_serials WHERE status = 'sold' AND serial_no = ?"),
                   {QStringLiteral("IMEI-1")}),
        1);
    EXPECT_EQ(shop.stockOf(phone.id), 1000);
    EXPECT_STOCK_INVARIANT(shop.db());
    EXPECT_SERIAL_INVARIANT(shop.db());

    // More units than serials in stock: refused, and the document stays open.
    const Document order = create(PreSaleDocType::SaleOrder,
                                  billOf(kJunePreSaleDocuments, {lineOf(phone.id, 2000, 100)}));
    EXPECT_ANY_THROW(shop.wait(documents.convertDocument(order.id)));
    EXPECT_EQ(shop.wait(documents.getDocumentWithLines(order.id))->document.status,
              QStringLiteral("open"));
    EXPECT_SERIAL_INVARIANT(shop.db());
}

TEST_F(PreSaleDocuments, SerialTrackedLinesAndFailedSavesLeaveTheDocumentOpen)
{
    const Item phone =
        shop.addItem(QStringLiteral("Phone"), 0, [](ItemFields &f) { f.trackSerials = true; });
    // A sale can pick from serials already in stock, but a purchase brings in units whose numbers
    // nobody has typed yet. The conversion is refused with a message that tells the user where to
    // enter them.
    const Document quote = create(PreSaleDocType::PurchaseOrder,
                                  billOf(kJunePreSaleDocuments, {lineOf(phone.id, 1000, 100)}));
    EXPECT_EQ(stateMessage([&] { shop.wait(documents.convertDocument(quote.id)); }),
              QStringLiteral("\"Phone\" is serial-tracked and a conversion cannot enter its "
                             "serial numbers. Create the purchase bill in the purchase editor "
                             "and enter one serial per unit."));

    const Document challan = create(PreSaleDocType::DeliveryChallan,
                                    billOf(kJunePreSaleDocuments, {lineOf({}, 1000, 100)}));
    // The trigger makes the insert into document_links fail, which breaks the conversion partway.
    // Being a TEMP trigger, it exists only on the connection that created it.
    shop.run([](Connection &c) {
        c.execute(QStringLiteral("CREATE TEMP TRIGGER fail_link BEFORE INSERT ON document_links "
                                 "BEGIN SELECT RAISE(ABORT, 'no room'); END"));
    });
    EXPECT_ANY_THROW(shop.wait(documents.convertDocument(challan.id)));
    for (const Document &doc : {quote, challan}) {
        EXPECT_EQ(shop.wait(documents.getDocumentWithLines(doc.id))->document.status,
                  QStringLiteral("open"));
    }
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);
    // The counter is rolled back along with the invoice, so a failed conversion uses up no invoice
    // number and leaves no gap.
    EXPECT_EQ(shop.count(QStringLiteral(
                  "SELECT COUNT(*) FROM document_counters WHERE doc_type = 'invoice'")),
              0);
}

TEST(PreSaleProviders, TheListIsLiveAndTheDetailIsOneRead)
{
    TempAppFolder folder;
    // The folder is declared before the container, so it outlives the database opened inside it.
    // The path is copied into the database's callback, which then holds no reference to the
    // folder.
    ProviderContainer container({appDatabaseProvider.overrideWith([&folder](ProviderContainer &) {
        return std::make_unique<AppDatabase>([path = folder.path()] { return path; });
    })});
    await(container.read(appDatabaseProvider).run([](Connection &c) { addCompanyProfile(c); }));
    auto &estimates = container.read(documentListProvider(PreSaleDocType::Estimate));
    auto &orders = container.read(documentListProvider(PreSaleDocType::SaleOrder));
    // A list has no value until its first query has finished, so its contents can be read only
    // after this wait.
    ASSERT_TRUE(spinUntil([&] { return estimates.value().has_value(); }));
    EXPECT_TRUE(estimates.value()->empty());

    DocumentsRepository &repository = container.read(documentsRepositoryProvider);
    const Document estimate = await(repository.createDocument(
        PreSaleDocType::Estimate, {billOf(kJunePreSaleDocuments, {lineOf({}, 1000, 100)}), {}}));
    // The list is not asked again. Creating the document is enough to refresh it, while the sale
    // order list stays empty because it is kept per type.
    EXPECT_TRUE(spinUntil([&] { return estimates.value()->size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return orders.value().has_value(); }));
    EXPECT_TRUE(orders.value()->empty());

    // A pointer and not a reference, because it has to be aimed at a new state after the
    // invalidation below.
    auto *detail = &container.read(documentDetailProvider(estimate.id));
    ASSERT_TRUE(spinUntil([&] { return !detail->isLoading(); }));
    // There are two layers: the outer value says the read has finished, the inner one whether a
    // document was found. A deleted document later gives a loaded outer value with an empty inner
    // one.
    ASSERT_TRUE(detail->value() && *detail->value());
    EXPECT_EQ((*detail->value())->document.uuid, estimate.uuid);

    await(repository.deleteDocument(estimate.id));
    // Waiting for the list first makes sure news of the deletion has arrived, so the detail that
    // still shows the document is not just slow.
    EXPECT_TRUE(spinUntil([&] { return estimates.value()->empty(); }));
    EXPECT_TRUE(detail->value() && *detail->value()); // one read until the screen asks again
    container.invalidate(documentDetailProvider(estimate.id));
    detail = &container.read(documentDetailProvider(estimate.id));
    ASSERT_TRUE(spinUntil([&] { return !detail->isLoading(); }));
    EXPECT_FALSE(*detail->value());
}
