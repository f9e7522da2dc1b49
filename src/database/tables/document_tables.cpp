/*
 * Expands the definition macro for the five tables declared in document_tables.h; each must get
 * the same row type, companion and column list as in its declaration, so that the two halves
 * agree.
 */
#include "database/tables/document_tables.h"

#include "records/record_ops.h"

namespace tarsin {

TARSIN_DEFINE_TABLE(DocumentsTable, Document, DocumentsCompanion, TARSIN_COLUMNS_DOCUMENTS)
TARSIN_DEFINE_TABLE(DocumentLinesTable, DocumentLine, DocumentLinesCompanion,
                    TARSIN_COLUMNS_DOCUMENT_LINES)
TARSIN_DEFINE_TABLE(DocumentLinksTable, DocumentLink, DocumentLinksCompanion,
                    TARSIN_COLUMNS_DOCUMENT_LINKS)
TARSIN_DEFINE_TABLE(DocumentChargesTable, DocumentCharge, DocumentChargesCompanion,
                    TARSIN_COLUMNS_DOCUMENT_CHARGES)
TARSIN_DEFINE_TABLE(FyClosuresTable, FyClosure, FyClosuresCompanion, TARSIN_COLUMNS_FY_CLOSURES)

} // namespace tarsin
