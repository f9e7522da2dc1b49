/*
 * Checks and prices pre-sale documents before DocumentsDao writes them. The public calls return
 * futures and pass the work to overloads that take a connection and run the steps in order: input
 * and state checks, financial-year lock, company profile, draft, DAO. Amounts are computed from
 * the entered lines and charges through BillPricing, not taken from the caller. Conversion
 * rebuilds a bill input from the stored document and prices it again through InvoiceRepository, so
 * the bill goes through the same draft builder as a typed one.
 */
#include "invoicing/documents_repository.h"

#include "company/company_profile_dao.h"
#include "database/app_database.h"
#include "invoicing/bill_pricing.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/priced_rows.h"
#include "safety/fy_lock_guard.h"
#include "shared/invalid_argument_error.h"
#include "shared/single_line_text.h"
#include "shared/user_facing_error.h"
#include "shared/validators.h"

namespace tarsin {

namespace {

// Pricing needs the profile, so a missing one stops the operation with the caller's own message,
// before anything is written.
CompanyProfileData requireProfile(Connection &connection, const QString &message)
{
    auto profile = CompanyProfileDao(connection).getCompanyProfile();
    if (!profile)
        throw InvalidStateError(message);
    return std::move(*profile);
}

// A purchase bill brings its serial numbers in, typed one per unit; a conversion has none to
// type, so such a bill is made in the purchase editor. A sales conversion picks in-stock units.
void refuseSerialTrackedLines(Connection &connection, const DocumentWithLines &document,
                              PreSaleDocType type)
{
    // Sales conversions leave here, since their serials are picked from stock later in the DAO.
    if (!convertsIntoPurchase(type))
        return;
    for (const DocumentLine &line : document.lines) {
        if (!line.itemId)
            continue;
        // The query returns a row only for a live, serial-tracked item that is not a service.
        // Lines with other items, or with a deleted one, pass.
        const auto item = connection.queryOne(
            QStringLiteral("SELECT name FROM items WHERE id = ? AND track_serials = 1 AND "
                           "is_service = 0 AND deleted_at IS NULL"),
            {*line.itemId});
        if (!item)
            continue;
        // Stops at the first such line, so with several tracked items the message names only the
        // earliest.
        throw DocumentStateException(
            QLatin1Char('"') + item->text(u"name") +
            QStringLiteral("\" is serial-tracked and a conversion cannot enter its serial "
                           "numbers. Create the purchase bill in the purchase editor and enter "
                           "one serial per unit."));
    }
}

} // namespace

DocumentsRepository::DocumentsRepository(AppDatabase &db)
    : m_db(db)
{
}

QFuture<Document> DocumentsRepository::createDocument(PreSaleDocType type, DocumentInput input)
{
    // The input is moved into the lambda because the work may run after the caller's variables are
    // gone. The lambda does not capture `this`: the overload it calls is static and needs only the
    // connection.
    return m_db.run(
        [type, input = std::move(input)](Connection &c) { return createDocument(c, type, input); });
}

QFuture<Document> DocumentsRepository::updateDocument(std::int64_t id, DocumentInput input)
{
    return m_db.run(
        [id, input = std::move(input)](Connection &c) { return updateDocument(c, id, input); });
}

QFuture<bool> DocumentsRepository::deleteDocument(std::int64_t id)
{
    return m_db.run([id](Connection &c) { return deleteDocument(c, id); });
}

QFuture<ConversionResult> DocumentsRepository::convertDocument(std::int64_t id)
{
    return m_db.run([id](Connection &c) { return convertDocument(c, id); });
}

QFuture<std::optional<DocumentWithLines>> DocumentsRepository::getDocumentWithLines(std::int64_t id)
{
    return m_db.run([id](Connection &c) { return DocumentsDao(c).getDocumentWithLines(id); });
}

Document DocumentsRepository::createDocument(Connection &connection, PreSaleDocType type,
                                             const DocumentInput &input)
{
    // Checked first, so an empty document fails without a database read.
    if (input.bill.lines.empty()) {
        throw InvalidArgumentError(QStringLiteral("lines"), QStringLiteral("[]"),
                                   QStringLiteral("A ") + preSaleDocTypeLabel(type) +
                                       QStringLiteral(" needs at least one line"));
    }
    // The lock is tested on the entered date, before the number that this date would select is
    // allocated.
    FyLockGuard::assertDateOpen(connection, input.bill.date);
    const CompanyProfileData profile = requireProfile(
        connection, QStringLiteral("Company profile not set up — cannot create a document"));
    const DocumentDraft draft = buildDocumentDraft(profile, type, input);
    return DocumentsDao(connection).insertDocument(draft.document, draft.lines, draft.charges);
}

Document DocumentsRepository::updateDocument(Connection &connection, std::int64_t id,
                                             const DocumentInput &input)
{
    if (input.bill.lines.empty()) {
        throw InvalidArgumentError(QStringLiteral("lines"), QStringLiteral("[]"),
                                   QStringLiteral("A document needs at least one line"));
    }
    DocumentsDao dao(connection);
    // The stored document is needed for its date and kind. The DAO reads it again and tests its
    // status inside its own transaction.
    const auto stored = dao.getDocumentWithLines(id);
    if (!stored)
        throw DocumentStateException(QStringLiteral("Document not found."));
    // Both dates must be open: the stored one so that a document cannot be moved out of a locked
    // year, the new one so that it cannot be moved into one.
    FyLockGuard::assertDateOpen(connection, stored->document.docDate);
    FyLockGuard::assertDateOpen(connection, input.bill.date);
    const CompanyProfileData profile = requireProfile(
        connection, QStringLiteral("Company profile not set up — cannot create a document"));
    // The kind comes from the stored row, not from the caller, so an edit cannot turn an estimate
    // into an order.
    const PreSaleDocType type = preSaleDocTypeFromWire(stored->document.docType);
    const DocumentDraft draft = buildDocumentDraft(profile, type, input);
    return dao.updateDocumentTransaction(id, draft.document, draft.lines, draft.charges);
}

bool DocumentsRepository::deleteDocument(Connection &connection, std::int64_t id)
{
    DocumentsDao dao(connection);
    // A document that is missing or already deleted has no date to check; the call goes on and the
    // DAO answers false.
    if (const auto stored = dao.getDocumentWithLines(id))
        FyLockGuard::assertDateOpen(connection, stored->document.docDate);
    return dao.deleteDocumentTransaction(id);
}

ConversionResult DocumentsRepository::convertDocument(Connection &connection, std::int64_t id)
{
    DocumentsDao dao(connection);
    const auto stored = dao.getDocumentWithLines(id);
    if (!stored)
        throw DocumentStateException(QStringLiteral("Document not found."));
    const Document &document = stored->document;
    // The bill takes over the document's date, so this one check covers the year of both.
    FyLockGuard::assertDateOpen(connection, document.docDate);
    // Refuses early, before any pricing. The DAO repeats the test in its transaction, which is the
    // one that holds against a change in between.
    if (document.status != QLatin1StringView("open")) {
        throw DocumentStateException(QStringLiteral("A ") + document.status +
                                     QStringLiteral(" document cannot be converted."));
    }
    const PreSaleDocType type = preSaleDocTypeFromWire(document.docType);
    refuseSerialTrackedLines(connection, *stored, type);
    const CompanyProfileData profile = requireProfile(
        connection, QStringLiteral("Company profile not set up — cannot convert a document"));
    // Type text and kind are chosen from the same flag and must agree: the text is stored and also
    // decides whether stock is picked, while the kind goes to the draft builder.
    const bool purchase = convertsIntoPurchase(type);
    const InvoiceDraft draft = buildConvertedInvoiceDraft(
        profile, *stored, purchase ? QStringLiteral("purchase") : QStringLiteral("sales"),
        purchase ? InvoiceKind::Purchase : InvoiceKind::Sale);
    // Passes the uuid, not the id, because the DAO finds the source and writes the link by uuid.
    return dao.convertDocumentTransaction(draft.invoice, draft.lines, draft.charges, document.uuid);
}

DocumentDraft DocumentsRepository::buildDocumentDraft(const CompanyProfileData &profile,
                                                      PreSaleDocType type,
                                                      const DocumentInput &input)
{
    const BillInput &bill = input.bill;
    const BillPricing pricing(profile);
    const GstResult gst = pricing.price(bill.partyStateCode, bill.placeOfSupply, bill.lines,
                                        bill.charges, InvoiceKind::Sale);
    // Adds up the discounts entered on the lines: 500, 0 and 250 paise give 750.
    std::int64_t discountSum = 0;
    for (const InvoiceLineDraft &line : bill.lines)
        discountSum += line.discountPaise;

    // Each extra belongs to certain kinds. For the others it is set to null below rather than left
    // unset, so a value sent along by mistake is not stored.
    const bool dated = type == PreSaleDocType::Estimate || type == PreSaleDocType::Proforma;
    const bool challan = type == PreSaleDocType::DeliveryChallan;
    const bool order = type == PreSaleDocType::SaleOrder || type == PreSaleDocType::PurchaseOrder;
    const PreSaleExtras &extras = input.extras;
    // An advance of 0 or less is stored as null: 50000 stays 50000, while 0 becomes no advance.
    const auto positiveAdvance =
        extras.advancePaise && *extras.advancePaise > 0 ? extras.advancePaise : std::nullopt;

    DocumentDraft draft;
    DocumentsCompanion &document = draft.document;
    document.docType = preSaleDocTypeWire(type);
    document.partyId = bill.partyId;
    document.docDate = bill.date;
    document.validUntilDate = dated ? extras.validUntil : std::nullopt;
    // Without an explicit place of supply the party's state is stored. Conversion reads this
    // column back, so the bill gets the same place although no party state is passed on.
    document.placeOfSupplyStateCode = bill.placeOfSupply ? bill.placeOfSupply : bill.partyStateCode;
    document.isInterstate = gst.isInterState;
    document.status = preSaleDocStatusWire(PreSaleDocStatus::Open);
    document.subtotalPaise = gst.subtotalPaise;
    document.cgstPaise = gst.cgstPaise;
    document.sgstPaise = gst.sgstPaise;
    document.igstPaise = gst.igstPaise;
    document.cessPaise = gst.cessPaise;
    document.discountPaise = discountSum;
    document.roundOffPaise = gst.roundOffPaise;
    document.totalPaise = gst.grandTotalPaise;
    document.notes = std::optional<QString>();
    document.vehicleNumber = challan ? storedLine(extras.vehicleNumber) : std::nullopt;
    document.transportNote = challan ? storedLine(extras.transportNote) : std::nullopt;
    document.dueDate = order ? extras.deliveryBy : std::nullopt;
    document.advancePaise = order ? positiveAdvance : std::nullopt;

    // Rows are built from the same `gst` result as the header totals, so both come from one
    // calculation.
    draft.lines = pricedLineRows<DocumentLinesCompanion>(pricing, bill.lines, gst);
    draft.charges = pricedChargeRows<DocumentChargesCompanion>(pricing, bill.charges, gst);
    return draft;
}

InvoiceDraft DocumentsRepository::buildConvertedInvoiceDraft(const CompanyProfileData &profile,
                                                             const DocumentWithLines &source,
                                                             const QString &invoiceType,
                                                             InvoiceKind kind)
{
    // Only inputs are copied: quantities, rates, discounts, tax rates and the inclusive flag.
    // Totals are worked out anew with the current profile. Validity and due dates, advance and
    // transport details are not carried over.
    InvoiceDocumentInput input;
    input.invoiceType = invoiceType;
    input.kind = kind;
    input.notes = source.document.notes;
    BillInput &bill = input.bill;
    bill.date = source.document.docDate;
    bill.partyId = source.document.partyId;
    bill.placeOfSupply = source.document.placeOfSupplyStateCode;
    for (const DocumentLine &line : source.lines) {
        InvoiceLineDraft draft;
        draft.description = line.description;
        draft.quantityMilli = line.quantityMilli;
        draft.ratePaise = line.ratePaise;
        draft.taxRateBps = line.taxRateBps;
        draft.cessRateBps = line.cessRateBps;
        draft.itemId = line.itemId;
        draft.hsnCode = line.hsnCode;
        draft.unit = line.unit;
        // Both quantities are passed on, because the DAO hands both to the stock quantity that
        // decides how many serials a line needs.
        draft.baseQuantityMilli = line.baseQuantityMilli;
        draft.discountPaise = line.discountPaise;
        draft.priceIsInclusive = line.priceIsInclusive;
        bill.lines.push_back(std::move(draft));
    }
    for (const DocumentCharge &charge : source.charges) {
        // Filled by position, so this order must follow the fields of the charge type.
        bill.charges.push_back({charge.label, charge.amountPaise, charge.taxRateBps,
                                charge.priceIsInclusive, charge.sacCode});
    }
    // The same rows as a bill typed into the editor, without a party state of its own.
    return InvoiceRepository::buildInvoiceDraft(profile, input);
}

} // namespace tarsin
