/*
 * Describes the business, the parties it deals with and the custom fields kept on them, as column
 * lists that the macros at the end turn into tables. The profile and the parties treat a missing
 * value differently: the company's gstin, phone and email are required text with a default, while
 * the same columns of a party may be null, so a check written for one doesn't fit the other. The
 * profile also holds prefixes for four kinds of document, but a year and a last number only for
 * invoices and credit notes. Parties are tied to groups and custom values through uuids.
 */
#pragma once

#include "records/table_definition.h"

namespace tarsin {

// The business itself: one live row, read by every feature.
#define TARSIN_COLUMNS_COMPANY_PROFILE(X)                                                          \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, name, "name", nullptr, None, nullptr)                                                  \
    X(Text, gstin, "gstin", "''", None, nullptr)                                                   \
    X(Bool, gstEnabled, "gst_enabled", "0", None, nullptr)                                         \
    X(Text, stateCode, "state_code", nullptr, None, nullptr)                                       \
    X(Text, address, "address", "''", None, nullptr)                                               \
    X(Text, phone, "phone", "''", None, nullptr)                                                   \
    X(Text, email, "email", "''", None, nullptr)                                                   \
    X(OptText, logoPath, "logo_path", nullptr, None, nullptr)                                      \
    X(Int, fyStartMonth, "fy_start_month", "4", None, nullptr)                                     \
    X(Text, invoicePrefix, "invoice_prefix", "'INV'", None, nullptr)                               \
    X(Text, currentFy, "current_fy", "''", None, nullptr)                                          \
    X(Int, lastInvoiceNumber, "last_invoice_number", "0", None, nullptr)                           \
    X(Text, creditNotePrefix, "credit_note_prefix", "'CN'", None, nullptr)                         \
    X(Text, creditNoteFy, "credit_note_fy", "''", None, nullptr)                                   \
    X(Int, lastCreditNoteNumber, "last_credit_note_number", "0", None, nullptr)                    \
    X(Text, purchasePrefix, "purchase_prefix", "'PB'", None, nullptr)                              \
    X(Text, debitNotePrefix, "debit_note_prefix", "'DN'", None, nullptr)                           \
    X(Text, invoicePrintFormat, "invoice_print_format", "'A4'", None, nullptr)                     \
    X(Text, deviceSeries, "device_series", "''", None, nullptr)                                    \
    X(Text, invoiceTheme, "invoice_theme", "'classic'", None, nullptr)                             \
    X(OptText, invoiceAccentColor, "invoice_accent_color", nullptr, None, nullptr)                 \
    X(OptText, printTermsAndConditions, "print_terms_and_conditions", nullptr, None, nullptr)      \
    X(OptText, printFooterNote, "print_footer_note", nullptr, None, nullptr)                       \
    X(Bool, printShowReceivedBalance, "print_show_received_balance", "1", None, nullptr)           \
    X(Bool, printShowSignatoryBlock, "print_show_signatory_block", "1", None, nullptr)             \
    X(Bool, printShowAmountInWords, "print_show_amount_in_words", "1", None, nullptr)              \
    X(Bool, printShowLogo, "print_show_logo", "1", None, nullptr)                                  \
    X(Bool, printShowShippingAddress, "print_show_shipping_address", "0", None, nullptr)           \
    X(OptText, upiVpa, "upi_vpa", nullptr, None, nullptr)                                          \
    X(OptText, upiPayeeName, "upi_payee_name", nullptr, None, nullptr)                             \
    X(Bool, printShowUpiQr, "print_show_upi_qr", "1", None, nullptr)

// Customers and vendors.
#define TARSIN_COLUMNS_PARTIES(X)                                                                  \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, type, "type", "'customer'", None, nullptr)                                             \
    X(Text, name, "name", nullptr, None, nullptr)                                                  \
    X(OptText, gstin, "gstin", nullptr, None, nullptr)                                             \
    X(OptText, stateCode, "state_code", nullptr, None, nullptr)                                    \
    X(OptText, phone, "phone", nullptr, None, nullptr)                                             \
    X(OptText, email, "email", nullptr, None, nullptr)                                             \
    X(OptText, billingAddress, "billing_address", nullptr, None, nullptr)                          \
    X(OptText, shippingAddress, "shipping_address", nullptr, None, nullptr)                        \
    X(Int, openingBalancePaise, "opening_balance_paise", "0", None, nullptr)                       \
    X(Text, balanceType, "balance_type", "'receivable'", None, nullptr)                            \
    X(OptText, groupUuid, "group_uuid", nullptr, None, nullptr)                                    \
    X(OptInt, creditLimitPaise, "credit_limit_paise", nullptr, None, nullptr)

// A party names its group through group_uuid, which may be null and has no REFERENCES clause, so a
// party can stand outside any group and readers must cope with a uuid that finds no group.
// sort_order defaults to 0, so groups added without one all share the same position; a listing
// that needs a stable order has to sort by something more, such as the name.
#define TARSIN_COLUMNS_PARTY_GROUPS(X)                                                             \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, name, "name", nullptr, None, nullptr)                                                  \
    X(Int, sortOrder, "sort_order", "0", None, nullptr)

// The extra party fields the user defines; values are kept as text whatever the field type.
#define TARSIN_COLUMNS_PARTY_CUSTOM_FIELD_DEFS(X)                                                  \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, name, "name", nullptr, None, nullptr)                                                  \
    X(Text, fieldType, "field_type", nullptr, None, nullptr)                                       \
    X(Int, sortOrder, "sort_order", "0", None, nullptr)

// Mirrors the custom values of items: field_uuid and value are required, while party_id and
// party_uuid may both be null, and only party_id is a foreign key. Nothing in the list ties a
// value to the field_type of its definition, so the reader has to look up the definition to know
// how to interpret the text. The party definitions have no show_on_invoice column, unlike those
// for items, so code shared by the two can't rely on that flag.
#define TARSIN_COLUMNS_PARTY_CUSTOM_FIELD_VALUES(X)                                                \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(OptInt, partyId, "party_id", nullptr, None, "REFERENCES parties (id)")                       \
    X(OptText, partyUuid, "party_uuid", nullptr, None, nullptr)                                    \
    X(Text, fieldUuid, "field_uuid", nullptr, None, nullptr)                                       \
    X(Text, value, "value", nullptr, None, nullptr)

// The name parties is also spelled out in the REFERENCES clauses of payments and of the custom
// values above, so it can't be changed here alone. A party's opening balance is split over two
// columns: 25000 in opening_balance_paise with the default balance_type of receivable is 250
// rupees owed by the party, and reading the amount without the type loses the direction.
// credit_limit_paise may be null, which is not the same as a limit of 0, so test for null before
// comparing. The profile's list is an ordinary table list and doesn't itself hold the table to one
// row; writers have to keep that rule.
TARSIN_DECLARE_TABLE(CompanyProfileTable, CompanyProfileData, CompanyProfileCompanion,
                     "company_profile", TARSIN_COLUMNS_COMPANY_PROFILE)
TARSIN_DECLARE_TABLE(PartiesTable, Party, PartiesCompanion, "parties", TARSIN_COLUMNS_PARTIES)
TARSIN_DECLARE_TABLE(PartyGroupsTable, PartyGroup, PartyGroupsCompanion, "party_groups",
                     TARSIN_COLUMNS_PARTY_GROUPS)
TARSIN_DECLARE_TABLE(PartyCustomFieldDefsTable, PartyCustomFieldDef, PartyCustomFieldDefsCompanion,
                     "party_custom_field_defs", TARSIN_COLUMNS_PARTY_CUSTOM_FIELD_DEFS)
TARSIN_DECLARE_TABLE(PartyCustomFieldValuesTable, PartyCustomFieldValue,
                     PartyCustomFieldValuesCompanion, "party_custom_field_values",
                     TARSIN_COLUMNS_PARTY_CUSTOM_FIELD_VALUES)

} // namespace tarsin
