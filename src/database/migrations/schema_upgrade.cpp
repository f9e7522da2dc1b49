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

// A column a step adds to a table the file already holds: with the declaration the step used,
// which for some columns differs from today's, or (declaration null) with today's definition.
// Each is added only when missing, so an upgrade stopped after it still completes.
struct NewColumn
{
    int step;
    const char *table;
    const char *column;
    const char *declaration;
};

const NewColumn newColumns[] = {
    {2, "items", "price_is_inclusive", nullptr},
    {2, "invoice_lines", "price_is_inclusive", nullptr},
    {4, "company_profile", "credit_note_prefix", nullptr},
    {4, "company_profile", "credit_note_fy", nullptr},
    {4, "company_profile", "last_credit_note_number", nullptr},
    {5, "company_profile", "invoice_print_format", nullptr},
    {6, "items", "secondary_unit", nullptr},
    {6, "items", "conversion_factor_milli", nullptr},
    {6, "invoice_lines", "base_quantity_milli", nullptr},
    {7, "company_profile", "gst_enabled", nullptr},
    {8, "company_profile", "uuid", "TEXT"},
    {8, "parties", "uuid", "TEXT"},
    {8, "items", "uuid", "TEXT"},
    {8, "invoices", "uuid", "TEXT"},
    {8, "invoice_lines", "uuid", "TEXT"},
    {8, "payments", "uuid", "TEXT"},
    {8, "invoices", "party_uuid", "TEXT"},
    {8, "invoice_lines", "invoice_uuid", "TEXT"},
    {8, "invoice_lines", "item_uuid", "TEXT"},
    {8, "payments", "invoice_uuid", "TEXT"},
    {8, "payments", "party_uuid", "TEXT"},
    {9, "company_profile", "device_series", nullptr},
    {11, "company_profile", "invoice_theme", "TEXT NOT NULL DEFAULT 'classic'"},
    {11, "company_profile", "invoice_accent_color", "TEXT"},
    {11, "company_profile", "print_terms_and_conditions", "TEXT"},
    {11, "company_profile", "print_footer_note", "TEXT"},
    {11, "company_profile", "print_show_received_balance", "INTEGER NOT NULL DEFAULT 1"},
    {11, "company_profile", "print_show_signatory_block", "INTEGER NOT NULL DEFAULT 1"},
    {11, "company_profile", "print_show_amount_in_words", "INTEGER NOT NULL DEFAULT 1"},
    {11, "company_profile", "print_show_logo", "INTEGER NOT NULL DEFAULT 1"},
    {11, "company_profile", "print_show_shipping_address", "INTEGER NOT NULL DEFAULT 0"},
    {11, "company_profile", "upi_vpa", "TEXT"},
    {11, "company_profile", "upi_payee_name", "TEXT"},
    {11, "company_profile", "print_show_upi_qr", "INTEGER NOT NULL DEFAULT 1"},
    {12, "payments", "account_uuid", "TEXT"},
    {12, "payments", "cheque_number", "TEXT"},
    {12, "payments", "cheque_date", "INTEGER"},
    {12, "payments", "cheque_status", "TEXT"},
    {12, "payments", "cheque_deposit_account_uuid", "TEXT"},
    {12, "payments", "cleared_at", "INTEGER"},
    {13, "items", "category_uuid", "TEXT"},
    {13, "items", "barcode", "TEXT"},
    {13, "items", "wholesale_price_paise", "INTEGER"},
    {13, "items", "wholesale_min_qty_milli", "INTEGER"},
    {14, "company_profile", "purchase_prefix", "TEXT NOT NULL DEFAULT 'PB'"},
    {14, "company_profile", "debit_note_prefix", "TEXT NOT NULL DEFAULT 'DN'"},
    {14, "invoices", "supplier_bill_number", "TEXT"},
    {14, "invoices", "supplier_bill_date", "INTEGER"},
    {17, "items", "cess_rate_bps", "INTEGER NOT NULL DEFAULT 0"},
    {17, "invoice_lines", "cess_rate_bps", "INTEGER NOT NULL DEFAULT 0"},
    {17, "invoice_lines", "cess_paise", "INTEGER NOT NULL DEFAULT 0"},
    {17, "invoices", "cess_paise", "INTEGER NOT NULL DEFAULT 0"},
    {19, "parties", "group_uuid", "TEXT"},
    {20, "parties", "credit_limit_paise", "INTEGER"},
    {22, "items", "track_batches", "INTEGER NOT NULL DEFAULT 0"},
    {22, "stock_movements", "batch_uuid", "TEXT"},
    {22, "invoice_lines", "batch_uuid", "TEXT"},
    {23, "items", "track_serials", "INTEGER NOT NULL DEFAULT 0"},
    {24, "stock_movements", "godown_uuid", "TEXT"},
    {26, "documents", "vehicle_number", "TEXT"},
    {26, "documents", "transport_note", "TEXT"},
    {27, "documents", "due_date", "INTEGER"},
    {27, "documents", "advance_paise", "INTEGER"},
    {28, "invoice_templates", "end_date_utc_millis", "INTEGER"},
    {28, "invoice_templates", "max_occurrences", "INTEGER"},
    {28, "invoice_templates", "occurrences_generated", "INTEGER NOT NULL DEFAULT 0"},
    {30, "expenses", "category_uuid", "TEXT"},
    {31, "items", "image_path", "TEXT"},
};

void addNewColumns(Connection &connection, int step)
{
    for (const NewColumn &column : newColumns) {
        if (column.step != step)
            continue;
        if (column.declaration) {
            addColumnIfMissing(connection, QLatin1StringView(column.table),
                               QLatin1StringView(column.column),
                               QLatin1StringView(column.declaration));
            continue;
        }
        for (const TableInfo *table : allTables()) {
            if (qstrcmp(table->sqlName, column.table) == 0)
                addCurrentColumnIfMissing(connection, *table, QLatin1StringView(column.column));
        }
    }
}

void upgradeToV3(Connection &connection)
{
    create(connection, PaymentsTable::info());
}

void upgradeToV6(Connection &connection)
{
    connection.execute(
        QStringLiteral("UPDATE invoice_lines SET base_quantity_milli = quantity_milli"));
}

void upgradeToV7(Connection &connection)
{
    create(connection, DocumentCountersTable::info());
    connection.execute(QStringLiteral("UPDATE company_profile SET gst_enabled = (gstin <> '')"));
    seedDocumentCountersFromInvoices(connection);
    seedDocumentCountersFromProfile(connection);
}

struct Step
{
    int number;
    void (*run)(Connection &); // null for a step that only adds columns
};

// The order the steps really run in. Each creates tables with today's definition and adds
// columns only to tables that exist, so running a higher step first is safe.
const Step runOrder[] = {
    {33, upgradeToV33}, {32, upgradeToV32}, {31, nullptr},      {30, upgradeToV30},
    {29, upgradeToV29}, {28, nullptr},      {27, nullptr},      {26, nullptr},
    {25, upgradeToV25}, {24, upgradeToV24}, {23, upgradeToV23}, {22, upgradeToV22},
    {20, nullptr},      {21, upgradeToV21}, {2, nullptr},       {3, upgradeToV3},
    {4, nullptr},       {5, nullptr},       {6, upgradeToV6},   {7, upgradeToV7},
    {8, upgradeToV8},   {9, upgradeToV9},   {10, upgradeToV10}, {11, upgradeToV11},
    {12, upgradeToV12}, {13, upgradeToV13}, {14, nullptr},      {15, upgradeToV15},
    {16, upgradeToV16}, {17, nullptr},      {18, upgradeToV18}, {19, upgradeToV19},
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
        // Every step's columns come first, in the order the steps run. An ALTER TABLE reads
        // the whole schema again, which before the steps is the few tables of the old file and
        // after them some forty with their indexes. The result is the same: a table a step
        // creates has today's definition, with every later step's columns in it already, and
        // the steps' fills find their columns whether a later step's stand beside them or not.
        for (const Step &step : runOrder) {
            if (step.number > from)
                addNewColumns(connection, step.number);
        }
        for (const Step &step : runOrder) {
            if (step.number <= from)
                continue;
            callStepHook(step.number);
            if (step.run)
                step.run(connection);
        }
        // Its column may arrive in step 8, after step 32 has already looked for it.
        ensurePaymentsInvoiceUuidIndex(connection);
    });
}

void upgradeToV8(Connection &connection)
{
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
    // by a copy, which would have to make them again. That holds for the unique index of live
    // numbers as well, whose making tells whether any number was taken twice: the fills read no
    // number, and the counters take a renamed one's sequence as its original's.
    makeLiveInvoiceNumbersUnique(connection);
    createInvoiceIndexes(connection);
    createCoreUuidIndexes(connection);
}

void upgradeToV9(Connection &connection)
{
    create(connection, DeviceSeriesCountersTable::info());
}

void upgradeToV10(Connection &connection)
{
    create(connection, StockMovementsTable::info());
    createStockMovementIndexes(connection);
    backfillOpeningStockMovements(connection);
}

void upgradeToV11(Connection &connection)
{
    create(connection, InvoiceChargesTable::info());
    createInvoiceChargeIndexes(connection);
}

void upgradeToV12(Connection &connection)
{
    create(connection, MoneyAccountsTable::info());
    create(connection, AccountTransactionsTable::info());
    create(connection, PaymentAllocationsTable::info());
    createMoneyIndexes(connection);
    seedDefaultCashAccount(connection);
}

void upgradeToV13(Connection &connection)
{
    create(connection, ItemCategoriesTable::info());
    createItemCategoryIndexes(connection);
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

void upgradeToV18(Connection &connection)
{
    create(connection, InvoiceTemplatesTable::info());
    create(connection, InvoiceTemplateLinesTable::info());
    createInvoiceTemplateIndexes(connection);
}

void upgradeToV19(Connection &connection)
{
    create(connection, PartyGroupsTable::info());
    createPartyGroupIndexes(connection);
}

void upgradeToV21(Connection &connection)
{
    create(connection, PartyCustomFieldDefsTable::info());
    create(connection, PartyCustomFieldValuesTable::info());
    createPartyCustomFieldIndexes(connection);
}

void upgradeToV22(Connection &connection)
{
    create(connection, ItemBatchesTable::info());
    createItemBatchIndexes(connection);
}

void upgradeToV23(Connection &connection)
{
    create(connection, ItemSerialsTable::info());
    createItemSerialIndexes(connection);
}

void upgradeToV24(Connection &connection)
{
    create(connection, GodownsTable::info());
    createGodownIndexes(connection);
}

void upgradeToV25(Connection &connection)
{
    create(connection, DocumentsTable::info());
    create(connection, DocumentLinesTable::info());
    create(connection, DocumentLinksTable::info());
    createDocumentIndexes(connection);
}

void upgradeToV29(Connection &connection)
{
    create(connection, DocumentChargesTable::info());
    createDocumentChargeIndexes(connection);
}

void upgradeToV30(Connection &connection)
{
    backfillForeignUuid(connection, QStringLiteral("expenses"), QStringLiteral("category_id"),
                        QStringLiteral("expense_categories"), QStringLiteral("category_uuid"));
    rebuildDocumentNumberIndex(connection);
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
