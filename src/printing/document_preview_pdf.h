#pragma once

#include "database/tables/party_tables.h"
#include "invoicing/documents_dao.h"
#include "invoicing/pre_sale_doc_type.h"
#include "printing/invoice_print_options.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>

namespace tarsin {

class AppDatabase;
struct InvoiceFonts;

// A pre-sale document printed through the invoice layouts: the kind's label in capitals as
// the title (so amounts print as stored), its number, validity, delivery date, advance and
// transport details; a delivery challan gets the two signature rows and, unless its amounts
// are shown, no prices, totals or payment QR. No item custom fields print.
QByteArray documentPreviewPdf(const DocumentWithLines &document, PreSaleDocType type,
                              const CompanyProfileData &company, const std::optional<Party> &party,
                              const InvoiceFonts *fonts, InvoicePrintFormat format,
                              bool showAmounts);

// The same after reading the document's party (hidden since or not); a failed read fails
// the task.
QCoro::Task<QByteArray> buildDocumentPreviewPdf(AppDatabase &db, DocumentWithLines document,
                                                PreSaleDocType type, CompanyProfileData company,
                                                const InvoiceFonts *fonts,
                                                InvoicePrintFormat format, bool showAmounts);

} // namespace tarsin
