#include "database/migrations/schema_upgrade.h"

#include "database/connection.h"
#include "database/migrations/schema_creation.h"
#include "database/migrations/schema_repairs.h"
#include "database/migrations/schema_text.h"
#include "database/tables/all_tables.h"
#include "shared/user_facing_error.h"

#include <mutex>

namespace tarsin {

namespace {

std::mutex hookMutex;
std::function<void(int)> &stepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

void callStepHook(int step)
{
    std::function<void(int)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = stepHook();
    }
    if (hook)
        hook(step);
}

void create(Connection &connection, const TableInfo &table)
{
    connection.execute(createTableSql(table));
}

// A column as the step declared it, which for some columns differs from today's definition.
void add(Connection &connection, const char *table, const char *column, const char *declaration)
{
    addColumnIfMissing(connection, QLatin1StringView(table), QLatin1StringView(column),
                       QLatin1StringView(declaration));
}

// A column with its current definition. Guarded like every other add: an upgrade that
// stopped after the column was added must still complete at the next start.
void plainAdd(Connection &connection, const TableInfo &table, const char16_t *column)
{
    addCurrentColumnIfMissing(connection, table, QStringView(column));
}

void upgradeToV2(Connection &connection)
{
    plainAdd(connection, ItemsTable::info(), u"price_is_inclusive");
    plainAdd(connection, InvoiceLinesTable::info(), u"price_is_inclusive");
}

void upgradeToV3(Connection &connection)
{
    create(connection, PaymentsTable::info());
}

void upgradeToV4(Connection &connection)
{
    plainAdd(connection, CompanyProfileTable::info(), u"credit_note_prefix");
    plainAdd(connection, CompanyProfileTable::info(), u"credit_note_fy");
    plainAdd(connection, CompanyProfileTable::info(), u"last_credit_note_number");
}

void upgradeToV5(Connection &connection)
{
    plainAdd(connection, CompanyProfileTable::info(), u"invoice_print_format");
}

void upgradeToV6(Connection &connection)
{
    plainAdd(connection, ItemsTable::info(), u"secondary_unit");
    plainAdd(connection, ItemsTable::info(), u"conversion_factor_milli");
    plainAdd(connection, InvoiceLinesTable::info(), u"base_quantity_milli");
    connection.execute(
        QStringLiteral("UPDATE invoice_lines SET base_quantity_milli = quantity_milli"));
}

void upgradeToV7(Connection &connection)
{
    create(connection, DocumentCountersTable::info());
    plainAdd(connection, CompanyProfileTable::info(), u"gst_enabled");
    connection.execute(QStringLiteral("UPDATE company_profile SET gst_enabled = (gstin <> '')"));
    seedDocumentCountersFromInvoices(connection);
    seedDocumentCountersFromProfile(connection);
}

struct Step
{
    int number;
    void (*run)(Connection &);
};

// The order the steps really run in. Each creates tables with today's definition and adds
// columns only to tables that exist, so running a higher step first is safe.
const Step runOrder[] = {
    {33, upgradeToV33}, {32, upgradeToV32}, {31, upgradeToV31}, {30, upgradeToV30},
    {29, upgradeToV29}, {28, upgradeToV28}, {27, upgradeToV27}, {26, upgradeToV26},
    {25, upgradeToV25}, {24, upgradeToV24}, {23, upgradeToV23}, {22, upgradeToV22},
    {20, upgradeToV20}, {21, upgradeToV21}, {2, upgradeToV2},   {3, upgradeToV3},
    {4, upgradeToV4},   {5, upgradeToV5},   {6, upgradeToV6},   {7, upgradeToV7},
    {8, upgradeToV8},   {9, upgradeToV9},   {10, upgradeToV10}, {11, upgradeToV11},
    {12, upgradeToV12}, {13, upgradeToV13}, {14, upgradeToV14}, {15, upgradeToV15},
    {16, upgradeToV16}, {17, upgradeToV17}, {18, upgradeToV18}, {19, upgradeToV19},
};

} // namespace

void setUpgradeStepHook(std::function<void(int step)> hook)
{
    std::lock_guard lock(hookMutex);
    stepHook() = std::move(hook);
}

void onUpgrade(Connection &connection, int from, int to)
{
    if (to < from) {
        throw InvalidStateError(
            QStringLiteral("This data was created by a newer version of Tarsin (database v") +
            QString::number(from) + QStringLiteral(", this app expects v") + QString::number(to) +
            QStringLiteral("). Update Tarsin to open it \u2014 opening it with this older "
                           "version could corrupt your data."));
    }
    // The steps run in one transaction (the opening's, when it upgrades): each rewrites whole
    // tables, and committed one by one the same pages went through the log and back into the
    // file again and again, with a checkpoint waiting for the disk between them. A stop
    // anywhere leaves the file as it was, and the next start upgrades it from there. The steps
    // still tolerate their own partial results, which a file written by an older program may
    // hold.
    connection.transaction([&] {
        for (const Step &step : runOrder) {
            if (step.number <= from)
                continue;
            callStepHook(step.number);
            step.run(connection);
        }
        // Its column may arrive in step 8, after step 32 has already looked for it.
        ensurePaymentsInvoiceUuidIndex(connection);
    });
}

void upgradeToV8(Connection &connection)
{
    static const char *const tables[] = {"company_profile", "parties",       "items",
                                         "invoices",        "invoice_lines", "payments"};
    for (const char *table : tables)
        add(connection, table, "uuid", "TEXT");
    add(connection, "invoices", "party_uuid", "TEXT");
    add(connection, "invoice_lines", "invoice_uuid", "TEXT");
    add(connection, "invoice_lines", "item_uuid", "TEXT");
    add(connection, "payments", "invoice_uuid", "TEXT");
    add(connection, "payments", "party_uuid", "TEXT");
    // Each table's own uuids and its references by uuid in one rewrite of the table; parents
    // come first, so the rows end as the separate backfills would leave them.
    backfillMissingUuids(connection, QStringLiteral("company_profile"));
    backfillMissingUuids(connection, QStringLiteral("parties"));
    backfillMissingUuids(connection, QStringLiteral("items"));
    backfillUuids(connection, QStringLiteral("invoices"), {{"party_id", "parties", "party_uuid"}});
    backfillUuids(connection, QStringLiteral("invoice_lines"),
                  {{"invoice_id", "invoices", "invoice_uuid"}, {"item_id", "items", "item_uuid"}});
    backfillUuids(
        connection, QStringLiteral("payments"),
        {{"invoice_id", "invoices", "invoice_uuid"}, {"party_id", "parties", "party_uuid"}});
    // The indexes that came with step 7, made after the fills above: a large table is filled
    // by a copy, which would have to make its indexes again. That holds for the unique index of
    // live numbers as well, whose making tells whether any number was taken twice: the fills
    // read no number, and the counters take a renamed one's sequence as its original's.
    makeLiveInvoiceNumbersUnique(connection);
    createInvoiceIndexes(connection);
    createCoreUuidIndexes(connection);
}

void upgradeToV9(Connection &connection)
{
    create(connection, DeviceSeriesCountersTable::info());
    plainAdd(connection, CompanyProfileTable::info(), u"device_series");
}

void upgradeToV10(Connection &connection)
{
    create(connection, StockMovementsTable::info());
    createStockMovementIndexes(connection);
    backfillOpeningStockMovements(connection);
}

void upgradeToV11(Connection &connection)
{
    static const char *const columns[][2] = {
        {"invoice_theme", "TEXT NOT NULL DEFAULT 'classic'"},
        {"invoice_accent_color", "TEXT"},
        {"print_terms_and_conditions", "TEXT"},
        {"print_footer_note", "TEXT"},
        {"print_show_received_balance", "INTEGER NOT NULL DEFAULT 1"},
        {"print_show_signatory_block", "INTEGER NOT NULL DEFAULT 1"},
        {"print_show_amount_in_words", "INTEGER NOT NULL DEFAULT 1"},
        {"print_show_logo", "INTEGER NOT NULL DEFAULT 1"},
        {"print_show_shipping_address", "INTEGER NOT NULL DEFAULT 0"},
        {"upi_vpa", "TEXT"},
        {"upi_payee_name", "TEXT"},
        {"print_show_upi_qr", "INTEGER NOT NULL DEFAULT 1"},
    };
    for (const auto &column : columns)
        add(connection, "company_profile", column[0], column[1]);
    create(connection, InvoiceChargesTable::info());
    createInvoiceChargeIndexes(connection);
}

void upgradeToV12(Connection &connection)
{
    create(connection, MoneyAccountsTable::info());
    create(connection, AccountTransactionsTable::info());
    create(connection, PaymentAllocationsTable::info());
    add(connection, "payments", "account_uuid", "TEXT");
    add(connection, "payments", "cheque_number", "TEXT");
    add(connection, "payments", "cheque_date", "INTEGER");
    add(connection, "payments", "cheque_status", "TEXT");
    add(connection, "payments", "cheque_deposit_account_uuid", "TEXT");
    add(connection, "payments", "cleared_at", "INTEGER");
    createMoneyIndexes(connection);
    seedDefaultCashAccount(connection);
}

void upgradeToV13(Connection &connection)
{
    create(connection, ItemCategoriesTable::info());
    add(connection, "items", "category_uuid", "TEXT");
    add(connection, "items", "barcode", "TEXT");
    add(connection, "items", "wholesale_price_paise", "INTEGER");
    add(connection, "items", "wholesale_min_qty_milli", "INTEGER");
    createItemCategoryIndexes(connection);
}

void upgradeToV14(Connection &connection)
{
    add(connection, "company_profile", "purchase_prefix", "TEXT NOT NULL DEFAULT 'PB'");
    add(connection, "company_profile", "debit_note_prefix", "TEXT NOT NULL DEFAULT 'DN'");
    add(connection, "invoices", "supplier_bill_number", "TEXT");
    add(connection, "invoices", "supplier_bill_date", "INTEGER");
}

void upgradeToV15(Connection &connection)
{
    create(connection, ExpenseCategoriesTable::info());
    create(connection, ExpensesTable::info());
    createExpenseIndexes(connection);
    seedExpenseCategories(connection);
}

void upgradeToV16(Connection &connection)
{
    create(connection, ItemCustomFieldDefsTable::info());
    create(connection, ItemCustomFieldValuesTable::info());
    createItemCustomFieldIndexes(connection);
}

void upgradeToV17(Connection &connection)
{
    const char *declaration = "INTEGER NOT NULL DEFAULT 0";
    add(connection, "items", "cess_rate_bps", declaration);
    add(connection, "invoice_lines", "cess_rate_bps", declaration);
    add(connection, "invoice_lines", "cess_paise", declaration);
    add(connection, "invoices", "cess_paise", declaration);
}

void upgradeToV18(Connection &connection)
{
    create(connection, InvoiceTemplatesTable::info());
    create(connection, InvoiceTemplateLinesTable::info());
    createInvoiceTemplateIndexes(connection);
}

void upgradeToV19(Connection &connection)
{
    create(connection, PartyGroupsTable::info());
    add(connection, "parties", "group_uuid", "TEXT");
    createPartyGroupIndexes(connection);
}

void upgradeToV20(Connection &connection)
{
    add(connection, "parties", "credit_limit_paise", "INTEGER");
}

void upgradeToV21(Connection &connection)
{
    create(connection, PartyCustomFieldDefsTable::info());
    create(connection, PartyCustomFieldValuesTable::info());
    createPartyCustomFieldIndexes(connection);
}

void upgradeToV22(Connection &connection)
{
    add(connection, "items", "track_batches", "INTEGER NOT NULL DEFAULT 0");
    add(connection, "stock_movements", "batch_uuid", "TEXT");
    add(connection, "invoice_lines", "batch_uuid", "TEXT");
    create(connection, ItemBatchesTable::info());
    createItemBatchIndexes(connection);
}

void upgradeToV23(Connection &connection)
{
    add(connection, "items", "track_serials", "INTEGER NOT NULL DEFAULT 0");
    create(connection, ItemSerialsTable::info());
    createItemSerialIndexes(connection);
}

void upgradeToV24(Connection &connection)
{
    create(connection, GodownsTable::info());
    add(connection, "stock_movements", "godown_uuid", "TEXT");
    createGodownIndexes(connection);
}

void upgradeToV25(Connection &connection)
{
    create(connection, DocumentsTable::info());
    create(connection, DocumentLinesTable::info());
    create(connection, DocumentLinksTable::info());
    createDocumentIndexes(connection);
}

void upgradeToV26(Connection &connection)
{
    add(connection, "documents", "vehicle_number", "TEXT");
    add(connection, "documents", "transport_note", "TEXT");
}

void upgradeToV27(Connection &connection)
{
    add(connection, "documents", "due_date", "INTEGER");
    add(connection, "documents", "advance_paise", "INTEGER");
}

void upgradeToV28(Connection &connection)
{
    add(connection, "invoice_templates", "end_date_utc_millis", "INTEGER");
    add(connection, "invoice_templates", "max_occurrences", "INTEGER");
    add(connection, "invoice_templates", "occurrences_generated", "INTEGER NOT NULL DEFAULT 0");
}

void upgradeToV29(Connection &connection)
{
    create(connection, DocumentChargesTable::info());
    createDocumentChargeIndexes(connection);
}

void upgradeToV30(Connection &connection)
{
    add(connection, "expenses", "category_uuid", "TEXT");
    backfillForeignUuid(connection, QStringLiteral("expenses"), QStringLiteral("category_id"),
                        QStringLiteral("expense_categories"), QStringLiteral("category_uuid"));
    rebuildDocumentNumberIndex(connection);
}

void upgradeToV31(Connection &connection)
{
    add(connection, "items", "image_path", "TEXT");
}

void upgradeToV32(Connection &connection)
{
    ensurePaymentsInvoiceUuidIndex(connection);
}

void upgradeToV33(Connection &connection)
{
    create(connection, FyClosuresTable::info());
    createFyClosureIndexes(connection);
}

} // namespace tarsin
