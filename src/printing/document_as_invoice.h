#pragma once

#include "database/tables/document_tables.h"
#include "database/tables/invoice_tables.h"

#include <vector>

namespace tarsin {

// A pre-sale document in the shape the invoice layouts print: pure copies, nothing recomputed.
// The invoice is never stored: its type and number are the document's kind and number, it
// carries nothing paid, its status is "draft" and it has no due date or supplier bill.
Invoice documentAsInvoice(const Document &document);
// The document id and uuid go into the invoice id and uuid fields; no line names a batch.
std::vector<InvoiceLine> documentLinesAsInvoiceLines(const std::vector<DocumentLine> &lines);
std::vector<InvoiceCharge>
documentChargesAsInvoiceCharges(const std::vector<DocumentCharge> &charges);

} // namespace tarsin
