/*
 * Expands the definition macro for the five invoice and template tables declared in
 * invoice_tables.h. A column is added in the header's list alone, since the declaration and this
 * definition both expand that same list.
 */
#include "database/tables/invoice_tables.h"

#include "records/record_ops.h"

namespace tarsin {

TARSIN_DEFINE_TABLE(InvoicesTable, Invoice, InvoicesCompanion, TARSIN_COLUMNS_INVOICES)
TARSIN_DEFINE_TABLE(InvoiceLinesTable, InvoiceLine, InvoiceLinesCompanion,
                    TARSIN_COLUMNS_INVOICE_LINES)
TARSIN_DEFINE_TABLE(InvoiceChargesTable, InvoiceCharge, InvoiceChargesCompanion,
                    TARSIN_COLUMNS_INVOICE_CHARGES)
TARSIN_DEFINE_TABLE(InvoiceTemplatesTable, InvoiceTemplate, InvoiceTemplatesCompanion,
                    TARSIN_COLUMNS_INVOICE_TEMPLATES)
TARSIN_DEFINE_TABLE(InvoiceTemplateLinesTable, InvoiceTemplateLine, InvoiceTemplateLinesCompanion,
                    TARSIN_COLUMNS_INVOICE_TEMPLATE_LINES)

} // namespace tarsin
