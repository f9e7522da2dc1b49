/*
 * Describes the tables for documents, their lines, charges and links, and for closed financial
 * years. Each column list is a macro that applies a given macro X to one entry per column, so the
 * declaration here and the definition in the .cpp expand the same list. An entry holds the value
 * kind, the C++ member, the SQL name, the SQL default or nullptr, a further setting, and the
 * constraint or nullptr. Every list starts with the common columns, which the shared operations in
 * table_ops need. Text defaults carry their own SQL quotes, as in "'open'".
 */
#pragma once

#include "records/table_definition.h"

namespace tarsin {

// Estimates, proforma invoices, delivery challans, sale and purchase orders. They move no
// stock and no money; converting one into an invoice does that through the invoice.
#define TARSIN_COLUMNS_DOCUMENTS(X)                                                                \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, docType, "doc_type", nullptr, None, nullptr)                                           \
    X(Text, docNumber, "doc_number", nullptr, None, nullptr)                                       \
    X(OptInt, partyId, "party_id", nullptr, None, "REFERENCES parties (id)")                       \
    X(OptText, partyUuid, "party_uuid", nullptr, None, nullptr)                                    \
    X(Int, docDate, "doc_date", nullptr, None, nullptr)                                            \
    X(OptInt, validUntilDate, "valid_until_date", nullptr, None, nullptr)                          \
    X(OptText, placeOfSupplyStateCode, "place_of_supply_state_code", nullptr, None, nullptr)       \
    X(Bool, isInterstate, "is_interstate", "0", None, nullptr)                                     \
    X(Text, status, "status", "'open'", None, nullptr)                                             \
    X(Int, subtotalPaise, "subtotal_paise", "0", None, nullptr)                                    \
    X(Int, cgstPaise, "cgst_paise", "0", None, nullptr)                                            \
    X(Int, sgstPaise, "sgst_paise", "0", None, nullptr)                                            \
    X(Int, igstPaise, "igst_paise", "0", None, nullptr)                                            \
    X(Int, cessPaise, "cess_paise", "0", None, nullptr)                                            \
    X(Int, discountPaise, "discount_paise", "0", None, nullptr)                                    \
    X(Int, roundOffPaise, "round_off_paise", "0", None, nullptr)                                   \
    X(Int, totalPaise, "total_paise", "0", None, nullptr)                                          \
    X(OptText, notes, "notes", nullptr, None, nullptr)                                             \
    X(OptText, vehicleNumber, "vehicle_number", nullptr, None, nullptr)                            \
    X(OptText, transportNote, "transport_note", nullptr, None, nullptr)                            \
    X(OptInt, dueDate, "due_date", nullptr, None, nullptr)                                         \
    X(OptInt, advancePaise, "advance_paise", nullptr, None, nullptr)                               \
    X(OptText, convertedInvoiceUuid, "converted_invoice_uuid", nullptr, None, nullptr)

// The lines of a document, with the same columns as invoice lines except for batch_uuid. The item
// is optional but the description is not, so a line can stand without a stock item. Quantity,
// rate, taxable amount and line total have no default and must be supplied, while discount, rates
// of tax and tax amounts fall back to 0. Numbers are scaled integers, as the suffixes tell: a
// quantity of 2.5 is 2500, a tax rate of 18 percent is 1800 and a rate of 99.50 rupees is 9950.
// Through item_id, a line keeps its item from being purged.
#define TARSIN_COLUMNS_DOCUMENT_LINES(X)                                                           \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Int, documentId, "document_id", nullptr, None, "REFERENCES documents (id)")                  \
    X(OptText, documentUuid, "document_uuid", nullptr, None, nullptr)                              \
    X(OptInt, itemId, "item_id", nullptr, None, "REFERENCES items (id)")                           \
    X(OptText, itemUuid, "item_uuid", nullptr, None, nullptr)                                      \
    X(Text, description, "description", nullptr, None, nullptr)                                    \
    X(OptText, hsnCode, "hsn_code", nullptr, None, nullptr)                                        \
    X(Int, quantityMilli, "quantity_milli", nullptr, None, nullptr)                                \
    X(Text, unit, "unit", "'pcs'", None, nullptr)                                                  \
    X(Int, baseQuantityMilli, "base_quantity_milli", "0", None, nullptr)                           \
    X(Int, ratePaise, "rate_paise", nullptr, None, nullptr)                                        \
    X(Int, discountPaise, "discount_paise", "0", None, nullptr)                                    \
    X(Int, taxRateBps, "tax_rate_bps", "0", None, nullptr)                                         \
    X(Int, cessRateBps, "cess_rate_bps", "0", None, nullptr)                                       \
    X(Bool, priceIsInclusive, "price_is_inclusive", "0", None, nullptr)                            \
    X(Int, taxablePaise, "taxable_paise", nullptr, None, nullptr)                                  \
    X(Int, cgstPaise, "cgst_paise", "0", None, nullptr)                                            \
    X(Int, sgstPaise, "sgst_paise", "0", None, nullptr)                                            \
    X(Int, igstPaise, "igst_paise", "0", None, nullptr)                                            \
    X(Int, cessPaise, "cess_paise", "0", None, nullptr)                                            \
    X(Int, lineTotalPaise, "line_total_paise", nullptr, None, nullptr)

// Which invoice or purchase bill was made from which document; rows are only added.
#define TARSIN_COLUMNS_DOCUMENT_LINKS(X)                                                           \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, sourceDocumentUuid, "source_document_uuid", nullptr, None, nullptr)                    \
    X(Text, invoiceUuid, "invoice_uuid", nullptr, None, nullptr)                                   \
    X(Text, linkType, "link_type", "'conversion'", None, nullptr)

// As on invoices, a charge has no cess and no amount defaults.
#define TARSIN_COLUMNS_DOCUMENT_CHARGES(X)                                                         \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Int, documentId, "document_id", nullptr, None, "REFERENCES documents (id)")                  \
    X(OptText, documentUuid, "document_uuid", nullptr, None, nullptr)                              \
    X(Text, label, "label", nullptr, None, nullptr)                                                \
    X(Int, amountPaise, "amount_paise", nullptr, None, nullptr)                                    \
    X(Int, taxRateBps, "tax_rate_bps", nullptr, None, nullptr)                                     \
    X(Bool, priceIsInclusive, "price_is_inclusive", nullptr, None, nullptr)                        \
    X(Int, taxablePaise, "taxable_paise", nullptr, None, nullptr)                                  \
    X(Int, cgstPaise, "cgst_paise", nullptr, None, nullptr)                                        \
    X(Int, sgstPaise, "sgst_paise", nullptr, None, nullptr)                                        \
    X(Int, igstPaise, "igst_paise", nullptr, None, nullptr)                                        \
    X(Int, sortOrder, "sort_order", "0", None, nullptr)                                            \
    X(OptText, sacCode, "sac_code", nullptr, None, nullptr)

// One live row per financial year ever closed; reopening and closing again reuse the row.
#define TARSIN_COLUMNS_FY_CLOSURES(X)                                                              \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, fyLabel, "fy_label", nullptr, None, nullptr)                                           \
    X(Text, status, "status", "'closed'", None, nullptr)                                           \
    X(Int, closedAt, "closed_at", nullptr, None, nullptr)                                          \
    X(OptInt, reopenedAt, "reopened_at", nullptr, None, nullptr)                                   \
    X(OptText, closedBy, "closed_by", nullptr, None, nullptr)                                      \
    X(Text, snapshotJson, "snapshot_json", nullptr, None, nullptr)

// Each declaration joins a row type and a companion to an SQL name and a column list. The SQL name
// also appears inside constraints elsewhere: "documents" must stay equal to the name in
// "REFERENCES documents (id)" on lines and charges, or columnsReferringTo no longer finds them.
// Links name their document and invoice by uuid without such a constraint, so they do not count as
// references when a row is purged. A new table needs its declaration here, its definition in the
// .cpp and an entry in allTables, which is where reference searches look.
TARSIN_DECLARE_TABLE(DocumentsTable, Document, DocumentsCompanion, "documents",
                     TARSIN_COLUMNS_DOCUMENTS)
TARSIN_DECLARE_TABLE(DocumentLinesTable, DocumentLine, DocumentLinesCompanion, "document_lines",
                     TARSIN_COLUMNS_DOCUMENT_LINES)
TARSIN_DECLARE_TABLE(DocumentLinksTable, DocumentLink, DocumentLinksCompanion, "document_links",
                     TARSIN_COLUMNS_DOCUMENT_LINKS)
TARSIN_DECLARE_TABLE(DocumentChargesTable, DocumentCharge, DocumentChargesCompanion,
                     "document_charges", TARSIN_COLUMNS_DOCUMENT_CHARGES)
TARSIN_DECLARE_TABLE(FyClosuresTable, FyClosure, FyClosuresCompanion, "fy_closures",
                     TARSIN_COLUMNS_FY_CLOSURES)

} // namespace tarsin
