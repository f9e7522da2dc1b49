/*
 * Opens scratch databases and asks sqlite_master, the seeded tables and hand-written statements
 * whether schema creation did its work. A TestDatabase starts as a new file with the whole schema
 * in place, and the tests then work on its Connection inside run. Two small helpers turn queries
 * into a number or a list of names, which are compared with the lists the program itself declares:
 * allTables, schemaIndexes and perfIndexes. Fixed totals stand beside those lists, so a table or
 * index dropped from both the list and the file is still noticed.
 */
#include "database/database_error.h"
#include "database/migrations/perf_indexes.h"
#include "database/migrations/schema_creation.h"
#include "database/migrations/schema_text.h"
#include "database/tables/all_tables.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Reads the single integer a query gives. std::get throws when the value is NULL or text, so the
// statement must yield an integer, as count(*) does even over no rows.
std::int64_t countSchemaCreation(Connection &c, const QString &sql, const SqlArgs &args = {})
{
    return std::get<std::int64_t>(c.queryValue(sql, args));
}

// Collects the column called "name" in the order the query returns it, so a statement that gives
// the value another name needs an alias. Callers that compare positions must sort the rows
// themselves.
QStringList names(Connection &c, const QString &sql)
{
    QStringList list;
    for (const SqlRow &row : c.query(sql))
        list << row.text(u"name");
    return list;
}

} // namespace

TEST(SchemaCreation, ANewFileHasEveryTableIndexAndSeed)
{
    TestDatabase t;
    t.run([](Connection &c) {
        // Ordering by rowid gives the entries in the order they were created, so the comparison
        // below also checks that creation follows the order of allTables. The NOT LIKE leaves out
        // SQLite's own tables, such as sqlite_sequence.
        const QStringList tables =
            names(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                    "NOT LIKE 'sqlite_%' ORDER BY rowid"));
        // The described tables, then the balances the writes keep, with their triggers.
        ASSERT_EQ(tables.size(), 34);
        // The counter runs on after the loop: 31 described tables take places 0 to 30, and mid(31)
        // then yields the three kept_ tables that complete the 34.
        int i = 0;
        for (const TableInfo *table : allTables())
            EXPECT_EQ(tables[i++], QLatin1StringView(table->sqlName));
        EXPECT_EQ(tables.mid(i), QStringList({"kept_party_balances", "kept_account_balances",
                                              "kept_stock_by_location"}));
        EXPECT_EQ(names(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                          "AND name LIKE 'kept_balances_%'"))
                      .size(),
                  19);

        const QStringList indexes =
            names(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name "
                                    "LIKE 'idx_%' ORDER BY rowid"));
        // An ASSERT rather than an EXPECT, because the loop below indexes the list by position and
        // must not run past a list that came out short.
        ASSERT_EQ(indexes.size(), 66);
        i = 0;
        for (const IndexDefinition &index : schemaIndexes())
            EXPECT_EQ(indexes[i++], QLatin1StringView(index.name));

        EXPECT_EQ(countSchemaCreation(
                      c, QStringLiteral("SELECT count(*) FROM money_accounts WHERE kind = 'cash' "
                                        "AND display_name = 'Cash' AND is_default = 1 AND "
                                        "opening_balance_paise = 0")),
                  1);
        // Ids rise in the order the seeds were inserted, so sorting by id checks their sequence as
        // well as their names.
        EXPECT_EQ(
            names(c, QStringLiteral(
                         "SELECT name FROM expense_categories WHERE kind = 'expense' ORDER BY id")),
            QStringList({QStringLiteral("Rent"), QStringLiteral("Electricity"),
                         QStringLiteral("Salaries"), QStringLiteral("Transport"),
                         QStringLiteral("Tea & snacks"), QStringLiteral("Repairs"),
                         QStringLiteral("Other")}));
    });
}

// Beside the schema's own indexes a new file has the ones the reads need and no other.
TEST(SchemaCreation, ANewFileHasThePerfIndexesBesideTheSchemasOwn)
{
    TestDatabase t;
    t.run([](Connection &c) {
        // The expected list is the schema's indexes followed by the perf_ ones, and it is compared
        // in creation order; making the perf_ indexes first would fail here even with the same
        // set. The sqlite_autoindex_ entries left out are those SQLite makes for UNIQUE and
        // PRIMARY KEY constraints.
        QStringList expected;
        for (const IndexDefinition &index : schemaIndexes())
            expected << QLatin1StringView(index.name);
        for (const PerfIndex &index : perfIndexes())
            expected << QLatin1StringView(index.name);
        EXPECT_EQ(names(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                          "AND name NOT LIKE 'sqlite_autoindex_%' ORDER BY rowid")),
                  expected);
        for (const PerfIndex &index : perfIndexes()) {
            SCOPED_TRACE(index.name);
            EXPECT_TRUE(QLatin1StringView(index.name).startsWith(QLatin1StringView("perf_")));
            // SQLite keeps the text of a CREATE INDEX without its IF NOT EXISTS, so those words
            // are taken out of the declared statement before the two are compared. Otherwise the
            // text must match to the letter.
            EXPECT_EQ(countSchemaCreation(
                          c,
                          QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ? "
                                         "AND sql = ?"),
                          {QString::fromLatin1(index.name),
                           QString::fromLatin1(index.statement)
                               .replace(QStringLiteral(" IF NOT EXISTS"), QString())}),
                      1);
        }
    });
}

// Covers both ways a primary key is written. A key of several columns becomes a clause at the end
// of the table, while an AUTOINCREMENT key has to stand on its own column, the only place SQLite
// accepts it.
TEST(SchemaCreation, TableDefinitionText)
{
    EXPECT_EQ(
        createTableSql(DeviceSeriesCountersTable::info()),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"device_series_counters\" (\"fy\" TEXT NOT "
                       "NULL, \"doc_type\" TEXT NOT NULL, \"series\" TEXT NOT NULL DEFAULT '', "
                       "\"last_number\" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (\"fy\", "
                       "\"doc_type\", \"series\"));"));
    const QString profile = createTableSql(CompanyProfileTable::info());
    EXPECT_TRUE(profile.startsWith(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"company_profile\" (\"created_at\" INTEGER NOT NULL, "
        "\"updated_at\" INTEGER NOT NULL, \"deleted_at\" INTEGER NULL, \"uuid\" TEXT NOT NULL "
        "UNIQUE, \"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, ")));
    EXPECT_TRUE(profile.contains(QStringLiteral(
        "\"gst_enabled\" INTEGER NOT NULL DEFAULT 0 CHECK (\"gst_enabled\" IN (0, 1))")));
    // The id column already carries the key, and SQLite refuses a table with two primary keys, so
    // no closing key clause may follow.
    EXPECT_FALSE(profile.contains(QStringLiteral("PRIMARY KEY (")));
}

TEST(SchemaCreation, CreationOverAPartialEarlierAttemptAddsOnlyWhatIsMissing)
{
    // The database starts complete. The three statements below then remove five of the seven
    // seeds, mark "Other" as deleted and add a lower-case "salaries", which leaves "Rent" as the
    // one live seed under its exact name.
    TestDatabase t;
    t.run([](Connection &c) {
        c.execute(
            QStringLiteral("DELETE FROM expense_categories WHERE name NOT IN ('Rent', 'Other')"));
        c.execute(
            QStringLiteral("UPDATE expense_categories SET deleted_at = 5 WHERE name = 'Other'"));
        c.execute(QStringLiteral("INSERT INTO expense_categories (created_at, updated_at, uuid, "
                                 "kind, name) VALUES (1, 1, 'lower', 'expense', 'salaries')"));
        // Creation runs a second time over tables, indexes and rows that exist. It must neither
        // fail on them nor double them, hence the same 66 indexes and the single account
        // afterwards.
        onCreate(c);
        EXPECT_EQ(
            countSchemaCreation(
                c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'idx_%'")),
            66);
        EXPECT_EQ(countSchemaCreation(c, QStringLiteral("SELECT count(*) FROM money_accounts")), 1);
        // "Rent" was live and stays single; the deleted "Other" and lower-case "salaries" do
        // not stop new live rows.
        EXPECT_EQ(
            countSchemaCreation(
                c, QStringLiteral("SELECT count(*) FROM expense_categories WHERE name = 'Rent'")),
            1);
        EXPECT_EQ(countSchemaCreation(
                      c, QStringLiteral("SELECT count(*) FROM expense_categories WHERE name = "
                                        "'Other' AND deleted_at IS NULL")),
                  1);
        // Eight live rows: the old "Rent", the lower-case "salaries", and six seeds added again,
        // namely Electricity, Salaries, Transport, Tea & snacks, Repairs and Other.
        EXPECT_EQ(countSchemaCreation(
                      c, QStringLiteral(
                             "SELECT count(*) FROM expense_categories WHERE deleted_at IS NULL")),
                  8);

        // A soft-deleted default account does not stop the Cash seed; a live one of any kind does.
        c.execute(QStringLiteral("UPDATE money_accounts SET deleted_at = 1"));
        seedDefaultCashAccount(c);
        EXPECT_EQ(
            countSchemaCreation(
                c, QStringLiteral("SELECT count(*) FROM money_accounts WHERE deleted_at IS NULL")),
            1);
        c.execute(QStringLiteral("UPDATE money_accounts SET kind = 'bank', display_name = 'HDFC' "
                                 "WHERE deleted_at IS NULL"));
        // The one live account is now a bank account, and that is enough to hold the seed back.
        // The total stays at 2: the account deleted above and this one.
        seedDefaultCashAccount(c);
        EXPECT_EQ(countSchemaCreation(c, QStringLiteral("SELECT count(*) FROM money_accounts")), 2);
    });
}

TEST(SchemaCreation, ConstraintsHoldForHandWrittenStatements)
{
    TestDatabase t;
    t.run([](Connection &c) {
        // The value 2 breaks the CHECK that limits gst_enabled to 0 and 1.
        EXPECT_THROW(
            c.execute(QStringLiteral("INSERT INTO company_profile (created_at, updated_at, "
                                     "uuid, name, state_code, gst_enabled) VALUES (1, 1, "
                                     "'p', 'Shop', '27', 2)")),
            DatabaseError);
        const QString invoice = QStringLiteral(
            "INSERT INTO invoices (created_at, updated_at, uuid, invoice_number, invoice_date, "
            "deleted_at) VALUES (1, 1, ?, 'INV/1', 0, ?)");
        // An empty SqlArg binds NULL, which makes the invoice live. The second one shares its
        // number but has deleted_at 7, so the unique index on live numbers ignores it; the third
        // is live again and collides with the first.
        c.execute(invoice, {QStringLiteral("i1"), SqlArg()});
        c.execute(invoice, {QStringLiteral("i2"), 7});
        try {
            c.execute(invoice, {QStringLiteral("i3"), SqlArg()});
            ADD_FAILURE() << "two live invoices with one number";
        } catch (const DatabaseError &error) {
            EXPECT_TRUE(error.isUniqueViolation());
        }
        const QString document = QStringLiteral(
            "INSERT INTO documents (created_at, updated_at, uuid, doc_type, doc_number, doc_date) "
            "VALUES (1, 1, ?, 'estimate', 'EST/1', 0)");
        // Documents may share a type and number even while both are live, unlike invoices, so
        // neither insert may throw.
        c.execute(document, {QStringLiteral("d1")});
        c.execute(document, {QStringLiteral("d2")});

        c.execute(QStringLiteral(
            "INSERT INTO parties (created_at, updated_at, uuid, name) VALUES (1, 1, 'p1', 'A')"));
        c.execute(
            QStringLiteral("INSERT INTO party_custom_field_values (created_at, updated_at, "
                           "uuid, party_id, field_uuid, value) VALUES (1, 1, 'v', 1, 'f', 'x')"));
        // The custom field value above still refers to party 1, so the foreign key has to refuse
        // the delete instead of leaving that value without its party.
        EXPECT_THROW(c.execute(QStringLiteral("DELETE FROM parties WHERE id = 1")), DatabaseError);
    });
}
