/*
 * Turns a pre-sale document, its lines and its charges into the invoice types, so that code
 * written for invoices can print them. The three functions are independent field-by-field copies
 * that keep the order of the input, and an empty list gives an empty list. Amounts are taken as
 * stored, so totals and lines agree only as far as the document's own do. A field added to both
 * sides has to be added here by hand, or it stays at its default in print.
 */
#include "printing/document_as_invoice.h"

namespace tarsin {

Invoice documentAsInvoice(const Document &document)
{
    Invoice invoice;
    invoice.createdAt = document.createdAt;
    invoice.updatedAt = document.updatedAt;
    invoice.deletedAt = document.deletedAt;
    invoice.uuid = document.uuid;
    invoice.id = document.id;
    // The document's kind lands where an invoice type is expected, so code that compares this
    // field with the invoice types has to expect other values.
    invoice.invoiceType = document.docType;
    invoice.invoiceNumber = document.docNumber;
    invoice.partyId = document.partyId;
    invoice.partyUuid = document.partyUuid;
    invoice.invoiceDate = document.docDate;
    invoice.placeOfSupplyStateCode = document.placeOfSupplyStateCode;
    invoice.isInterstate = document.isInterstate;
    invoice.subtotalPaise = document.subtotalPaise;
    invoice.cgstPaise = document.cgstPaise;
    invoice.sgstPaise = document.sgstPaise;
    invoice.igstPaise = document.igstPaise;
    invoice.cessPaise = document.cessPaise;
    invoice.discountPaise = document.discountPaise;
    invoice.roundOffPaise = document.roundOffPaise;
    invoice.totalPaise = document.totalPaise;
    // With nothing paid, the full page layout leaves out its "Received" and "Balance due" rows,
    // which need a paid amount above zero.
    invoice.paidPaise = 0;
    invoice.status = QStringLiteral("draft");
    invoice.notes = document.notes;
    return invoice;
}

std::vector<InvoiceLine> documentLinesAsInvoiceLines(const std::vector<DocumentLine> &lines)
{
    std::vector<InvoiceLine> result;
    result.reserve(lines.size());
    for (const DocumentLine &d : lines) {
        InvoiceLine line;
        line.createdAt = d.createdAt;
        line.updatedAt = d.updatedAt;
        line.deletedAt = d.deletedAt;
        line.uuid = d.uuid;
        line.id = d.id;
        // Both links to the parent are renamed from document to invoice, and still hold the
        // document's own id and uuid.
        line.invoiceId = d.documentId;
        line.invoiceUuid = d.documentUuid;
        line.itemId = d.itemId;
        line.itemUuid = d.itemUuid;
        line.description = d.description;
        line.hsnCode = d.hsnCode;
        line.quantityMilli = d.quantityMilli;
        line.unit = d.unit;
        line.baseQuantityMilli = d.baseQuantityMilli;
        line.ratePaise = d.ratePaise;
        line.discountPaise = d.discountPaise;
        line.taxRateBps = d.taxRateBps;
        line.cessRateBps = d.cessRateBps;
        line.priceIsInclusive = d.priceIsInclusive;
        line.taxablePaise = d.taxablePaise;
        line.cgstPaise = d.cgstPaise;
        line.sgstPaise = d.sgstPaise;
        line.igstPaise = d.igstPaise;
        line.cessPaise = d.cessPaise;
        line.lineTotalPaise = d.lineTotalPaise;
        result.push_back(std::move(line));
    }
    return result;
}

std::vector<InvoiceCharge>
documentChargesAsInvoiceCharges(const std::vector<DocumentCharge> &charges)
{
    std::vector<InvoiceCharge> result;
    result.reserve(charges.size());
    for (const DocumentCharge &d : charges) {
        InvoiceCharge charge;
        charge.createdAt = d.createdAt;
        charge.updatedAt = d.updatedAt;
        charge.deletedAt = d.deletedAt;
        charge.uuid = d.uuid;
        charge.id = d.id;
        charge.invoiceId = d.documentId;
        charge.invoiceUuid = d.documentUuid;
        charge.label = d.label;
        // The entered amount is copied together with the flag that says whether it includes tax;
        // the taxable value and tax heads below are already worked out.
        charge.amountPaise = d.amountPaise;
        charge.taxRateBps = d.taxRateBps;
        charge.priceIsInclusive = d.priceIsInclusive;
        charge.taxablePaise = d.taxablePaise;
        charge.cgstPaise = d.cgstPaise;
        charge.sgstPaise = d.sgstPaise;
        charge.igstPaise = d.igstPaise;
        charge.sortOrder = d.sortOrder;
        charge.sacCode = d.sacCode;
        result.push_back(std::move(charge));
    }
    return result;
}

} // namespace tarsin
