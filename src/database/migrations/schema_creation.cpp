/*
 * Builds the tables of a new database, adds their ordinary indexes and inserts the first rows a
 * shop needs. The indexes are data: one constant array describes them, and each public index
 * function picks out its own entries by a group string, so onCreate and other callers can make one
 * group at a time. Tables come first, since both the indexes and the seeding look at the columns
 * that exist. The index statements and the two seeding functions test for what is already there,
 * so a second run adds no duplicates. Foreign key enforcement is switched on separately, through
 * beforeOpen.
 */
#include "database/migrations/schema_creation.h"

#include "database/connection.h"
#include "database/migrations/schema_text.h"
#include "database/tables/all_tables.h"
#include "shared/clock.h"
#include "shared/uuid.h"

#include <QStringList>

#include <array>

namespace tarsin {

namespace {

// The first string of an entry ties it to the function that creates it and has to match that
// function's argument exactly. Column names are separated by a bare comma, because the string is
// split there without trimming: a space after the comma would become part of the next column's
// name. Unique indexes limited to live rows let a deleted row's value be used again, while the
// unique uuid indexes cover deleted rows as well, so a uuid stays taken after its row is marked
// deleted.
const IndexDefinition indexesSchemaCreation[] = {
    {"createInvoiceIndexes", "idx_invoices_number_live", "invoices", "invoice_number,invoice_type",
     true, true},
    {"createInvoiceIndexes", "idx_invoice_lines_invoice", "invoice_lines", "invoice_id", false,
     false},
    {"createInvoiceIndexes", "idx_invoices_party", "invoices", "party_id", false, false},
    {"createInvoiceIndexes", "idx_invoices_date", "invoices", "invoice_date", false, false},
    {"createInvoiceIndexes", "idx_payments_invoice", "payments", "invoice_id", false, false},
    {"createInvoiceIndexes", "idx_parties_name", "parties", "name", false, false},
    {"createInvoiceIndexes", "idx_items_name", "items", "name", false, false},
    {"createCoreUuidIndexes", "idx_company_profile_uuid", "company_profile", "uuid", true, false},
    {"createCoreUuidIndexes", "idx_parties_uuid", "parties", "uuid", true, false},
    {"createCoreUuidIndexes", "idx_items_uuid", "items", "uuid", true, false},
    {"createCoreUuidIndexes", "idx_invoices_uuid", "invoices", "uuid", true, false},
    {"createCoreUuidIndexes", "idx_invoice_lines_uuid", "invoice_lines", "uuid", true, false},
    {"createCoreUuidIndexes", "idx_payments_uuid", "payments", "uuid", true, false},
    {"createStockMovementIndexes", "idx_stock_movements_uuid", "stock_movements", "uuid", true,
     false},
    {"createStockMovementIndexes", "idx_stock_movements_item", "stock_movements", "item_uuid",
     false, false},
    {"createInvoiceChargeIndexes", "idx_invoice_charges_uuid", "invoice_charges", "uuid", true,
     false},
    {"createInvoiceChargeIndexes", "idx_invoice_charges_invoice", "invoice_charges", "invoice_id",
     false, false},
    {"createMoneyIndexes", "idx_money_accounts_uuid", "money_accounts", "uuid", true, false},
    {"createMoneyIndexes", "idx_account_transactions_uuid", "account_transactions", "uuid", true,
     false},
    {"createMoneyIndexes", "idx_payment_allocations_uuid", "payment_allocations", "uuid", true,
     false},
    {"createMoneyIndexes", "idx_account_txns_account", "account_transactions", "account_uuid",
     false, false},
    {"createMoneyIndexes", "idx_account_txns_counter", "account_transactions",
     "counter_account_uuid", false, false},
    {"createMoneyIndexes", "idx_payments_account", "payments", "account_uuid", false, false},
    {"createMoneyIndexes", "idx_payment_allocations_payment", "payment_allocations", "payment_uuid",
     false, false},
    {"createMoneyIndexes", "idx_payment_allocations_invoice", "payment_allocations", "invoice_uuid",
     false, false},
    {"createItemCategoryIndexes", "idx_item_categories_uuid", "item_categories", "uuid", true,
     false},
    {"createItemCategoryIndexes", "idx_items_category", "items", "category_uuid", false, false},
    {"createExpenseIndexes", "idx_expense_categories_uuid", "expense_categories", "uuid", true,
     false},
    {"createExpenseIndexes", "idx_expenses_uuid", "expenses", "uuid", true, false},
    {"createExpenseIndexes", "idx_expenses_category", "expenses", "category_id", false, false},
    {"createExpenseIndexes", "idx_expenses_date", "expenses", "expense_date", false, false},
    {"createItemCustomFieldIndexes", "idx_item_custom_field_defs_uuid", "item_custom_field_defs",
     "uuid", true, false},
    {"createItemCustomFieldIndexes", "idx_item_custom_field_values_uuid",
     "item_custom_field_values", "uuid", true, false},
    {"createItemCustomFieldIndexes", "idx_item_custom_field_values_item",
     "item_custom_field_values", "item_id", false, false},
    {"createItemCustomFieldIndexes", "idx_item_custom_field_values_item_field",
     "item_custom_field_values", "item_id,field_uuid", true, true},
    {"createInvoiceTemplateIndexes", "idx_invoice_templates_uuid", "invoice_templates", "uuid",
     true, false},
    {"createInvoiceTemplateIndexes", "idx_invoice_template_lines_uuid", "invoice_template_lines",
     "uuid", true, false},
    {"createInvoiceTemplateIndexes", "idx_invoice_template_lines_template",
     "invoice_template_lines", "template_id", false, false},
    {"createPartyGroupIndexes", "idx_party_groups_uuid", "party_groups", "uuid", true, false},
    {"createPartyGroupIndexes", "idx_parties_group", "parties", "group_uuid", false, false},
    {"createPartyCustomFieldIndexes", "idx_party_custom_field_defs_uuid", "party_custom_field_defs",
     "uuid", true, false},
    {"createPartyCustomFieldIndexes", "idx_party_custom_field_values_uuid",
     "party_custom_field_values", "uuid", true, false},
    {"createPartyCustomFieldIndexes", "idx_party_custom_field_values_party",
     "party_custom_field_values", "party_id", false, false},
    {"createPartyCustomFieldIndexes", "idx_party_custom_field_values_party_field",
     "party_custom_field_values", "party_id,field_uuid", true, true},
    {"createItemBatchIndexes", "idx_item_batches_uuid", "item_batches", "uuid", true, false},
    {"createItemBatchIndexes", "idx_item_batches_item", "item_batches", "item_id", false, false},
    {"createItemBatchIndexes", "idx_item_batches_item_no", "item_batches", "item_id,batch_no", true,
     true},
    {"createItemSerialIndexes", "idx_item_serials_uuid", "item_serials", "uuid", true, false},
    {"createItemSerialIndexes", "idx_item_serials_item", "item_serials", "item_id", false, false},
    {"createItemSerialIndexes", "idx_item_serials_item_no", "item_serials", "item_id,serial_no",
     true, true},
    {"createGodownIndexes", "idx_godowns_uuid", "godowns", "uuid", true, false},
    {"createDocumentIndexes", "idx_documents_uuid", "documents", "uuid", true, false},
    {"createDocumentIndexes", "idx_documents_type", "documents", "doc_type", false, false},
    {"createDocumentIndexes", "idx_documents_party", "documents", "party_uuid", false, false},
    {"createDocumentIndexes", "idx_documents_number_live", "documents", "doc_number,doc_type",
     false, false},
    {"createDocumentIndexes", "idx_document_lines_uuid", "document_lines", "uuid", true, false},
    {"createDocumentIndexes", "idx_document_lines_document", "document_lines", "document_id", false,
     false},
    {"createDocumentIndexes", "idx_document_links_uuid", "document_links", "uuid", true, false},
    {"createDocumentIndexes", "idx_document_links_source", "document_links", "source_document_uuid",
     false, false},
    {"createDocumentIndexes", "idx_document_links_invoice", "document_links", "invoice_uuid", false,
     false},
    {"createDocumentChargeIndexes", "idx_document_charges_uuid", "document_charges", "uuid", true,
     false},
    {"createDocumentChargeIndexes", "idx_document_charges_document", "document_charges",
     "document_id", false, false},
    {"ensurePaymentsInvoiceUuidIndex", "idx_payments_invoice_uuid", "payments", "invoice_uuid",
     false, false},
    {"createFyClosureIndexes", "idx_fy_closures_uuid", "fy_closures", "uuid", true, false},
    {"createFyClosureIndexes", "idx_fy_closures_label", "fy_closures", "fy_label", false, false},
    {"createFyClosureIndexes", "idx_fy_closures_label_live", "fy_closures", "fy_label", true, true},
};

// Walks the whole array for each call and creates the matching entries in array order. A group
// string that matches no entry creates nothing and raises no error, so a misspelt one goes
// unnoticed here.
void createIndexGroup(Connection &connection, const char *group)
{
    for (const IndexDefinition &index : indexesSchemaCreation) {
        if (qstrcmp(index.group, group) != 0)
            continue;
        QStringList columns = QString::fromLatin1(index.columns).split(QLatin1Char(','));
        // A live-rows index names deleted_at in its WHERE clause though not in its column list, so
        // that column has to be asked for too. For "item_id,batch_no" the list becomes item_id,
        // batch_no, deleted_at.
        if (index.liveRowsOnly)
            columns << QStringLiteral("deleted_at");
        createIndexIfColumnsExist(connection, QString::fromLatin1(index.table), columns,
                                  createIndexSql(index));
    }
}

// True only when every listed column is present. The seeding functions call it to leave quietly
// when the table lacks what they ask for, instead of failing on the INSERT.
bool hasColumns(Connection &connection, const QString &table, const QStringList &columns)
{
    const QSet<QString> existing = readTableColumns(connection, table);
    for (const QString &column : columns) {
        if (!existing.contains(column))
            return false;
    }
    // Matters when the list of columns is empty: the loop then rejects nothing, and a table with
    // no columns read must still give false.
    return !existing.isEmpty();
}

} // namespace

// The span points into the constant array, which lives as long as the program, so a caller may
// keep it.
std::span<const IndexDefinition> schemaIndexes()
{
    return indexesSchemaCreation;
}

// Turns one entry into its statement. The first entry of the array gives "CREATE UNIQUE INDEX IF
// NOT EXISTS idx_invoices_number_live ON invoices(invoice_number, invoice_type) WHERE deleted_at
// IS NULL". Because of IF NOT EXISTS, an index already stored under that name stays as it is even
// when the entry has changed; createPerfIndexes, by contrast, compares the definitions and makes a
// differing index again.
QString createIndexSql(const IndexDefinition &index)
{
    QString sql = index.unique ? QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ")
                               : QStringLiteral("CREATE INDEX IF NOT EXISTS ");
    sql += QLatin1StringView(index.name) + QLatin1StringView(" ON ") +
           QLatin1StringView(index.table) + QLatin1Char('(') +
           QString::fromLatin1(index.columns).replace(QLatin1Char(','), QLatin1StringView(", ")) +
           QLatin1Char(')');
    if (index.liveRowsOnly)
        sql += QLatin1StringView(" WHERE deleted_at IS NULL");
    return sql;
}

// Also covers lines, payments, parties and items. The unique index pairs the number with the
// invoice type, so a sale and a purchase may share a number, but two live sales may not.
void createInvoiceIndexes(Connection &connection)
{
    createIndexGroup(connection, "createInvoiceIndexes");
}

void createCoreUuidIndexes(Connection &connection)
{
    createIndexGroup(connection, "createCoreUuidIndexes");
}

void createStockMovementIndexes(Connection &connection)
{
    createIndexGroup(connection, "createStockMovementIndexes");
}

void createInvoiceChargeIndexes(Connection &connection)
{
    createIndexGroup(connection, "createInvoiceChargeIndexes");
}

// Transactions are indexed by account and by counter account, and allocations by payment and by
// invoice, so either side can be looked up without a scan.
void createMoneyIndexes(Connection &connection)
{
    createIndexGroup(connection, "createMoneyIndexes");
}

// Needs a column on items as well as the category table itself, since items are looked up by
// category_uuid.
void createItemCategoryIndexes(Connection &connection)
{
    createIndexGroup(connection, "createItemCategoryIndexes");
}

void createExpenseIndexes(Connection &connection)
{
    createIndexGroup(connection, "createExpenseIndexes");
}

// Besides the look-ups, this holds the rule of one live value per item and field; a changed value
// must update the row or delete the old one before inserting another.
void createItemCustomFieldIndexes(Connection &connection)
{
    createIndexGroup(connection, "createItemCustomFieldIndexes");
}

void createInvoiceTemplateIndexes(Connection &connection)
{
    createIndexGroup(connection, "createInvoiceTemplateIndexes");
}

void createPartyGroupIndexes(Connection &connection)
{
    createIndexGroup(connection, "createPartyGroupIndexes");
}

void createPartyCustomFieldIndexes(Connection &connection)
{
    createIndexGroup(connection, "createPartyCustomFieldIndexes");
}

// A batch number is unique among the live batches of one item only, so different items may carry
// the same number.
void createItemBatchIndexes(Connection &connection)
{
    createIndexGroup(connection, "createItemBatchIndexes");
}

void createItemSerialIndexes(Connection &connection)
{
    createIndexGroup(connection, "createItemSerialIndexes");
}

void createGodownIndexes(Connection &connection)
{
    createIndexGroup(connection, "createGodownIndexes");
}

void createDocumentIndexes(Connection &connection)
{
    createIndexGroup(connection, "createDocumentIndexes");
}

void createDocumentChargeIndexes(Connection &connection)
{
    createIndexGroup(connection, "createDocumentChargeIndexes");
}

void ensurePaymentsInvoiceUuidIndex(Connection &connection)
{
    createIndexGroup(connection, "ensurePaymentsInvoiceUuidIndex");
}

// The label has two indexes: the plain one reaches deleted closures too, and the unique one allows
// a single live closure per label.
void createFyClosureIndexes(Connection &connection)
{
    createIndexGroup(connection, "createFyClosureIndexes");
}

// Adds a cash account with a zero opening balance, unless a live default account exists. A default
// of any kind counts, so a shop whose default is not cash gets nothing; a deleted default does not
// count, so a new one is then made.
void seedDefaultCashAccount(Connection &connection)
{
    if (!hasColumns(connection, QStringLiteral("money_accounts"),
                    {QStringLiteral("uuid"), QStringLiteral("kind"), QStringLiteral("display_name"),
                     QStringLiteral("opening_balance_paise"), QStringLiteral("is_default")}))
        return;
    if (connection.queryOne(QStringLiteral("SELECT 1 FROM money_accounts WHERE is_default = 1 AND "
                                           "deleted_at IS NULL LIMIT 1")))
        return;
    // Read once so that the row's created_at and updated_at are equal.
    const std::int64_t now = nowUtcMillis();
    connection.execute(
        QStringLiteral(
            "INSERT INTO money_accounts (uuid, kind, display_name, opening_balance_paise, "
            "is_default, created_at, updated_at, deleted_at) "
            "VALUES (?, 'cash', 'Cash', 0, 1, ?, ?, NULL)"),
        {newUuidV7(), now, now});
}

std::span<const char *const> seededExpenseCategoryNames()
{
    // Static because the returned span only points at the array; a local one would be gone by the
    // time the caller read it.
    static const std::array names = {"Rent",         "Electricity", "Salaries", "Transport",
                                     "Tea & snacks", "Repairs",     "Other"};
    return names;
}

// Each name is inserted only if no live expense category bears it, so a run after a partial one
// fills in just the gaps. A seeded category that was since renamed or deleted would be added again
// by another run.
void seedExpenseCategories(Connection &connection)
{
    if (!hasColumns(connection, QStringLiteral("expense_categories"),
                    {QStringLiteral("uuid"), QStringLiteral("kind"), QStringLiteral("name")}))
        return;
    for (const char *name : seededExpenseCategoryNames()) {
        const std::int64_t now = nowUtcMillis();
        connection.execute(
            QStringLiteral(
                "INSERT INTO expense_categories (uuid, kind, name, created_at, updated_at, "
                "deleted_at) SELECT ?, 'expense', ?, ?, ?, NULL WHERE NOT EXISTS "
                "(SELECT 1 FROM expense_categories WHERE kind = 'expense' AND name = ? "
                "AND deleted_at IS NULL)"),
            {newUuidV7(), name, now, now, name});
    }
}

// Every table is made before any index or seed, because the seeding functions return silently when
// their columns are absent and would leave a new file without its first rows.
void onCreate(Connection &connection)
{
    for (const TableInfo *table : allTables())
        connection.execute(createTableSql(*table));
    createInvoiceIndexes(connection);
    createCoreUuidIndexes(connection);
    createStockMovementIndexes(connection);
    createInvoiceChargeIndexes(connection);
    createMoneyIndexes(connection);
    seedDefaultCashAccount(connection);
    createItemCategoryIndexes(connection);
    createExpenseIndexes(connection);
    seedExpenseCategories(connection);
    createItemCustomFieldIndexes(connection);
    createInvoiceTemplateIndexes(connection);
    createPartyGroupIndexes(connection);
    createPartyCustomFieldIndexes(connection);
    createItemBatchIndexes(connection);
    createItemSerialIndexes(connection);
    createGodownIndexes(connection);
    createDocumentIndexes(connection);
    createDocumentChargeIndexes(connection);
    ensurePaymentsInvoiceUuidIndex(connection);
    createFyClosureIndexes(connection);
}

void beforeOpen(Connection &connection)
{
    connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
}

} // namespace tarsin
