/*
 * Prints a pre-sale document by dressing it as an invoice and passing what an invoice lacks
 * through the print options. buildDocumentPreviewPdf first reads the party from the database, then
 * calls documentPreviewPdf, which does no reading of its own.
 */
#include "printing/document_preview_pdf.h"

#include "database/app_database.h"
#include "printing/document_as_invoice.h"
#include "printing/invoice_document.h"
#include "printing/invoice_pdf.h"

#include <QCoro/QCoroFuture>

namespace tarsin {

QByteArray documentPreviewPdf(const DocumentWithLines &document, PreSaleDocType type,
                              const CompanyProfileData &company, const std::optional<Party> &party,
                              const InvoiceFonts *fonts, InvoicePrintFormat format,
                              bool showAmounts)
{
    // The last, empty member is the custom field values by item.
    const InvoiceDocument printed{company,
                                  documentAsInvoice(document.document),
                                  documentLinesAsInvoiceLines(document.lines),
                                  documentChargesAsInvoiceCharges(document.charges),
                                  party,
                                  {}};
    const bool isChallan = type == PreSaleDocType::DeliveryChallan;
    InvoicePdfOptions options;
    // The title also words the closing note of the full page layout, which puts it in lower case.
    options.titleOverride = preSaleDocTypeLabel(type).toUpper();
    options.docNumber = document.document.docNumber;
    options.validUntilDate = document.document.validUntilDate;
    options.dueDate = document.document.dueDate;
    options.advancePaise = document.document.advancePaise;
    options.vehicleNumber = document.document.vehicleNumber;
    options.transportNote = document.document.transportNote;
    options.challanSignatures = isChallan;
    // Only a challan can hide its amounts; for the other kinds showAmounts has no effect.
    options.hideAmounts = isChallan && !showAmounts;
    return buildInvoicePdf(printed, fonts, format, options);
}

// The document and company are taken by value because the task outlives the call's arguments while
// it waits; the database and the fonts must stay alive until it ends.
QCoro::Task<QByteArray> buildDocumentPreviewPdf(AppDatabase &db, DocumentWithLines document,
                                                PreSaleDocType type, CompanyProfileData company,
                                                const InvoiceFonts *fonts,
                                                InvoicePrintFormat format, bool showAmounts)
{
    const std::optional<std::int64_t> partyId = document.document.partyId;
    const std::optional<Party> party = co_await db.run(
        [partyId](Connection &connection) { return printedParty(connection, partyId); });
    co_return documentPreviewPdf(document, type, company, party, fonts, format, showAmounts);
}

} // namespace tarsin
