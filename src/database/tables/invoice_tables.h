/*
 * Describes the tables for invoices with their lines and charges, and for recurring templates with
 * their lines. Lines and charges point to their invoice through invoice_id, a declared foreign
 * key, and the invoice row carries its own totals beside them. Templates hold plain ids instead,
 * so columnsReferringTo cannot recognise their party_id and item_id by constraint and lists them
 * by table and column name; renaming either means changing that list as well. The uuid columns
 * beside the ids are optional text with no constraint, and play no part in counting references.
 */
#pragma once

#include "records/table_definition.h"

namespace tarsin {

// Sales invoices, credit notes, purchase bills and debit notes. The money columns of the two
// return kinds are stored negated so that sums over all kinds need no sign logic.
#define TARSIN_COLUMNS_INVOICES(X)                                                                 \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, invoiceType, "invoice_type", "'sales'", None, nullptr)                                 \
    X(Text, invoiceNumber, "invoice_number", nullptr, None, nullptr)                               \
    X(OptInt, partyId, "party_id", nullptr, None, "REFERENCES parties (id)")                       \
    X(OptText, partyUuid, "party_uuid", nullptr, None, nullptr)                                    \
    X(Int, invoiceDate, "invoice_date", nullptr, None, nullptr)                                    \
    X(OptInt, dueDate, "due_date", nullptr, None, nullptr)                                         \
    X(OptText, placeOfSupplyStateCode, "place_of_supply_state_code", nullptr, None, nullptr)       \
    X(OptText, supplierBillNumber, "supplier_bill_number", nullptr, None, nullptr)                 \
    X(OptInt, supplierBillDate, "supplier_bill_date", nullptr, None, nullptr)                      \
    X(Bool, isInterstate, "is_interstate", "0", None, nullptr)                                     \
    X(Int, subtotalPaise, "subtotal_paise", "0", None, nullptr)                                    \
    X(Int, cgstPaise, "cgst_paise", "0", None, nullptr)                                            \
    X(Int, sgstPaise, "sgst_paise", "0", None, nullptr)                                            \
    X(Int, igstPaise, "igst_paise", "0", None, nullptr)                                            \
    X(Int, cessPaise, "cess_paise", "0", None, nullptr)                                            \
    X(Int, discountPaise, "discount_paise", "0", None, nullptr)                                    \
    X(Int, roundOffPaise, "round_off_paise", "0", None, nullptr)                                   \
    X(Int, totalPaise, "total_paise", "0", None, nullptr)                                          \
    X(Int, paidPaise, "paid_paise", "0", None, nullptr)                                            \
    X(Text, status, "status", "'unpaid'", None, nullptr)                                           \
    X(OptText, notes, "notes", nullptr, None, nullptr)

// The invoice id is required and the item id is not, so a line may bill something that is no stock
// item, with its description as the required text. Quantity, rate, taxable amount and line total
// have no default, so an insert must give them; the discount, the tax rates and the tax amounts
// start at 0 and the unit at 'pcs'. Both foreign keys matter to purging: as long as a line exists,
// even a soft-deleted one, neither its invoice nor its item can be purged. batch_uuid has no
// constraint, so it does not hold back a batch in the same way.
#define TARSIN_COLUMNS_INVOICE_LINES(X)                                                            \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Int, invoiceId, "invoice_id", nullptr, None, "REFERENCES invoices (id)")                     \
    X(OptText, invoiceUuid, "invoice_uuid", nullptr, None, nullptr)                                \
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
    X(Int, lineTotalPaise, "line_total_paise", nullptr, None, nullptr)                             \
    X(OptText, batchUuid, "batch_uuid", nullptr, None, nullptr)

// Freight, packing and the like; taxed like a line but never with cess, and every amount
// must be given: unlike a line, a charge has no defaults to fall back on.
#define TARSIN_COLUMNS_INVOICE_CHARGES(X)                                                          \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Int, invoiceId, "invoice_id", nullptr, None, "REFERENCES invoices (id)")                     \
    X(OptText, invoiceUuid, "invoice_uuid", nullptr, None, nullptr)                                \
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

// Recurring schedules. Party and lines are plain ids without foreign keys: the template code
// deletes, restores and purges a template together with its lines.
#define TARSIN_COLUMNS_INVOICE_TEMPLATES(X)                                                        \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, name, "name", nullptr, None, nullptr)                                                  \
    X(OptInt, partyId, "party_id", nullptr, None, nullptr)                                         \
    X(OptText, partyUuid, "party_uuid", nullptr, None, nullptr)                                    \
    X(OptText, notes, "notes", nullptr, None, nullptr)                                             \
    X(Text, frequency, "frequency", nullptr, None, nullptr)                                        \
    X(Int, intervalDays, "interval_days", "1", None, nullptr)                                      \
    X(OptInt, dayOfMonth, "day_of_month", nullptr, None, nullptr)                                  \
    X(Int, nextDueUtcMillis, "next_due_utc_millis", nullptr, None, nullptr)                        \
    X(OptInt, lastGeneratedUtcMillis, "last_generated_utc_millis", nullptr, None, nullptr)         \
    X(Bool, isPaused, "is_paused", "0", None, nullptr)                                             \
    X(OptInt, endDateUtcMillis, "end_date_utc_millis", nullptr, None, nullptr)                     \
    X(OptInt, maxOccurrences, "max_occurrences", nullptr, None, nullptr)                           \
    X(Int, occurrencesGenerated, "occurrences_generated", "0", None, nullptr)

// Holds what a future invoice line is made from, not its results: there are no columns for taxable
// amount, tax amounts or line total, nor for unit and HSN code. The price is named
// unit_price_paise here and rate_paise on invoice lines. price_is_inclusive defaults to 1, whereas
// invoice and document lines default to 0, so copy the flag explicitly when turning one into the
// other; leaving it to the default would change what the price means. template_id is neither a
// foreign key nor in the list of undeclared uses, so countReferences on a template does not count
// its lines.
#define TARSIN_COLUMNS_INVOICE_TEMPLATE_LINES(X)                                                   \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Int, templateId, "template_id", nullptr, None, nullptr)                                      \
    X(OptText, templateUuid, "template_uuid", nullptr, None, nullptr)                              \
    X(OptInt, itemId, "item_id", nullptr, None, nullptr)                                           \
    X(OptText, itemUuid, "item_uuid", nullptr, None, nullptr)                                      \
    X(Text, description, "description", nullptr, None, nullptr)                                    \
    X(Int, quantityMilli, "quantity_milli", nullptr, None, nullptr)                                \
    X(Int, unitPricePaise, "unit_price_paise", nullptr, None, nullptr)                             \
    X(Int, discountPaise, "discount_paise", "0", None, nullptr)                                    \
    X(Int, taxRateBps, "tax_rate_bps", "0", None, nullptr)                                         \
    X(Int, cessRateBps, "cess_rate_bps", "0", None, nullptr)                                       \
    X(Bool, priceIsInclusive, "price_is_inclusive", "1", None, nullptr)                            \
    X(Int, sortOrder, "sort_order", "0", None, nullptr)

// The SQL names given here are matched as text elsewhere. "invoices" must agree with "REFERENCES
// invoices (id)" on lines and charges, and the two template names with the list of undeclared uses
// in columnsReferringTo. In the invoices table the sign of an amount carries meaning: a sale of
// 100000 paise and a credit note stored as -20000 add up to 80000 without looking at invoice_type.
// Code that writes a return must therefore store negative amounts, and code that shows one must
// expect them.
TARSIN_DECLARE_TABLE(InvoicesTable, Invoice, InvoicesCompanion, "invoices", TARSIN_COLUMNS_INVOICES)
TARSIN_DECLARE_TABLE(InvoiceLinesTable, InvoiceLine, InvoiceLinesCompanion, "invoice_lines",
                     TARSIN_COLUMNS_INVOICE_LINES)
TARSIN_DECLARE_TABLE(InvoiceChargesTable, InvoiceCharge, InvoiceChargesCompanion, "invoice_charges",
                     TARSIN_COLUMNS_INVOICE_CHARGES)
TARSIN_DECLARE_TABLE(InvoiceTemplatesTable, InvoiceTemplate, InvoiceTemplatesCompanion,
                     "invoice_templates", TARSIN_COLUMNS_INVOICE_TEMPLATES)
TARSIN_DECLARE_TABLE(InvoiceTemplateLinesTable, InvoiceTemplateLine, InvoiceTemplateLinesCompanion,
                     "invoice_template_lines", TARSIN_COLUMNS_INVOICE_TEMPLATE_LINES)

} // namespace tarsin
