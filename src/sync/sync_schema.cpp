/*
 * Describes the sync database's tables and turns rows between its shape and the book's. The column
 * arrays feed one table list, from which the JSON schema, the mirrored columns and the type checks
 * are all derived, so a column added there reaches each of them. Going up, localRowToRemote
 * renames a book row's columns; coming down, RemoteRowsToLocal does the reverse, either from a
 * read SQL row or straight from a row's JSON text. That JSON is read by FlatRowReader into slots
 * that the converter reuses from row to row, so one converter serves one caller at a time.
 */
#include "sync/sync_schema.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <type_traits>

namespace tarsin {

namespace {

// Text and integer are the only types a column can declare here. Amounts, rates, flags and times
// are integers, so a JSON value of 5.0 or true in such a column makes convertData refuse the whole
// row.
constexpr SyncColumnType T = SyncColumnType::text;
constexpr SyncColumnType I = SyncColumnType::integer;

constexpr SyncColumn kOrgs[] = {{"name", T}, {"owner_user_id", T}};
constexpr SyncColumn kOrgMembers[] = {
    {"user_id", T},       {"role", T},          {"is_owner", I},       {"status", T},
    {"invited_email", T}, {"invited_at_ms", I}, {"accepted_at_ms", I}, {"capabilities", T}};
constexpr SyncColumn kDevices[] = {
    {"device_fingerprint", T}, {"platform", T}, {"series", T}, {"doc_type", T}};
constexpr SyncColumn kCompanyProfile[] = {{"name", T},
                                          {"gstin", T},
                                          {"gst_enabled", I},
                                          {"state_code", T},
                                          {"address", T},
                                          {"phone", T},
                                          {"email", T},
                                          {"logo_path", T},
                                          {"fy_start_month", I},
                                          {"invoice_prefix", T},
                                          {"current_fy", T},
                                          {"last_invoice_number", I},
                                          {"credit_note_prefix", T},
                                          {"credit_note_fy", T},
                                          {"last_credit_note_number", I},
                                          {"invoice_print_format", T},
                                          {"device_series", T},
                                          {"purchase_prefix", T},
                                          {"debit_note_prefix", T},
                                          {"invoice_theme", T},
                                          {"invoice_accent_color", T},
                                          {"print_terms_and_conditions", T},
                                          {"print_footer_note", T},
                                          {"print_show_received_balance", I},
                                          {"print_show_signatory_block", I},
                                          {"print_show_amount_in_words", I},
                                          {"print_show_logo", I},
                                          {"print_show_shipping_address", I},
                                          {"upi_vpa", T},
                                          {"upi_payee_name", T},
                                          {"print_show_upi_qr", I}};
constexpr SyncColumn kPartiesSyncSchema[] = {{"type", T},
                                             {"name", T},
                                             {"gstin", T},
                                             {"state_code", T},
                                             {"phone", T},
                                             {"email", T},
                                             {"billing_address", T},
                                             {"shipping_address", T},
                                             {"opening_balance_paise", I},
                                             {"balance_type", T},
                                             {"credit_limit_paise", I}};
// current_stock_milli belongs to the sync table and so appears in its schema and its type check,
// but mirroredColumns leaves it out, so it is neither pushed from the book nor written into it.
constexpr SyncColumn kItems[] = {{"name", T},
                                 {"hsn_code", T},
                                 {"unit", T},
                                 {"secondary_unit", T},
                                 {"conversion_factor_milli", I},
                                 {"tax_rate_bps", I},
                                 {"price_is_inclusive", I},
                                 {"sale_price_paise", I},
                                 {"purchase_price_paise", I},
                                 {"opening_stock_milli", I},
                                 {"current_stock_milli", I},
                                 {"low_stock_threshold_milli", I},
                                 {"is_service", I},
                                 {"cess_rate_bps", I},
                                 {"barcode", T},
                                 {"wholesale_price_paise", I},
                                 {"wholesale_min_qty_milli", I},
                                 {"track_batches", I},
                                 {"track_serials", I}};
// cess_paise travels so that a received invoice adds up and its returns carry the cess.
constexpr SyncColumn kInvoices[] = {{"invoice_type", T},
                                    {"invoice_number", T},
                                    {"party_uuid", T},
                                    {"invoice_date_ms", I},
                                    {"due_date_ms", I},
                                    {"place_of_supply_state_code", T},
                                    {"is_interstate", I},
                                    {"subtotal_paise", I},
                                    {"cgst_paise", I},
                                    {"sgst_paise", I},
                                    {"igst_paise", I},
                                    {"discount_paise", I},
                                    {"round_off_paise", I},
                                    {"total_paise", I},
                                    {"paid_paise", I},
                                    {"status", T},
                                    {"notes", T},
                                    {"cess_paise", I},
                                    {"supplier_bill_number", T},
                                    {"supplier_bill_date_ms", I}};
constexpr SyncColumn kInvoiceLines[] = {
    {"invoice_uuid", T},   {"item_uuid", T},    {"description", T},         {"hsn_code", T},
    {"quantity_milli", I}, {"unit", T},         {"base_quantity_milli", I}, {"rate_paise", I},
    {"discount_paise", I}, {"tax_rate_bps", I}, {"price_is_inclusive", I},  {"taxable_paise", I},
    {"cgst_paise", I},     {"sgst_paise", I},   {"igst_paise", I},          {"line_total_paise", I},
    {"cess_rate_bps", I},  {"cess_paise", I}};
// The cheque's state travels too, so a cheque cleared on one counter counts on the other.
constexpr SyncColumn kBusinessPayments[] = {
    {"invoice_uuid", T},  {"party_uuid", T},      {"direction", T},
    {"amount_paise", I},  {"payment_date_ms", I}, {"method", T},
    {"reference", T},     {"notes", T},           {"cheque_status", T},
    {"cleared_at", I},    {"account_uuid", T},    {"cheque_deposit_account_uuid", T},
    {"cheque_number", T}, {"cheque_date_ms", I}};
constexpr SyncColumn kStockMovements[] = {{"item_uuid", T},
                                          {"base_quantity_milli", I},
                                          {"movement_type", T},
                                          {"source_invoice_uuid", T},
                                          {"reason", T}};
constexpr SyncColumn kExpenseCategories[] = {{"kind", T}, {"name", T}};
constexpr SyncColumn kExpenses[] = {
    {"kind", T},        {"category_uuid", T},  {"expense_date_ms", I}, {"amount_paise", I},
    {"itc_claimed", I}, {"gst_rate_bps", I},   {"gst_paise", I},       {"vendor_gstin", T},
    {"bill_number", T}, {"payment_method", T}, {"notes", T},           {"account_uuid", T}};
constexpr SyncColumn kDocuments[] = {{"doc_type", T},
                                     {"doc_number", T},
                                     {"party_uuid", T},
                                     {"doc_date_ms", I},
                                     {"valid_until_date_ms", I},
                                     {"place_of_supply_state_code", T},
                                     {"is_interstate", I},
                                     {"status", T},
                                     {"subtotal_paise", I},
                                     {"cgst_paise", I},
                                     {"sgst_paise", I},
                                     {"igst_paise", I},
                                     {"cess_paise", I},
                                     {"discount_paise", I},
                                     {"round_off_paise", I},
                                     {"total_paise", I},
                                     {"notes", T},
                                     {"vehicle_number", T},
                                     {"transport_note", T},
                                     {"due_date_ms", I},
                                     {"advance_paise", I},
                                     {"converted_invoice_uuid", T}};
constexpr SyncColumn kDocumentLines[] = {{"document_uuid", T},       {"item_uuid", T},
                                         {"description", T},         {"hsn_code", T},
                                         {"quantity_milli", I},      {"unit", T},
                                         {"base_quantity_milli", I}, {"rate_paise", I},
                                         {"discount_paise", I},      {"tax_rate_bps", I},
                                         {"cess_rate_bps", I},       {"price_is_inclusive", I},
                                         {"taxable_paise", I},       {"cgst_paise", I},
                                         {"sgst_paise", I},          {"igst_paise", I},
                                         {"cess_paise", I},          {"line_total_paise", I}};
constexpr SyncColumn kCharges[] = {
    {"label", T},         {"amount_paise", I}, {"tax_rate_bps", I}, {"price_is_inclusive", I},
    {"taxable_paise", I}, {"cgst_paise", I},   {"sgst_paise", I},   {"igst_paise", I},
    {"sort_order", I},    {"sac_code", T}};
constexpr SyncColumn kDocumentCharges[] = {
    {"document_uuid", T},      {"label", T},         {"amount_paise", I}, {"tax_rate_bps", I},
    {"price_is_inclusive", I}, {"taxable_paise", I}, {"cgst_paise", I},   {"sgst_paise", I},
    {"igst_paise", I},         {"sort_order", I},    {"sac_code", T}};
constexpr SyncColumn kDocumentLinks[] = {
    {"source_document_uuid", T}, {"invoice_uuid", T}, {"link_type", T}};
constexpr SyncColumn kFyClosures[] = {{"fy_label", T},    {"status", T},    {"closed_at", I},
                                      {"reopened_at", I}, {"closed_by", T}, {"snapshot_json", T}};
constexpr SyncColumn kInvoiceCharges[] = {
    {"invoice_uuid", T},       {"label", T},         {"amount_paise", I}, {"tax_rate_bps", I},
    {"price_is_inclusive", I}, {"taxable_paise", I}, {"cgst_paise", I},   {"sgst_paise", I},
    {"igst_paise", I},         {"sort_order", I},    {"sac_code", T}};

// Money accounts, their own movements and the settlements of advances travel too, so that an
// account's balance and an advance's free amount are the same on every counter. Which account
// is a device's default stays on the device.
constexpr SyncColumn kMoneyAccounts[] = {{"kind", T},
                                         {"display_name", T},
                                         {"bank_name", T},
                                         {"account_number_last4", T},
                                         {"ifsc", T},
                                         {"upi_id", T},
                                         {"opening_balance_paise", I}};
constexpr SyncColumn kAccountTransactions[] = {
    {"txn_type", T},     {"account_uuid", T}, {"counter_account_uuid", T},
    {"amount_paise", I}, {"txn_date_ms", I},  {"reason", T}};
constexpr SyncColumn kPaymentAllocations[] = {
    {"payment_uuid", T}, {"invoice_uuid", T}, {"amount_paise", I}};

// The source for every lookup in this file. The flag says whether syncTableColumns adds an org_id
// column, which orgs alone goes without. The count is part of the type, so adding a table means
// raising it too. Names are those of the sync file: payments stand here as business_payments.
const std::array<SyncTable, 21> kTables = {{
    {"orgs", kOrgs, false},
    {"org_members", kOrgMembers, true},
    {"devices", kDevices, true},
    {"company_profile", kCompanyProfile, true},
    {"parties", kPartiesSyncSchema, true},
    {"items", kItems, true},
    {"invoices", kInvoices, true},
    {"invoice_lines", kInvoiceLines, true},
    {"business_payments", kBusinessPayments, true},
    {"stock_movements", kStockMovements, true},
    {"expense_categories", kExpenseCategories, true},
    {"expenses", kExpenses, true},
    {"documents", kDocuments, true},
    {"document_lines", kDocumentLines, true},
    {"document_charges", kDocumentCharges, true},
    {"document_links", kDocumentLinks, true},
    {"fy_closures", kFyClosures, true},
    {"invoice_charges", kInvoiceCharges, true},
    {"money_accounts", kMoneyAccounts, true},
    {"account_transactions", kAccountTransactions, true},
    {"payment_allocations", kPaymentAllocations, true},
}};

using DatePair = std::pair<const char *, const char *>;
// Each pair gives the book's name first and the sync file's second. Only names differ; the value
// passes through unchanged in both directions. Integer times that have the same name on both
// sides, such as cleared_at or closed_at, need no pair.
constexpr DatePair kInvoiceDates[] = {{"invoice_date", "invoice_date_ms"},
                                      {"due_date", "due_date_ms"},
                                      {"supplier_bill_date", "supplier_bill_date_ms"}};
constexpr DatePair kPaymentDates[] = {{"payment_date", "payment_date_ms"},
                                      {"cheque_date", "cheque_date_ms"}};
constexpr DatePair kDocumentDates[] = {{"doc_date", "doc_date_ms"},
                                       {"valid_until_date", "valid_until_date_ms"},
                                       {"due_date", "due_date_ms"}};
constexpr DatePair kExpenseDates[] = {{"expense_date", "expense_date_ms"}};
constexpr DatePair kAccountTransactionDates[] = {{"txn_date", "txn_date_ms"}};

// Maps a sync column to its book column: due_date_ms of invoices gives due_date, while total_paise
// matches no pair and keeps its name. The table must be given by its book name, because the pairs
// are looked up by it. The row times such as created_at_ms are not covered here; the converters
// handle those themselves.
QString localNameOf(QAnyStringView localTable, const char *syncColumn)
{
    for (const auto &[local, remote] : mirrorDateColumns(localTable)) {
        if (QAnyStringView(remote) == QAnyStringView(syncColumn))
            return QString::fromLatin1(local);
    }
    return QString::fromLatin1(syncColumn);
}

} // namespace

// A linear search that gives the first match, or null when the name is absent. The pointer leads
// into the given list, so it must not be used after the list grows or is destroyed.
const SqlValue *findValue(const SyncValues &values, QAnyStringView name)
{
    for (const auto &[key, value] : values) {
        if (QAnyStringView(key) == name)
            return &value;
    }
    return nullptr;
}

// Treats an absent name and a stored NULL alike. Use findValue where the two must be told apart.
bool hasValue(const SyncValues &values, QAnyStringView name)
{
    const SqlValue *v = findValue(values, name);
    return v != nullptr && !isNull(*v);
}

// Overwrites the first entry of that name, the same one findValue returns, and otherwise appends.
// The order of the existing entries is kept, and a name set twice through here does not appear
// twice.
void setValue(SyncValues &values, const QString &name, SqlValue value)
{
    for (auto &[key, existing] : values) {
        if (key == name) {
            existing = std::move(value);
            return;
        }
    }
    values.emplace_back(name, std::move(value));
}

std::span<const SyncTable> syncTables()
{
    return kTables;
}

// Expects the sync file's name: business_payments is found, payments gives null. The result points
// into the constant list and stays valid for the whole run.
const SyncTable *findSyncTable(QAnyStringView name)
{
    for (const SyncTable &table : kTables) {
        if (QAnyStringView(table.name) == name)
            return &table;
    }
    return nullptr;
}

// The full column list of a sync table: its own columns, then the common ones. For parties that is
// 11 own columns, org_id, three times and the version's device, 16 in all; for orgs, which has no
// org_id and is not mirrored, it is 2 and 3, so 5. The id column is not part of the list, so
// callers that need it must add it themselves.
std::vector<SyncColumn> syncTableColumns(const SyncTable &table)
{
    std::vector<SyncColumn> columns(table.ownColumns.begin(), table.ownColumns.end());
    if (table.hasOrgId)
        columns.push_back({"org_id", SyncColumnType::text});
    columns.push_back({"created_at_ms", SyncColumnType::integer});
    columns.push_back({"updated_at_ms", SyncColumnType::integer});
    columns.push_back({"deleted_at_ms", SyncColumnType::integer});
    // The second half of a row's version: the device that wrote it breaks a tie of times.
    if (isMirroredSyncTable(table.name))
        columns.push_back({kVersionDeviceColumn, SyncColumnType::text});
    return columns;
}

// Builds the schema from the same column lists that convertData checks values against, so the
// declared types and the accepted types cannot drift apart. Every table is declared without
// indexes, and with neither the local-only nor the insert-only mark.
nlohmann::json syncDatabaseSchema()
{
    nlohmann::json tables = nlohmann::json::array();
    for (const SyncTable &table : kTables) {
        nlohmann::json columns = nlohmann::json::array();
        for (const SyncColumn &column : syncTableColumns(table)) {
            columns.push_back({{"name", column.name},
                               {"type", column.type == SyncColumnType::text ? "text" : "integer"}});
        }
        tables.push_back({{"name", table.name},
                          {"columns", columns},
                          {"indexes", nlohmann::json::array()},
                          {"local_only", false},
                          {"insert_only", false}});
    }
    return {{"tables", tables}};
}

// Book names, in an order that puts a table after those its uuid columns refer to: parties and
// items before invoices, invoices before their lines, payments before payment_allocations. Keep to
// that when adding a table, so that a walk through the list meets parents first. Of the sync
// tables, orgs, org_members and devices have no place here.
const QStringList &mirroredTables()
{
    static const QStringList tables = {QStringLiteral("company_profile"),
                                       QStringLiteral("parties"),
                                       QStringLiteral("items"),
                                       QStringLiteral("money_accounts"),
                                       QStringLiteral("invoices"),
                                       QStringLiteral("invoice_lines"),
                                       QStringLiteral("payments"),
                                       QStringLiteral("payment_allocations"),
                                       QStringLiteral("account_transactions"),
                                       QStringLiteral("stock_movements"),
                                       QStringLiteral("expense_categories"),
                                       QStringLiteral("expenses"),
                                       QStringLiteral("documents"),
                                       QStringLiteral("document_lines"),
                                       QStringLiteral("document_charges"),
                                       QStringLiteral("document_links"),
                                       QStringLiteral("invoice_charges"),
                                       QStringLiteral("fy_closures")};
    return tables;
}

// Compares through remoteTableName, so the argument is a sync name: business_payments is mirrored,
// payments is not. Besides choosing what travels, the answer decides in syncTableColumns whether a
// table gets the version's device column.
bool isMirroredSyncTable(QAnyStringView syncTable)
{
    for (const QString &local : mirroredTables()) {
        if (QAnyStringView(remoteTableName(local)) == syncTable)
            return true;
    }
    return false;
}

// The table's own columns that travel, without id, org_id, times or version, which the converters
// add. An unknown or unmirrored name gives an empty list rather than an error, and so does the
// book name payments, so translate with remoteTableName first.
std::vector<SyncColumn> mirroredColumns(QAnyStringView syncTable)
{
    std::vector<SyncColumn> columns;
    const SyncTable *table = findSyncTable(syncTable);
    if (table == nullptr || !isMirroredSyncTable(syncTable))
        return columns;
    // Each device computes its own stock from its own movements.
    const bool isItems = syncTable == QAnyStringView("items");
    // For items, 18 of the 19 own columns remain; for other tables the list is copied whole.
    for (const SyncColumn &column : table->ownColumns) {
        if (isItems && QAnyStringView(column.name) == QAnyStringView("current_stock_milli"))
            continue;
        columns.push_back(column);
    }
    return columns;
}

// Keyed by the book's name, so payments and not business_payments. A table without renamed dates
// gives an empty span, which makes localNameOf fall back to the same name on both sides. The spans
// lead to constant arrays and may be kept.
std::span<const std::pair<const char *, const char *>> mirrorDateColumns(QAnyStringView localTable)
{
    if (localTable == QAnyStringView("invoices"))
        return kInvoiceDates;
    if (localTable == QAnyStringView("payments"))
        return kPaymentDates;
    if (localTable == QAnyStringView("documents"))
        return kDocumentDates;
    if (localTable == QAnyStringView("expenses"))
        return kExpenseDates;
    if (localTable == QAnyStringView("account_transactions"))
        return kAccountTransactionDates;
    return {};
}

// Payments are the one table named differently on the two sides. Any other name comes back as it
// is, known or not, so this does not check that a table exists.
QString remoteTableName(const QString &localTable)
{
    return localTable == QLatin1String("payments") ? QStringLiteral("business_payments")
                                                   : localTable;
}

// The reverse of remoteTableName: for each mirrored table, going there and back gives the name it
// started from.
QString localTableName(const QString &syncTable)
{
    return syncTable == QLatin1String("business_payments") ? QStringLiteral("payments") : syncTable;
}

// Builds the sync row for one book row, with the book's uuid as its id and the given org. Gives
// nothing when the row cannot be sent as it stands, which the caller must tell apart from a row
// with few columns. Values are copied as they are; only names change, for example payment_date to
// payment_date_ms.
std::optional<SyncValues> localRowToRemote(const QString &localTable, const SqlRow &row,
                                           const QString &orgId)
{
    // The uuid becomes the row's id in the sync file, so a row without one has no identity there.
    const QString uuid = row.text("uuid");
    if (uuid.isEmpty())
        return std::nullopt;
    // An expense names its category by uuid; while that is empty the row is held back instead of
    // going up without its category.
    if (localTable == QLatin1String("expenses") && row.text("category_uuid").isEmpty())
        return std::nullopt;
    SyncValues out;
    out.emplace_back(QStringLiteral("id"), uuid);
    out.emplace_back(QStringLiteral("org_id"), orgId);
    if (const SqlValue *v = row.find("created_at"))
        out.emplace_back(QStringLiteral("created_at_ms"), *v);
    if (const SqlValue *v = row.find("updated_at"))
        out.emplace_back(QStringLiteral("updated_at_ms"), *v);
    // Sent with every row, unlike the two times above, which are left out when the read did not
    // select them.
    out.emplace_back(QStringLiteral("deleted_at_ms"), row.value("deleted_at"));
    for (const SyncColumn &column : mirroredColumns(remoteTableName(localTable))) {
        // A mirrored column that the read did not select is skipped, not sent as NULL, so the
        // caller can tell a missing column from an emptied one.
        const QString local = localNameOf(localTable, column.name);
        if (const SqlValue *v = row.find(local))
            out.emplace_back(QString::fromLatin1(column.name), *v);
    }
    return out;
}

// Builds a converter for a single row, with all its table and name lookups. For many rows of one
// table, keep one RemoteRowsToLocal and call convert on it, so that the lookups are made once.
SyncValues remoteRowToLocal(const QString &syncTable, const SqlRow &row)
{
    return RemoteRowsToLocal(syncTable).convert(row);
}

// Works out once per table everything the row conversions need: which sync column goes to which
// book column, which types to check, and which slot each JSON key is read into.
RemoteRowsToLocal::RemoteRowsToLocal(const QString &syncTable)
{
    // These travel even when a row lacks them, as NULL. The version's device is read by the
    // merge and never stored in the book.
    static const std::pair<const char *, const char *> kFixed[] = {
        {"id", "uuid"},
        {"created_at_ms", "created_at"},
        {"updated_at_ms", "updated_at"},
        {"deleted_at_ms", "deleted_at"},
        {kVersionDeviceColumn, kVersionDeviceColumn}};
    for (const auto &[sync, local] : kFixed)
        m_columns.push_back(
            {QString::fromLatin1(sync), QString::fromLatin1(local), true, -1, sync});
    const QString localTable = localTableName(syncTable);
    // These are marked as not required, so convert leaves them out when a row lacks them. The
    // position of -1 means not yet looked up; convert fills it from the first row it sees.
    for (const SyncColumn &column : mirroredColumns(syncTable))
        m_columns.push_back({QString::fromLatin1(column.name), localNameOf(localTable, column.name),
                             false, -1, column.name});
    // The checked columns are more than the stored ones: org_id, and current_stock_milli of items,
    // are checked for type though they do not go to the book. For an unknown table the list stays
    // empty and no type is checked.
    if (const SyncTable *table = findSyncTable(syncTable))
        m_typed = syncTableColumns(*table);
    // Gives each distinct key the next free number, and a key seen before its old one, so the
    // checked and the stored lists share a slot for the same column. For parties, type gets 0 and
    // org_id gets 11; id, which is not among the checked columns, gets a number only in the second
    // pass.
    const auto slotOf = [this](const std::string &key) {
        const auto [it, made] = m_slotOfKey.emplace(key, int(m_slotOfKey.size()));
        return it->second;
    };
    for (const SyncColumn &column : m_typed)
        m_typedSlot.push_back(slotOf(column.name));
    for (const Column &column : m_columns)
        m_columnSlot.push_back(slotOf(column.key));
    // Sized last, when all keys have their numbers; the reader indexes it without a check of its
    // own.
    m_slots.resize(m_slotOfKey.size());
}

namespace {

// Reads the top-level values of one JSON object into the slots their keys name, with the same
// reader (and the same refusals) as a whole parse, but without building the object: nested
// values are only marked as such, and keys of no column are skipped.
template <class Slot> class FlatRowReader final
{
public:
    using Json = nlohmann::json;
    using Kind = typename Slot::Kind;

    FlatRowReader(const std::unordered_map<std::string, int> &slotOfKey, std::vector<Slot> &values)
        : m_slotOfKey(slotOfKey)
        , m_slots(values)
    {
    }

    // True once the outermost value has opened as an object and no error has followed. convertData
    // also needs the parse itself to succeed.
    bool isObject() const { return m_object; }

    // In each handler the result tells the parser whether to go on. At depth 0 the value is the
    // whole text, such as a bare null, so false ends the read there and the row is refused.
    bool null()
    {
        if (Slot *slot = atTop())
            slot->kind = Kind::null;
        return m_depth > 0;
    }
    bool boolean(bool) { return other(); }
    bool number_integer(Json::number_integer_t value)
    {
        if (Slot *slot = atTop()) {
            slot->kind = Kind::integer;
            slot->integer = value;
        }
        return m_depth > 0;
    }
    // The parser sends integers without a minus sign here and negative ones to number_integer, so
    // 5 arrives as big and -5 as integer. Both count as integers in the type check.
    bool number_unsigned(Json::number_unsigned_t value)
    {
        if (Slot *slot = atTop()) {
            slot->kind = Kind::big;
            slot->big = value;
        }
        return m_depth > 0;
    }
    // Whole numbers written as 5.0 or 1e3 arrive here, and so do integers too large for 64 bits.
    // They are marked as other, which no declared column type accepts.
    bool number_float(Json::number_float_t, const Json::string_t &) { return other(); }
    bool string(Json::string_t &value)
    {
        if (Slot *slot = atTop()) {
            slot->kind = Kind::text;
            slot->text = QString::fromStdString(value);
        }
        return m_depth > 0;
    }
    bool binary(Json::binary_t &) { return other(); }
    // The mark is set before the depth rises, since atTop answers only at depth 1. Values inside
    // the nested object then find no slot and pass unread.
    bool start_object(std::size_t)
    {
        if (m_depth == 0)
            m_object = true;
        else if (Slot *slot = atTop())
            slot->kind = Kind::other;
        ++m_depth;
        return true;
    }
    bool key(Json::string_t &name)
    {
        // Only keys of the row itself choose a slot; a name key inside a nested object must not
        // touch the row's name. An unknown key sets -1, or its value would land in the slot of the
        // key before it. When a key is repeated, the last value stands, as in a whole parse.
        if (m_depth == 1) {
            const auto it = m_slotOfKey.find(name);
            m_slot = it == m_slotOfKey.end() ? -1 : it->second;
        }
        return true;
    }
    bool end_object()
    {
        --m_depth;
        return true;
    }
    bool start_array(std::size_t)
    {
        if (m_depth == 0)
            return false; // no object: nothing more to read
        if (Slot *slot = atTop())
            slot->kind = Kind::other;
        ++m_depth;
        return true;
    }
    bool end_array()
    {
        --m_depth;
        return true;
    }
    // An error may come after the object has opened, as in a text cut off halfway, so the flag set
    // by start_object is taken back. The slots may be partly filled by then, and the caller must
    // not use them.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        m_object = false;
        return false;
    }

private:
    // The value of a column's key in the object itself, not inside a nested value.
    Slot *atTop() { return m_depth == 1 && m_slot >= 0 ? &m_slots[std::size_t(m_slot)] : nullptr; }
    // A value outside any object ends the read: the data is no object.
    bool other()
    {
        if (Slot *slot = atTop())
            slot->kind = Kind::other;
        return m_depth > 0;
    }

    // Both are borrowed from the converter, which must outlive the reader.
    const std::unordered_map<std::string, int> &m_slotOfKey;
    std::vector<Slot> &m_slots;
    // Open objects and arrays around the current value: 1 means directly in the row, more means
    // inside a nested value.
    int m_depth = 0;
    // The slot of the latest key read at depth 1, or -1 when that key belongs to no column.
    int m_slot = -1;
    bool m_object = false;
};

} // namespace

// Turns one row's JSON text into book values in a single pass, without building the JSON tree. On
// failure it gives nothing and writes the reason to why, which must not be null; on success why is
// left alone. Unlike convert, it returns every column, with NULL for those the data lacks.
std::optional<SyncValues> RemoteRowsToLocal::convertData(const QString &id, std::string_view data,
                                                         QString *why)
{
    using Kind = Slot::Kind;
    // The slots are reused from the row before. Resetting the kind is enough, because text and
    // numbers are read only under the kind set along with them; without this, a column missing
    // here would take the former row's value.
    for (Slot &slot : m_slots)
        slot.kind = Kind::absent;
    FlatRowReader<Slot> reader(m_slotOfKey, m_slots);
    const bool read = nlohmann::json::sax_parse(data, &reader);
    if (!read || !reader.isObject()) {
        *why = QStringLiteral("the row's data is not a JSON object");
        return std::nullopt;
    }
    // As the malformed rows are told on the view's side: the first column whose value is
    // neither NULL nor of the column's type.
    for (std::size_t i = 0; i < m_typed.size(); ++i) {
        // Looks at every declared column, so one wrong value refuses the whole row and no
        // half-converted row gets out. Absent and NULL pass for either type. For example, a
        // total_paise of "120" is text in an integer column and is refused, while 120 passes.
        const Slot &slot = m_slots[std::size_t(m_typedSlot[i])];
        if (slot.kind == Kind::absent || slot.kind == Kind::null)
            continue;
        const bool fits = m_typed[i].type == SyncColumnType::integer
                              ? slot.kind == Kind::integer || slot.kind == Kind::big
                              : slot.kind == Kind::text;
        if (!fits) {
            *why = QStringLiteral("column %1 holds a value of the wrong type")
                       .arg(QString::fromLatin1(m_typed[i].name));
            return std::nullopt;
        }
    }
    SyncValues out;
    out.reserve(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const Column &column = m_columns[i];
        // The id comes from the caller, and an id key within the data is ignored.
        if (column.key == "id") {
            out.emplace_back(column.localName, id);
            continue;
        }
        const Slot &slot = m_slots[std::size_t(m_columnSlot[i])];
        switch (slot.kind) {
        case Kind::absent:
        case Kind::null:
            out.emplace_back(column.localName, SqlValue());
            break;
        case Kind::text:
            out.emplace_back(column.localName, slot.text);
            break;
        case Kind::big:
            // The view's cast keeps an integer beyond the range at the largest it holds.
            out.emplace_back(
                column.localName,
                std::int64_t(std::min<std::uint64_t>(
                    slot.big, std::uint64_t(std::numeric_limits<std::int64_t>::max()))));
            break;
        case Kind::integer:
            out.emplace_back(column.localName, slot.integer);
            break;
        // Declared columns cannot get here, since the check above has refused them. The partly
        // filled result is dropped and the text is parsed anew, as the slot kept only the mark and
        // not the value.
        case Kind::other:
            // A column of no declared type holding a fraction or a nested value.
            return convertParsed(id, data, why);
        }
    }
    return out;
}

// The slower way, through a whole JSON tree, for the values a slot cannot hold. It applies the
// same checks, reasons and column order as convertData; a change to one of the two must be made in
// the other, or a row's outcome would depend on which way it took.
std::optional<SyncValues> RemoteRowsToLocal::convertParsed(const QString &id, std::string_view data,
                                                           QString *why)
{
    // With exceptions off, broken text gives a discarded value, which is no object, so the one
    // test below covers both malformed and non-object data.
    const auto json = nlohmann::json::parse(data, nullptr, false);
    if (!json.is_object()) {
        *why = QStringLiteral("the row's data is not a JSON object");
        return std::nullopt;
    }
    // As the malformed rows are told on the view's side: the first column whose value is
    // neither NULL nor of the column's type.
    for (const SyncColumn &column : m_typed) {
        const auto it = json.find(column.name);
        if (it == json.end() || it->is_null())
            continue;
        const bool fits =
            column.type == SyncColumnType::integer ? it->is_number_integer() : it->is_string();
        if (!fits) {
            *why = QStringLiteral("column %1 holds a value of the wrong type")
                       .arg(QString::fromLatin1(column.name));
            return std::nullopt;
        }
    }
    SyncValues out;
    out.reserve(m_columns.size());
    for (const Column &column : m_columns) {
        if (column.key == "id") {
            out.emplace_back(column.localName, id);
            continue;
        }
        const auto it = json.find(column.key);
        if (it == json.end() || it->is_null())
            out.emplace_back(column.localName, SqlValue());
        else if (it->is_string())
            out.emplace_back(column.localName,
                             QString::fromStdString(it->get_ref<const std::string &>()));
        else if (it->is_number_unsigned())
            // The view's cast keeps an integer beyond the range at the largest it holds.
            out.emplace_back(column.localName,
                             std::int64_t(std::min<std::uint64_t>(
                                 it->get<std::uint64_t>(),
                                 std::uint64_t(std::numeric_limits<std::int64_t>::max()))));
        else
            out.emplace_back(column.localName, it->get<std::int64_t>());
    }
    return out;
}

// Converts a row read by SQL, with no type check. Required columns that the row lacks become NULL,
// while other missing ones are left out of the result, so a read that selects fewer columns gives
// fewer values.
SyncValues RemoteRowsToLocal::convert(const SqlRow &row)
{
    SyncValues out;
    out.reserve(m_columns.size());
    for (Column &column : m_columns) {
        // The position found for the last row is tried first and confirmed by name. Rows of one
        // query thus cost one comparison per column, and a row with another column order is still
        // read rightly, because a mismatch starts a new search.
        if (column.position < 0 || column.position >= row.size() ||
            row.nameAt(column.position) != column.syncName) {
            column.position = -1;
            for (int p = 0; p < row.size(); ++p) {
                if (row.nameAt(p) == column.syncName) {
                    column.position = p;
                    break;
                }
            }
        }
        // After a failed search the position is -1 again, so a position from an earlier row cannot
        // pick a wrong column.
        if (column.position >= 0)
            out.emplace_back(column.localName, row.at(column.position));
        else if (column.always)
            out.emplace_back(column.localName, SqlValue());
    }
    return out;
}

} // namespace tarsin
