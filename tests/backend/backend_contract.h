/*
 * Describes the sync tables as data, so that tests can compare a backend's columns with one list
 * instead of repeating it. Each entry packs a table's own columns into a single string, and a
 * small parser turns that string into ordered name and type pairs when a test asks. The order of
 * the tables and of their columns is kept all the way through. The shared columns are not in the
 * strings, so a caller that needs the full row has to add them itself, depending on the table and
 * its mirrored flag.
 */
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tarsin::test {

// The tables of the devices' sync database with their own columns in order (":t" text,
// ":i" integer); the shared columns org_id, created_at_ms, updated_at_ms and deleted_at_ms
// follow them (orgs has no org_id), and the mirrored tables end with updated_by_device, the
// device of the row's version. The backend must give and take exactly these.
struct SyncTable
{
    // Goes as it stands into SQL text such as "insert into public." + name, so it must be a plain
    // identifier that needs no quoting.
    std::string name;
    // Words parted by white space, each a column name, a colon and one type letter. Where the text
    // runs over several adjacent literals, every literal but the last must end in a space, as the
    // compiler joins them with nothing between: "email:t" "logo_path:t" would read as one word.
    std::string columns;
    // True unless an entry says otherwise, so a new table counts as mirrored by default. The flag
    // decides whether updated_by_device is expected, and whether the tests write rows to the table
    // by uuid and org_id.
    bool mirrored = true;
};

// Returns a reference to one shared list, so a reference to an entry stays valid for the rest of
// the run. Being inline, the function has the same list in every source file that includes it.
inline const std::vector<SyncTable> &syncTables()
{
    // Built on the first call and constant afterwards. The three entries that pass false are orgs,
    // org_members and devices; the entries without a third value take the default.
    static const std::vector<SyncTable> tables = {
        {"orgs", "name:t owner_user_id:t", false},
        {"org_members",
         "user_id:t role:t is_owner:i status:t invited_email:t invited_at_ms:i accepted_at_ms:i "
         "capabilities:t",
         false},
        {"devices", "device_fingerprint:t platform:t series:t doc_type:t", false},
        {"company_profile", "name:t gstin:t gst_enabled:i state_code:t address:t phone:t email:t "
                            "logo_path:t fy_start_month:i invoice_prefix:t current_fy:t "
                            "last_invoice_number:i credit_note_prefix:t credit_note_fy:t "
                            "last_credit_note_number:i invoice_print_format:t device_series:t "
                            "purchase_prefix:t debit_note_prefix:t invoice_theme:t "
                            "invoice_accent_color:t print_terms_and_conditions:t "
                            "print_footer_note:t print_show_received_balance:i "
                            "print_show_signatory_block:i print_show_amount_in_words:i "
                            "print_show_logo:i print_show_shipping_address:i upi_vpa:t "
                            "upi_payee_name:t print_show_upi_qr:i"},
        {"parties",
         "type:t name:t gstin:t state_code:t phone:t email:t billing_address:t "
         "shipping_address:t opening_balance_paise:i balance_type:t credit_limit_paise:i"},
        {"items",
         "name:t hsn_code:t unit:t secondary_unit:t conversion_factor_milli:i tax_rate_bps:i "
         "price_is_inclusive:i sale_price_paise:i purchase_price_paise:i opening_stock_milli:i "
         "current_stock_milli:i low_stock_threshold_milli:i is_service:i cess_rate_bps:i barcode:t "
         "wholesale_price_paise:i wholesale_min_qty_milli:i track_batches:i track_serials:i"},
        {"invoices", "invoice_type:t invoice_number:t party_uuid:t invoice_date_ms:i due_date_ms:i "
                     "place_of_supply_state_code:t is_interstate:i subtotal_paise:i cgst_paise:i "
                     "sgst_paise:i igst_paise:i discount_paise:i round_off_paise:i total_paise:i "
                     "paid_paise:i status:t notes:t cess_paise:i supplier_bill_number:t "
                     "supplier_bill_date_ms:i"},
        {"invoice_lines",
         "invoice_uuid:t item_uuid:t description:t hsn_code:t quantity_milli:i unit:t "
         "base_quantity_milli:i rate_paise:i discount_paise:i tax_rate_bps:i price_is_inclusive:i "
         "taxable_paise:i cgst_paise:i sgst_paise:i igst_paise:i line_total_paise:i "
         "cess_rate_bps:i "
         "cess_paise:i"},
        {"business_payments",
         "invoice_uuid:t party_uuid:t direction:t amount_paise:i "
         "payment_date_ms:i method:t reference:t notes:t cheque_status:t cleared_at:i "
         "account_uuid:t cheque_deposit_account_uuid:t cheque_number:t cheque_date_ms:i"},
        {"stock_movements",
         "item_uuid:t base_quantity_milli:i movement_type:t source_invoice_uuid:t reason:t"},
        {"expense_categories", "kind:t name:t"},
        {"expenses",
         "kind:t category_uuid:t expense_date_ms:i amount_paise:i itc_claimed:i gst_rate_bps:i "
         "gst_paise:i vendor_gstin:t bill_number:t payment_method:t notes:t account_uuid:t"},
        {"documents", "doc_type:t doc_number:t party_uuid:t doc_date_ms:i valid_until_date_ms:i "
                      "place_of_supply_state_code:t is_interstate:i status:t subtotal_paise:i "
                      "cgst_paise:i sgst_paise:i igst_paise:i cess_paise:i discount_paise:i "
                      "round_off_paise:i total_paise:i notes:t vehicle_number:t transport_note:t "
                      "due_date_ms:i advance_paise:i converted_invoice_uuid:t"},
        {"document_lines",
         "document_uuid:t item_uuid:t description:t hsn_code:t quantity_milli:i unit:t "
         "base_quantity_milli:i rate_paise:i discount_paise:i tax_rate_bps:i cess_rate_bps:i "
         "price_is_inclusive:i taxable_paise:i cgst_paise:i sgst_paise:i igst_paise:i cess_paise:i "
         "line_total_paise:i"},
        {"document_charges",
         "document_uuid:t label:t amount_paise:i tax_rate_bps:i price_is_inclusive:i "
         "taxable_paise:i cgst_paise:i sgst_paise:i igst_paise:i sort_order:i sac_code:t"},
        {"document_links", "source_document_uuid:t invoice_uuid:t link_type:t"},
        {"fy_closures",
         "fy_label:t status:t closed_at:i reopened_at:i closed_by:t snapshot_json:t"},
        {"invoice_charges",
         "invoice_uuid:t label:t amount_paise:i tax_rate_bps:i price_is_inclusive:i "
         "taxable_paise:i cgst_paise:i sgst_paise:i igst_paise:i sort_order:i sac_code:t"},
        {"money_accounts", "kind:t display_name:t bank_name:t account_number_last4:t ifsc:t "
                           "upi_id:t opening_balance_paise:i"},
        {"account_transactions", "txn_type:t account_uuid:t counter_account_uuid:t amount_paise:i "
                                 "txn_date_ms:i reason:t"},
        {"payment_allocations", "payment_uuid:t invoice_uuid:t amount_paise:i"},
    };
    return tables;
}

// "a:t b:i" as (name, 't' or 'i') pairs.
inline std::vector<std::pair<std::string, char>> columnsOf(const SyncTable &table)
{
    // Keeps the order of the string and does not merge repeated names, because the column order is
    // itself part of what is compared.
    std::vector<std::pair<std::string, char>> out;
    std::istringstream words(table.columns);
    // The last two characters are the colon and the type letter: "gstin:t" has 7, so substr(0, 5)
    // gives "gstin" and back() gives 't'. Nothing here checks the form, so every word must end in
    // a colon and exactly one letter.
    for (std::string word; words >> word;)
        out.emplace_back(word.substr(0, word.size() - 2), word.back());
    // An empty column string gives an empty list, as the loop then reads no word.
    return out;
}

} // namespace tarsin::test
