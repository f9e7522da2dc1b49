/*
 * Builds database files as they stood at an older schema version, for tests of the upgrade. The
 * lists below date each table, later column and index group by schema step; write() combines them
 * with the current table descriptions to create what existed at the chosen version. The
 * constructor checks the lists against those descriptions first, so a table added without a
 * creation step stops the tests at once. insertFixtureRow then fills such files without the caller
 * knowing every required column.
 */
#include "support/old_schema_builder.h"

#include "database/connection.h"
#include "database/migrations/schema_creation.h"
#include "database/migrations/schema_text.h"
#include "database/tables/all_tables.h"
#include "shared/uuid.h"

#include <QFile>
#include <QStringList>

#include <stdexcept>

namespace tarsin::test {

namespace {

// The history of the schema, written down independently of the upgrade code so that the
// tests compare the upgrade against it.

struct CreatedTable
{
    // The schema version in which the table first appears; a file of that version or later has it.
    int step;
    const char *table;
};

const CreatedTable createdTables[] = {
    {1, "company_profile"},
    {1, "parties"},
    {1, "items"},
    {1, "invoices"},
    {1, "invoice_lines"},
    {3, "payments"},
    {7, "document_counters"},
    {9, "device_series_counters"},
    {10, "stock_movements"},
    {11, "invoice_charges"},
    {12, "money_accounts"},
    {12, "account_transactions"},
    {12, "payment_allocations"},
    {13, "item_categories"},
    {15, "expense_categories"},
    {15, "expenses"},
    {16, "item_custom_field_defs"},
    {16, "item_custom_field_values"},
    {18, "invoice_templates"},
    {18, "invoice_template_lines"},
    {19, "party_groups"},
    {21, "party_custom_field_defs"},
    {21, "party_custom_field_values"},
    {22, "item_batches"},
    {23, "item_serials"},
    {24, "godowns"},
    {25, "documents"},
    {25, "document_lines"},
    {25, "document_links"},
    {29, "document_charges"},
    {33, "fy_closures"},
};

// A column that joined its table after the table was created. Columns missing from this list count
// as present since the table's own creation step, so a new column must be entered here or old
// fixtures would wrongly contain it.
struct AddedColumn
{
    int step;
    const char *table;
    const char *column;
    const char *declaration; // nullptr: the column's current definition
};

// The order matters within a table: createTableAt appends the columns in this order, as successive
// ALTER TABLE ADD COLUMN statements would. A written declaration keeps the column as it was added,
// even if its current definition differs.
const AddedColumn addedColumns[] = {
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

// The step after which each index group existed in a file.
struct IndexGroupStep
{
    // Compared with the group name of each schema index, so the spelling must match exactly.
    const char *group;
    int step;
};

const IndexGroupStep indexGroupSteps[] = {
    {"createInvoiceIndexes", 7},
    {"createCoreUuidIndexes", 8},
    {"createStockMovementIndexes", 10},
    {"createInvoiceChargeIndexes", 11},
    {"createMoneyIndexes", 12},
    {"createItemCategoryIndexes", 13},
    {"createExpenseIndexes", 15},
    {"createItemCustomFieldIndexes", 16},
    {"createInvoiceTemplateIndexes", 18},
    {"createPartyGroupIndexes", 19},
    {"createPartyCustomFieldIndexes", 21},
    {"createItemBatchIndexes", 22},
    {"createItemSerialIndexes", 23},
    {"createGodownIndexes", 24},
    {"createDocumentIndexes", 25},
    {"createDocumentChargeIndexes", 29},
    {"ensurePaymentsInvoiceUuidIndex", 32},
    {"createFyClosureIndexes", 33},
};

// A null result means that the column is as old as its table, not that it is unknown; callers
// check existence separately.
const AddedColumn *findAdded(const QString &table, const QString &column)
{
    for (const AddedColumn &added : addedColumns) {
        if (table == QLatin1StringView(added.table) && column == QLatin1StringView(added.column))
            return &added;
    }
    return nullptr;
}

const TableInfo &tableInfo(const QString &table)
{
    for (const TableInfo *info : allTables()) {
        if (table == QLatin1StringView(info->sqlName))
            return *info;
    }
    // Throwing instead of returning null lets callers use the reference unchecked, and makes a
    // misspelt table name fail loudly.
    throw std::logic_error("unknown table " + table.toStdString());
}

int groupStep(const char *group)
{
    for (const IndexGroupStep &entry : indexGroupSteps) {
        if (qstrcmp(entry.group, group) == 0)
            return entry.step;
    }
    // An index group without a step cannot be placed in time, so write() fails here for any
    // version until the new group gets an entry.
    throw std::logic_error(std::string("unknown index group ") + group);
}

// The CREATE TABLE text of a table as it stood at `version`.
QString createTableAt(const TableInfo &table, int version)
{
    const QString name = QLatin1StringView(table.sqlName);
    QStringList definitions;
    // Original columns come first, in the order of the description; those with an entry in the
    // history wait for the next loop.
    for (const ColumnInfo &column : table.columns) {
        if (!findAdded(name, QLatin1StringView(column.sqlName)))
            definitions << columnDefinitionSql(column);
    }
    // At version 7, company_profile gains the three credit note columns of step 4,
    // invoice_print_format of step 5 and gst_enabled of step 7. Its uuid of step 8 is left out.
    for (const AddedColumn &added : addedColumns) {
        if (name != QLatin1StringView(added.table) || added.step > version)
            continue;
        // Dereferenced below without a null check: checkHistory() has already made sure that the
        // description has each column in the history.
        const ColumnInfo *column = table.column(added.column);
        definitions << (added.declaration
                            ? QLatin1Char('"') + QLatin1StringView(added.column) +
                                  QLatin1StringView("\" ") + QLatin1StringView(added.declaration)
                            : columnDefinitionSql(*column));
    }
    // SQLite allows AUTOINCREMENT only within the column's own PRIMARY KEY declaration, and a
    // table can have just one primary key. A separate key clause is therefore added only when no
    // column is autoincrementing.
    bool autoincrement = false;
    for (const ColumnInfo &column : table.columns)
        autoincrement = autoincrement || column.isAutoincrement();
    if (!autoincrement && !table.primaryKey.empty()) {
        QStringList key;
        // The key holds positions in table.columns, and their order is the order of the key's
        // columns.
        for (const int index : table.primaryKey)
            key << QLatin1Char('"') +
                       QLatin1StringView(table.columns[static_cast<std::size_t>(index)].sqlName) +
                       QLatin1Char('"');
        definitions << QLatin1StringView("PRIMARY KEY (") + key.join(QLatin1StringView(", ")) +
                           QLatin1Char(')');
    }
    return QLatin1StringView("CREATE TABLE \"") + name + QLatin1StringView("\" (") +
           definitions.join(QLatin1StringView(", ")) + QLatin1StringView(")");
}

// The history must name every table and only columns that the descriptions have.
void checkHistory()
{
    for (const TableInfo *table : allTables()) {
        // 0 is the answer for a table without an entry.
        if (OldSchemaBuilder::tableStep(QLatin1StringView(table->sqlName)) == 0)
            throw std::logic_error(std::string("no creation step for ") + table->sqlName);
    }
    for (const AddedColumn &added : addedColumns) {
        // An unknown table already throws inside tableInfo; this catches a column that was
        // renamed, dropped or misspelt.
        if (!tableInfo(QLatin1StringView(added.table)).column(added.column))
            throw std::logic_error(std::string("no column ") + added.table + "." + added.column);
    }
}

} // namespace

OldSchemaBuilder::OldSchemaBuilder(int version)
    : m_version(version)
{
    // The lists reach step 33, so 32 is the last version that still leaves the upgrade something
    // to do.
    if (version < 1 || version > 32)
        throw std::invalid_argument("an older schema version is 1 to 32");
    checkHistory();
}

int OldSchemaBuilder::tableStep(const QString &table)
{
    for (const CreatedTable &created : createdTables) {
        if (table == QLatin1StringView(created.table))
            return created.step;
    }
    return 0;
}

bool OldSchemaBuilder::hasTable(const QString &table) const
{
    const int step = tableStep(table);
    // The first test is needed because an unknown table has step 0, which would otherwise pass as
    // older than every version.
    return step > 0 && step <= m_version;
}

bool OldSchemaBuilder::hasColumn(const QString &table, const QString &column) const
{
    // hasTable comes first since tableInfo throws for an unknown table, while this method just
    // answers false.
    if (!hasTable(table) || !tableInfo(table).column(column))
        return false;
    const AddedColumn *added = findAdded(table, column);
    // For example, items.barcode is absent at version 12 and present from 13.
    return !added || added->step <= m_version;
}

void OldSchemaBuilder::write(const QString &path,
                             const std::function<void(Connection &)> &fill) const
{
    // The CREATE statements expect an empty database, and an existing file could already hold
    // tables.
    if (QFile::exists(path))
        throw std::invalid_argument("the fixture file exists already");
    Connection connection(path);
    // A fixture need not survive a power cut; not waiting for the disk keeps tests quick.
    connection.execute(QStringLiteral("PRAGMA synchronous = OFF"));
    // The tables are created before the indexes that refer to them, and one transaction keeps a
    // failure from leaving half a schema.
    connection.transaction([&] {
        for (const TableInfo *table : allTables()) {
            if (hasTable(QLatin1StringView(table->sqlName)))
                connection.execute(createTableAt(*table, m_version));
        }
        for (const IndexDefinition &index : schemaIndexes()) {
            if (groupStep(index.group) > m_version)
                continue;
            const QString table = QLatin1StringView(index.table);
            QStringList columns = QString::fromLatin1(index.columns).split(QLatin1Char(','));
            // Such an index depends on deleted_at as well, which its column list does not name.
            if (index.liveRowsOnly)
                columns << QStringLiteral("deleted_at");
            // A group's step alone is not enough, as an index may use a column that came later.
            // One over stock_movements.batch_uuid is skipped at version 21 even if its group dates
            // from step 10.
            bool present = true;
            for (const QString &column : columns)
                present = present && hasColumn(table, column);
            if (present)
                connection.execute(createIndexSql(index));
        }
    });
    connection.execute(QStringLiteral("PRAGMA user_version = %1").arg(m_version));
    // Runs last, outside the transaction above, so it sees the finished schema. An empty function
    // is skipped, as calling it would throw.
    if (fill)
        fill(connection);
}

// Inserts the given values and makes up the rest from the table as it is in the file, so the same
// call can serve several schema versions. The table name goes into the INSERT unquoted and must be
// a plain identifier. Returns the new row's id.
std::int64_t insertFixtureRow(Connection &connection, const QString &table,
                              std::initializer_list<std::pair<const char *, SqlArg>> values)
{
    QStringList names;
    SqlArgs args;
    for (const auto &[name, value] : values) {
        names << QString::fromLatin1(name);
        args.push_back(value);
    }
    QString quoted = table;
    // Doubling a quote keeps it inside the SQL string literal.
    quoted.replace(QLatin1Char('\''), QLatin1StringView("''"));
    for (const SqlRow &column : connection.query(QLatin1StringView("PRAGMA table_info('") + quoted +
                                                 QLatin1StringView("')"))) {
        const QString name = column.text(u"name");
        // Only a column that would make the INSERT fail is filled: one not given, NOT NULL and
        // without a default. Primary key columns are left alone; SQLite numbers an INTEGER PRIMARY
        // KEY itself, and another kind must come from the caller.
        if (names.contains(name) || column.intValue(u"notnull") == 0 ||
            column.optText(u"dflt_value") || column.intValue(u"pk") != 0)
            continue;
        // Each name added here needs exactly one argument below, since values are bound by
        // position.
        names << name;
        // A fresh id for each row avoids clashes where uuid must be unique.
        if (name == QLatin1StringView("uuid"))
            args.push_back(newUuidV7());
        else if (column.text(u"type") == QLatin1StringView("TEXT"))
            args.push_back(QString());
        else
            args.push_back(0);
    }
    QStringList marks;
    // One mark per column, so three names give "?, ?, ?".
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    connection.execute(QLatin1StringView("INSERT INTO ") + table + QLatin1StringView(" (") +
                           names.join(QLatin1StringView(", ")) + QLatin1StringView(") VALUES (") +
                           marks.join(QLatin1StringView(", ")) + QLatin1Char(')'),
                       args);
    return connection.lastInsertRowId();
}

} // namespace tarsin::test
