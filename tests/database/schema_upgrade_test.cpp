/*
 * Builds database files in the layout of older versions, lets the program open them and checks
 * what the upgrade to version 33 leaves. A typical test fills the file through writeFile, and the
 * first run on the TestDatabase then opens and upgrades it. A bare Connection reads the same file
 * without upgrading it, which shows its state before an upgrade or after a failed one. Results are
 * turned into text so that whole files can be compared. The step hook and the clock and random
 * overrides are shared by the process, so tests clear them again.
 */
#include "database/change_set_writer.h"
#include "database/database_error.h"
#include "database/migrations/perf_indexes.h"
#include "database/migrations/schema_repairs.h"
#include "database/migrations/schema_upgrade.h"
#include "database/tables/all_tables.h"
#include "shared/clock.h"
#include "shared/random_source.h"
#include "shared/user_facing_error.h"
#include "support/old_schema_builder.h"
#include "support/test_database.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

using namespace tarsin;
using namespace tarsin::test;

namespace {

std::int64_t count(Connection &c, const QString &sql, const SqlArgs &args = {})
{
    return std::get<std::int64_t>(c.queryValue(sql, args));
}

// Whether the table was rebuilt by a copy: its entry then stands after the tables the upgrade
// created, where one updated in place keeps its old place.
bool rebuiltByCopy(Connection &c, const QString &table)
{
    // Entries in sqlite_master are numbered as they are added. A table made anew gets a later
    // number than fy_closures, while ALTER TABLE and UPDATE leave the number it had.
    const QString place = QStringLiteral("SELECT rowid FROM sqlite_master WHERE name = ?");
    return count(c, place, {table}) > count(c, place, {QStringLiteral("fy_closures")});
}

// One line per row of a query, its values joined by " | ", for comparing whole results.
std::string rowsOf(Connection &c, const QString &sql)
{
    std::string text;
    for (const SqlRow &row : c.query(sql)) {
        QStringList values;
        for (int i = 0; i < row.size(); ++i) {
            // NULL is written as the word NULL, so a text value of that spelling would look the
            // same. Beyond NULL and integers the value has to be text, since std::get throws for
            // any other kind; queries compared through here should select nothing else.
            const SqlValue &v = row.at(i);
            if (isNull(v))
                values << QStringLiteral("NULL");
            else if (const auto *n = std::get_if<std::int64_t>(&v))
                values << QString::number(*n);
            else
                values << std::get<QString>(v);
        }
        text += values.join(QStringLiteral(" | ")).toStdString() + "\n";
    }
    return text;
}

// Tables with their columns (name, type, NOT NULL, default), sorted so that column order does
// not count, then every index of the schema and every perf_ index with its text. The uuid columns
// that step 8 added are nullable by their declaration, so their NOT NULL is left out for every
// file.
std::string schemaShape(Connection &c)
{
    // The tables whose uuid column differs in its NOT NULL between a new file and an upgraded one.
    // A column added later by ALTER TABLE cannot be NOT NULL without a default, so comparing that
    // flag would fail for a difference that is accepted.
    static const std::set<QString> addedUuids = {
        QStringLiteral("company_profile"), QStringLiteral("parties"),
        QStringLiteral("items"),           QStringLiteral("invoices"),
        QStringLiteral("invoice_lines"),   QStringLiteral("payments")};
    std::string shape;
    for (const SqlRow &table : c.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
             "ORDER BY name"))) {
        const QString name = table.text(u"name");
        QStringList columns;
        // Reads name, type, notnull and dflt_value of each column. The CHECK, UNIQUE and
        // REFERENCES parts of a table are not in this result, so the shape does not compare them.
        for (const SqlRow &column : c.query(QStringLiteral("PRAGMA table_info('%1')").arg(name))) {
            const bool relaxed =
                column.text(u"name") == QLatin1StringView("uuid") && addedUuids.count(name);
            columns << column.text(u"name") + QLatin1Char(' ') + column.text(u"type") +
                           (relaxed
                                ? QString()
                                : QStringLiteral(" notnull=%1").arg(column.intValue(u"notnull"))) +
                           QStringLiteral(" default=") +
                           column.optText(u"dflt_value").value_or(QStringLiteral("-"));
        }
        // A new file has its columns in declared order and an upgraded one in the order the steps
        // added them. Sorting makes the two lines equal when the columns themselves are.
        columns.sort();
        shape +=
            name.toStdString() + ": " + columns.join(QStringLiteral(", ")).toStdString() + "\n";
    }
    // Indexes are compared by their full statement, so a changed column order or WHERE condition
    // shows up, not just a missing name.
    shape += rowsOf(c, QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master "
                                      "WHERE type = 'index' AND (name LIKE 'idx_%' OR name LIKE "
                                      "'perf_%') ORDER BY name"));
    return shape;
}

// Compares two multi-line texts and names only the lines that differ.
void expectSameLines(const std::string &actual, const std::string &expected)
{
    // Cuts the text at its newlines and keeps repeated lines, which a plain set would merge. Text
    // after the last newline is dropped, which is why the texts passed in must end with one, as
    // those of rowsOf do.
    const auto lines = [](const std::string &text) {
        std::multiset<std::string> set;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            set.insert(text.substr(start, end - start));
        return set;
    };
    const std::multiset<std::string> have = lines(actual);
    const std::multiset<std::string> want = lines(expected);
    // Comparing counts catches a line that is missing and one that occurs too often: two copies
    // against one expected give 2 and 1, and the line is named. The second loop is left with lines
    // that were not expected at all.
    for (const std::string &line : want)
        EXPECT_TRUE(have.count(line) == want.count(line)) << "expected: " << line;
    for (const std::string &line : have)
        EXPECT_TRUE(want.count(line) > 0) << "unexpected: " << line;
}

// Opens the file directly and not through TestDatabase, whose opening would start the upgrade and
// change the very number being read.
std::int64_t storedVersion(const QString &path)
{
    Connection c(path);
    return count(c, QStringLiteral("PRAGMA user_version"));
}

// Stops the upgrade just before the given step, once per installation.
class StepFault final
{
public:
    // Installs a hook that the upgrade calls with the number of the step it is about to run. The
    // throw leaves through the upgrade and reaches the caller of run as a std::runtime_error,
    // which tells it apart from a DatabaseError.
    explicit StepFault(int step)
    {
        setUpgradeStepHook([step](int current) {
            if (current == step)
                throw std::runtime_error("interrupted");
        });
    }
    // An empty hook lets later openings run through. The object therefore has to go out of scope
    // before the database is opened again, which is why tests put it in a block of its own.
    ~StepFault() { setUpgradeStepHook({}); }
    // A copy would clear the shared hook when it is destroyed, while the first object still counts
    // on it.
    StepFault(const StepFault &) = delete;
    StepFault &operator=(const StepFault &) = delete;
};

// Has to come before the first run on the TestDatabase, because that run is what opens the file
// and upgrades it. The fill works on the old layout, so it may name only the columns that version
// had.
void writeFile(TestDatabase &t, int version, const std::function<void(Connection &)> &fill = {})
{
    OldSchemaBuilder(version).write(t.databasePath(), fill);
}

// A small shop in a version-1 file, with rows for every repair of the upgrade.
void fillShop(Connection &c)
{
    // The profile says the last invoice was 12 while the invoices below reach 15, so the counter
    // for 2024-25 has to come from the invoices.
    insertFixtureRow(c, QStringLiteral("company_profile"),
                     {{"name", "Shop"},
                      {"state_code", "27"},
                      {"gstin", "27AAAPL1234C1ZV"},
                      {"current_fy", "2024-25"},
                      {"last_invoice_number", 12}});
    insertFixtureRow(c, QStringLiteral("parties"), {{"name", "Asha Traders"}});
    // Stock moved from 2000 to 5000, so this item is due an opening movement of 3000. The service
    // after it also has stock, 4, but services get no movement.
    insertFixtureRow(
        c, QStringLiteral("items"),
        {{"name", "Rice"}, {"opening_stock_milli", 2000}, {"current_stock_milli", 5000}});
    insertFixtureRow(c, QStringLiteral("items"),
                     {{"name", "Repair"}, {"is_service", 1}, {"current_stock_milli", 4}});
    // Invoices 1 and 2 share a live number and are created at 10 and 11. The newer one keeps the
    // number and invoice 1 becomes INV2024-25/0015-DUP1.
    const char *numbers[] = {"INV2024-25/0015", "INV2024-25/0015", "INV2024-25/0007"};
    int createdAt = 10;
    for (const char *number : numbers) {
        insertFixtureRow(
            c, QStringLiteral("invoices"),
            {{"invoice_number", number}, {"party_id", 1}, {"created_at", createdAt++}});
    }
    // Its number gives the credit note counter for 2024-25 its value of 3, since the profile above
    // names no credit note number.
    insertFixtureRow(c, QStringLiteral("invoices"),
                     {{"invoice_number", "CN2024-25/0003"}, {"invoice_type", "sales_return"}});
    // The first line names an item and the second does not, so the upgrade has to fill item_uuid
    // for one and leave it NULL for the other.
    insertFixtureRow(
        c, QStringLiteral("invoice_lines"),
        {{"invoice_id", 1}, {"item_id", 1}, {"description", "Rice"}, {"quantity_milli", 1500}});
    insertFixtureRow(c, QStringLiteral("invoice_lines"),
                     {{"invoice_id", 2}, {"description", "Freight"}, {"quantity_milli", 1000}});
}

// The shape and every repaired value of the shop; uuids are random, so only their links count.
std::string shopState(Connection &c)
{
    // The text joins the schema with the data, so one comparison covers both, and a mismatch still
    // names the single line that differs.
    std::string state = schemaShape(c);
    state += rowsOf(
        c, QStringLiteral("SELECT id, invoice_number, invoice_type FROM invoices ORDER BY id"));
    state += rowsOf(c, QStringLiteral("SELECT * FROM document_counters ORDER BY fy, doc_type"));
    state += rowsOf(
        c, QStringLiteral(
               "SELECT gst_enabled, credit_note_prefix, invoice_theme FROM company_profile"));
    // The uuids are turned into 1 or 0 by IS NOT NULL, since their random text would differ
    // between two upgrades of the same shop.
    state += rowsOf(c, QStringLiteral("SELECT id, base_quantity_milli, price_is_inclusive, "
                                      "item_uuid IS NOT NULL, invoice_uuid IS NOT NULL "
                                      "FROM invoice_lines ORDER BY id"));
    // The movement is joined to its item by uuid. One that points at no item drops out of the text
    // and so shows up as a missing line.
    state += rowsOf(c, QStringLiteral("SELECT m.base_quantity_milli, m.movement_type, m.reason, "
                                      "i.name FROM stock_movements AS m JOIN items AS i "
                                      "ON i.uuid = m.item_uuid ORDER BY m.id"));
    state += rowsOf(c, QStringLiteral("SELECT kind, display_name, is_default FROM money_accounts"));
    state += rowsOf(c, QStringLiteral("SELECT name FROM expense_categories ORDER BY id"));
    // Three numbers in one row: how many core rows still lack a uuid, how many invoices find their
    // party by uuid, and how many lines find their invoice. For the shop above that is 0, 3 and 2.
    state += rowsOf(
        c, QStringLiteral(
               "SELECT (SELECT count(*) FROM company_profile WHERE uuid IS NULL) + "
               "(SELECT count(*) FROM parties WHERE uuid IS NULL) + "
               "(SELECT count(*) FROM items WHERE uuid IS NULL) + "
               "(SELECT count(*) FROM invoices WHERE uuid IS NULL) + "
               "(SELECT count(*) FROM invoice_lines WHERE uuid IS NULL), "
               "(SELECT count(*) FROM invoices AS v JOIN parties AS p ON p.uuid = v.party_uuid), "
               "(SELECT count(*) FROM invoice_lines AS l JOIN invoices AS v ON v.uuid = "
               "l.invoice_uuid)"));
    state += rowsOf(c, QStringLiteral("PRAGMA user_version"));
    // A setting of the connection and not of the file. It is included so that an upgrade that
    // switches foreign keys off and forgets to switch them on again is noticed.
    state += rowsOf(c, QStringLiteral("PRAGMA foreign_keys"));
    return state;
}

// The order the steps of a version-1 file run in.
const int runOrderFromVersion1[] = {33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 20, 21, 2,  3,
                                    4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

} // namespace

TEST(SchemaUpgrade, EveryOlderVersionEndsWithTheShapeOfANewFile)
{
    // A new file goes through schema creation and no upgrade step, so its shape is what the 32
    // older versions have to arrive at.
    TestDatabase fresh;
    const std::string expected = fresh.run([](Connection &c) { return schemaShape(c); });
    // The level is read from a new file instead of being written here as a number, so the check
    // further down follows whatever the program normally uses.
    const std::int64_t synchronous =
        fresh.run([](Connection &c) { return count(c, QStringLiteral("PRAGMA synchronous")); });
    for (int version = 1; version <= 32; ++version) {
        SCOPED_TRACE(version);
        TestDatabase t;
        writeFile(t, version);
        t.run([&](Connection &c) {
            expectSameLines(schemaShape(c), expected);
            EXPECT_EQ(count(c, QStringLiteral("PRAGMA user_version")), 33);
            EXPECT_EQ(count(c, QStringLiteral("PRAGMA foreign_keys")), 1);
            // The upgrade waits less for the disk while it runs, then restores the usual level.
            EXPECT_EQ(count(c, QStringLiteral("PRAGMA synchronous")), synchronous);
            // The seeds come with the steps that made their tables.
            EXPECT_EQ(
                count(c, QStringLiteral("SELECT count(*) FROM money_accounts WHERE kind = "
                                        "'cash' AND display_name = 'Cash' AND is_default = 1")),
                version <= 11 ? 1 : 0);
            // The old files are written without seeds, so what is found was added by a step.
            // Version 14 still has to run step 15 and gets the seven categories; version 15 has
            // the table already and stays at none. The Cash account above changes in the same way
            // between versions 11 and 12.
            EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM expense_categories")),
                      version <= 14 ? 7 : 0);
        });
    }
}

// A shop whose file was already at the current version before the perf_ indexes existed gets
// them at its next opening, which upgrades nothing; one that an earlier build shaped otherwise
// is made again.
TEST(SchemaUpgrade, AFileOfTheCurrentVersionGetsThePerfIndexesAtItsNextOpening)
{
    TestDatabase fresh;
    const std::string expected = fresh.run([](Connection &c) { return schemaShape(c); });
    TestDatabase t;
    t.run([](Connection &c) {
        // Takes the file back to a state without perf_ indexes while its version stays at 33, so
        // no upgrade step can be what restores them.
        for (const SqlRow &row : c.query(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'perf_%'")))
            c.execute(QStringLiteral("DROP INDEX ") + row.text(u"name"));
    });
    // Makes sure the indexes are really gone; without this the checks after reopening would pass
    // even if nothing had been dropped.
    ASSERT_EQ(t.run([](Connection &c) {
        return count(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE "
                                       "'perf_%'"));
    }),
              0);
    t.reopen();
    t.run([&](Connection &c) {
        expectSameLines(schemaShape(c), expected);
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE "
                                          "'perf_%'")),
                  static_cast<std::int64_t>(perfIndexes().size()));
        EXPECT_EQ(count(c, QStringLiteral("PRAGMA user_version")), 33);
        // The index comes back under its own name but with other text. Looking at names alone, or
        // relying on IF NOT EXISTS, would keep the wrong one, so the opening has to compare the
        // statement itself.
        c.execute(QStringLiteral("DROP INDEX perf_payments_cheques"));
        c.execute(QStringLiteral("CREATE INDEX perf_payments_cheques ON payments(cheque_date, "
                                 "payment_date) WHERE method = 'cheque'"));
    });
    t.reopen();
    t.run([&](Connection &c) { expectSameLines(schemaShape(c), expected); });
}

TEST(SchemaUpgrade, ANewerFileIsRefusedAndLeftAsItWas)
{
    TestDatabase t;
    // The layout is that of version 20 and only the number claims 40. An upgrade that went ahead
    // in spite of the number would find plenty to change, which the comparison at the end would
    // show.
    writeFile(t, 20, [](Connection &c) { c.execute(QStringLiteral("PRAGMA user_version = 40")); });
    // Reads the schema through a bare connection that closes on return. The same reading is taken
    // before and after the refused opening.
    const auto tables = [&] {
        Connection c(t.databasePath());
        return rowsOf(c, QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name"));
    };
    const std::string before = tables();
    // The refusal comes while the file is opened, so an empty job is enough to provoke it, and the
    // message has to name both versions.
    try {
        t.run([](Connection &) {});
        FAIL() << "a newer file must be refused";
    } catch (const InvalidStateError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("This data was created by a newer version of Tarsin (database "
                                 "v40, this app expects v33). Update Tarsin to open it \u2014 "
                                 "opening it with this older version could corrupt your data."));
    }
    // Both the number and the schema text are read again, because a refusal that came after the
    // first change would still show the right message.
    EXPECT_EQ(storedVersion(t.databasePath()), 40);
    EXPECT_EQ(tables(), before);
}

TEST(SchemaUpgrade, DuplicateLiveInvoiceNumbersAreRenamedNewestFirst)
{
    TestDatabase t;
    writeFile(t, 6, [](Connection &c) {
        // Inserts one invoice; rows get ids 1 to 7 in the order of the calls below. An empty
        // SqlArg as deletedAt makes the row live.
        const auto invoice = [&](const char *number, const char *type, int createdAt,
                                 SqlArg deletedAt) {
            insertFixtureRow(c, QStringLiteral("invoices"),
                             {{"invoice_number", number},
                              {"invoice_type", type},
                              {"created_at", createdAt},
                              {"deleted_at", deletedAt}});
        };
        // Of the three live sales numbered INV/7 the one created at 30 keeps its number, the one
        // from 20 becomes DUP1 and the one from 10 becomes DUP2. The deleted row and the purchase
        // take no part, although the deleted one is the newest.
        invoice("INV/7", "sales", 20, SqlArg());
        invoice("INV/7", "sales", 30, SqlArg());
        invoice("INV/7", "sales", 10, SqlArg());
        invoice("INV/7", "sales", 40, 99);
        invoice("INV/7", "purchase", 5, SqlArg());
        // Two invoices created at the same moment: the later id wins, so row 6 is renamed and row
        // 7 keeps INV/9.
        invoice("INV/9", "sales", 50, SqlArg());
        invoice("INV/9", "sales", 50, SqlArg());
    });
    t.run([](Connection &c) {
        EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT invoice_number FROM invoices ORDER BY id")),
                  "INV/7-DUP1\nINV/7\nINV/7-DUP2\nINV/7\nINV/7\nINV/9-DUP1\nINV/9\n");
        // The unique index can be built only once the live numbers differ, so its presence shows
        // that the renaming came first.
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                          "'idx_invoices_number_live'")),
                  1);
    });
}

TEST(SchemaUpgrade, CountersTakeTheLargerOfTheNumbersInUseAndTheProfile)
{
    struct Case
    {
        int profileLast;
        const char *highestInUse;
    };
    // The two cases swap which side is ahead: 12 in the profile against 15 in use, then 15 against
    // 12. Both must end at 15.
    const Case cases[] = {{12, "INV2024-25/0015"}, {15, "INV2024-25/0012"}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.profileLast);
        TestDatabase t;
        writeFile(t, 6, [&](Connection &c) {
            // The profile speaks for one year in each sequence, here 2024-25. Its credit note
            // number 5 is ahead of the 3 found in the invoices below, so 5 is kept.
            insertFixtureRow(c, QStringLiteral("company_profile"),
                             {{"name", "Shop"},
                              {"state_code", "27"},
                              {"current_fy", "2024-25"},
                              {"last_invoice_number", test.profileLast},
                              {"credit_note_fy", "2024-25"},
                              {"last_credit_note_number", 5}});
            const auto invoice = [&](const char *number, const char *type, SqlArg deletedAt) {
                insertFixtureRow(c, QStringLiteral("invoices"),
                                 {{"invoice_number", number},
                                  {"invoice_type", type},
                                  {"deleted_at", deletedAt}});
            };
            invoice("INV2024-25/0003", "sales", SqlArg());
            invoice(test.highestInUse, "sales", SqlArg());
            // Another year gets a counter of its own. The profile says nothing about 2023-24, so
            // 40 comes from this invoice alone.
            invoice("INV2023-24/0040", "sales", SqlArg());
            invoice("CN2024-25/0003", "sales_return", SqlArg());
            // Not counted: a deleted invoice, a purchase, a number with its "/" too early.
            invoice("INV2024-25/0090", "sales", 1);
            invoice("PB2024-25/0077", "purchase", SqlArg());
            invoice("INV/0099", "sales", SqlArg());
        });
        t.run([](Connection &c) {
            EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT fy, doc_type, last_number FROM "
                                               "document_counters ORDER BY fy, doc_type")),
                      "2023-24 | invoice | 40\n2024-25 | credit_note | 5\n"
                      "2024-25 | invoice | 15\n");
        });
    }
}

// The counters read a plain number in one pass and leave any other to SQL; either way each
// number counts as the grouped statement over its year and sequence says: a number renamed
// for a duplicate, one of other scripts (characters, not bytes, before its "/"), tails with
// nothing, a space, a sign or more digits than a plain read takes.
TEST(SchemaUpgrade, CountersCountEveryNumberAsTheGroupedStatementDoes)
{
    // In the first group "2024-25/7" has just the seven characters needed before its "/", while
    // "AB/5" has too few and is left out. In the last group the tails count as 0, 12, 8 and 123,
    // which is how SQLite casts them.
    const std::vector<std::vector<const char *>> cases = {
        {"INV2024-25/0003", "INV2024-25/0015", "2024-25/7", "AB/5", "INV2023-24/0040"},
        {"INV2024-25/0016-DUP1", "INV2024-25/0009"},
        {"\u092c\u093f\u0932"
         "2024-25/0004",
         "INV2024-25/0002"},
        {"INV2024-25/", "INV2025-26/ 12", "INV2026-27/+8", "INV2027-28/00000000000000000000123"},
    };
    // The year is the seven characters before the "/" and the sequence is what follows it. In
    // INV2024-25/0015 the "/" is character 11, so the year starts at 4 and reads 2024-25, and the
    // cast gives 15. In 0016-DUP1 the cast stops at the dash and gives 16.
    const QString grouped = QStringLiteral(
        "SELECT fy, doc_type, MAX(seq) FROM (SELECT substr(invoice_number, "
        "instr(invoice_number, '/') - 7, 7) AS fy, CASE invoice_type WHEN 'sales_return' THEN "
        "'credit_note' ELSE 'invoice' END AS doc_type, CAST(substr(invoice_number, "
        "instr(invoice_number, '/') + 1) AS INTEGER) AS seq FROM invoices WHERE deleted_at IS "
        "NULL AND invoice_type IN ('sales', 'sales_return') AND instr(invoice_number, '/') >= 8) "
        "GROUP BY fy, doc_type");
    for (const std::vector<const char *> &numbers : cases) {
        SCOPED_TRACE(numbers.front());
        TestDatabase t;
        writeFile(t, 6, [&](Connection &c) {
            for (const char *number : numbers)
                insertFixtureRow(c, QStringLiteral("invoices"),
                                 {{"invoice_number", QString::fromUtf8(number)}});
            // A credit note in the year 2024-25 checks that the two sequences are kept apart even
            // when they share a year.
            insertFixtureRow(
                c, QStringLiteral("invoices"),
                {{"invoice_number", "CN2024-25/0006"}, {"invoice_type", "sales_return"}});
        });
        // Works out the expected counters from the old file through a bare connection, which is
        // closed again before the run below upgrades that file.
        const std::string expected = [&] {
            Connection c(t.databasePath());
            return rowsOf(c, grouped);
        }();
        // Two empty results would also be equal, so the expected text must hold at least
        // something.
        EXPECT_NE(expected, "");
        // The counters are read in rowid order, so they must also have been inserted in the order
        // in which the grouped statement returns its rows.
        t.run([&](Connection &c) {
            EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT fy, doc_type, last_number FROM "
                                               "document_counters ORDER BY rowid")),
                      expected);
        });
    }
}

TEST(SchemaUpgrade, CoreRowsGetUuidsAndTheirReferencesByUuid)
{
    TestDatabase t;
    // Version 7 is the last layout in which these tables have no uuid column, so the upgrade has
    // to fill the rows first and then the references between them.
    writeFile(t, 7, [](Connection &c) {
        insertFixtureRow(c, QStringLiteral("company_profile"),
                         {{"name", "Shop"}, {"state_code", "27"}});
        insertFixtureRow(c, QStringLiteral("parties"), {{"name", "Asha"}});
        insertFixtureRow(c, QStringLiteral("items"), {{"name", "Rice"}});
        insertFixtureRow(c, QStringLiteral("invoices"), {{"invoice_number", "A"}, {"party_id", 1}});
        // A party that no longer exists leaves the reference without a uuid.
        insertFixtureRow(c, QStringLiteral("invoices"),
                         {{"invoice_number", "B"}, {"party_id", 77}});
        insertFixtureRow(c, QStringLiteral("invoice_lines"),
                         {{"invoice_id", 1}, {"item_id", 1}, {"description", "Rice"}});
        insertFixtureRow(c, QStringLiteral("invoice_lines"),
                         {{"invoice_id", 2}, {"description", "Fee"}});
        insertFixtureRow(c, QStringLiteral("payments"),
                         {{"invoice_id", 1},
                          {"party_id", 1},
                          {"direction", "in"},
                          {"amount_paise", 100},
                          {"method", "cash"}});
    });
    t.run([](Connection &c) {
        const QString all = QStringLiteral(
            "SELECT uuid FROM company_profile UNION ALL SELECT uuid FROM parties UNION ALL "
            "SELECT uuid FROM items UNION ALL SELECT uuid FROM invoices UNION ALL "
            "SELECT uuid FROM invoice_lines UNION ALL SELECT uuid FROM payments");
        // Eight rows were written: one profile, one party, one item, two invoices, two lines and
        // one payment. Character 15 of a uuid is its version digit, and DISTINCT makes a value
        // used twice fall short of the eight.
        EXPECT_EQ(
            count(c, QStringLiteral("SELECT count(DISTINCT uuid) FROM (%1) WHERE length(uuid) = 36 "
                                    "AND substr(uuid, 15, 1) = '7'")
                         .arg(all)),
            8);
        EXPECT_EQ(rowsOf(c, QStringLiteral(
                                "SELECT v.invoice_number, v.party_uuid = p.uuid FROM invoices AS v "
                                "LEFT JOIN parties AS p ON p.id = v.party_id ORDER BY v.id")),
                  "A | 1\nB | NULL\n");
        // Comparing with a missing item gives NULL whatever the line holds, so the third column
        // asks directly whether item_uuid is NULL.
        EXPECT_EQ(
            rowsOf(c,
                   QStringLiteral(
                       "SELECT l.invoice_uuid = v.uuid, l.item_uuid = i.uuid, l.item_uuid IS NULL "
                       "FROM invoice_lines AS l JOIN invoices AS v ON v.id = l.invoice_id "
                       "LEFT JOIN items AS i ON i.id = l.item_id ORDER BY l.id")),
            "1 | 1 | 0\n1 | NULL | 1\n");
        // A payment refers to both an invoice and a party, and each reference must match the uuid
        // of the row its old id names.
        EXPECT_EQ(
            rowsOf(c,
                   QStringLiteral(
                       "SELECT y.invoice_uuid = v.uuid, y.party_uuid = p.uuid FROM payments AS y "
                       "JOIN invoices AS v ON v.id = y.invoice_id JOIN parties AS p "
                       "ON p.id = y.party_id")),
            "1 | 1\n");
    });
}

TEST(SchemaUpgrade, ExpensesGetTheirCategoryUuid)
{
    TestDatabase t;
    writeFile(t, 29, [](Connection &c) {
        insertFixtureRow(c, QStringLiteral("expense_categories"),
                         {{"uuid", "cat-rent"}, {"kind", "expense"}, {"name", "Rent"}});
        // Category 1 is the row above and category 99 does not exist. The second expense must
        // survive the upgrade with a NULL category_uuid.
        for (const int categoryId : {1, 99}) {
            insertFixtureRow(
                c, QStringLiteral("expenses"),
                {{"category_id", categoryId}, {"amount_paise", 500}, {"payment_method", "cash"}});
        }
    });
    t.run([](Connection &c) {
        EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT category_uuid FROM expenses ORDER BY id")),
                  "cat-rent\nNULL\n");
    });
}

TEST(SchemaUpgrade, GoodsWhoseStockMovedBeforeTheJournalGetOneOpeningMovement)
{
    // Has to be set before the upgrade runs, since the movements take their created_at and
    // updated_at from the clock and are compared as exact text.
    setClockOverride([] { return std::int64_t{1'717'000'000'000}; });
    TestDatabase t;
    writeFile(t, 9, [](Connection &c) {
        const auto item = [&](SqlArg uuid, int service, int opening, int current) {
            insertFixtureRow(c, QStringLiteral("items"),
                             {{"uuid", uuid},
                              {"name", "x"},
                              {"is_service", service},
                              {"opening_stock_milli", opening},
                              {"current_stock_milli", current}});
        };
        // A movement is the current stock less the opening stock: rice gives 5000 - 2000 = 3000
        // and oil 0 - 3000 = -3000. The service is passed over, salt has not moved, and the last
        // item has no uuid that a movement could name.
        item("rice", 0, 2000, 5000);
        item("repair", 1, 0, 100);
        item("salt", 0, 1000, 1000);
        item("oil", 0, 3000, 0);
        item(SqlArg(), 0, 0, 10);
    });
    t.run([](Connection &c) {
        const QString movements = QStringLiteral(
            "SELECT item_uuid, base_quantity_milli, movement_type, source_invoice_uuid, reason, "
            "created_at, updated_at, deleted_at, length(uuid) FROM stock_movements ORDER BY id");
        EXPECT_EQ(rowsOf(c, movements),
                  "rice | 3000 | opening | NULL | opening_baseline | 1717000000000 | "
                  "1717000000000 | NULL | 36\n"
                  "oil | -3000 | opening | NULL | opening_baseline | 1717000000000 | "
                  "1717000000000 | NULL | 36\n");
        // Running the step again must add nothing. A second set of movements would count the same
        // stock change twice.
        backfillOpeningStockMovements(c);
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM stock_movements")), 2);
    });
    setClockOverride({});
}

TEST(SchemaUpgrade, TheDocumentNumberIndexEndsPlainAndThePaymentIndexIsRepaired)
{
    TestDatabase documents;
    // Puts a unique index over live numbers in place of the one the layout came with. The name
    // stays the same, so the upgrade has to replace the index and cannot go by its name.
    writeFile(documents, 26, [](Connection &c) {
        c.execute(QStringLiteral("DROP INDEX idx_documents_number_live"));
        c.execute(QStringLiteral("CREATE UNIQUE INDEX idx_documents_number_live ON "
                                 "documents(doc_number, doc_type) WHERE deleted_at IS NULL"));
    });
    documents.run([](Connection &c) {
        EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = "
                                           "'idx_documents_number_live'")),
                  "CREATE INDEX idx_documents_number_live ON documents(doc_number, doc_type)\n");
        const QString insert = QStringLiteral(
            "INSERT INTO documents (created_at, updated_at, uuid, doc_type, doc_number, doc_date) "
            "VALUES (1, 1, ?, 'estimate', 'EST/1', 0)");
        // With the unique index still there, the second document with number EST/1 would be
        // refused.
        c.execute(insert, {QStringLiteral("d1")});
        EXPECT_NO_THROW(c.execute(insert, {QStringLiteral("d2")}));
    });

    TestDatabase payments;
    // The plain DROP fails if the version-32 layout lacks this index, so the setup itself shows
    // that it was there. One step is left to run, and it has to put the index back.
    writeFile(payments, 32, [](Connection &c) {
        c.execute(QStringLiteral("DROP INDEX idx_payments_invoice_uuid"));
    });
    payments.run([](Connection &c) {
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                          "'idx_payments_invoice_uuid'")),
                  1);
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                          "AND name = 'fy_closures'")),
                  1);
    });
}

// An upgrade stopped between any two steps leaves the version unchanged; the next start runs
// every step again over what the first attempt did and ends exactly where an uninterrupted
// upgrade ends.
TEST(SchemaUpgrade, AnUpgradeStoppedBeforeAnyStepCompletesAtTheNextStart)
{
    // One upgrade without a stop gives the text that the interrupted ones are measured against.
    TestDatabase reference;
    writeFile(reference, 1, fillShop);
    const std::string expected = reference.run([](Connection &c) { return shopState(c); });
    // In the run order the repairs see the columns they need: uuids before the opening
    // movements, renamed numbers before the unique index.
    for (const char *line :
         {"3000 | opening | opening_baseline | Rice\n", "2 | INV2024-25/0015 | sales\n",
          "1 | INV2024-25/0015-DUP1 | sales\n", "2024-25 | credit_note | 3\n",
          "2024-25 | invoice | 15\n", "1 | CN | classic\n"})
        EXPECT_NE(expected.find(line), std::string::npos) << line;
    // The list holds the 32 steps from 2 to 33, so the upgrade is stopped once before each of
    // them, including before the first, when nothing has been changed yet.
    for (const int step : runOrderFromVersion1) {
        SCOPED_TRACE(step);
        TestDatabase t;
        writeFile(t, 1, fillShop);
        {
            // The block ends the fault before the database is reopened; otherwise the second
            // attempt would stop at the same step.
            StepFault fault(step);
            EXPECT_THROW(t.run([](Connection &) {}), std::runtime_error);
        }
        // The number in the file moves only when the upgrade completes. Were it raised along the
        // way, the next start would skip steps that had not been carried through.
        EXPECT_EQ(storedVersion(t.databasePath()), 1);
        t.reopen();
        expectSameLines(t.run([](Connection &c) { return shopState(c); }), expected);
    }
}

// Stops inside a step: the whole upgrade is one transaction, so the file is left as it was,
// and the next start upgrades it in full. A file that already holds part of a step (written
// by an older program that committed each statement) must not trip it either.
TEST(SchemaUpgrade, AnUpgradeStoppedInsideAStepCompletesAtTheNextStart)
{
    struct Case
    {
        const char *name;
        int version;
        std::function<void(Connection &)> fill;
        // Removes what stopped the first attempt and may first check what that attempt left. When
        // it is empty, the file is expected to upgrade at once.
        std::function<void(Connection &)> clearObstacle;
        std::function<void(Connection &)> check;
    };
    const Case cases[] = {
        {"step 6 stops after adding its columns", 5,
         [](Connection &c) {
             insertFixtureRow(c, QStringLiteral("invoices"), {{"invoice_number", "A"}});
             insertFixtureRow(
                 c, QStringLiteral("invoice_lines"),
                 {{"invoice_id", 1}, {"description", "Rice"}, {"quantity_milli", 2500}});
             // The trigger refuses any update of a line, so the step fails when it fills the new
             // quantity column, at a point where its ALTER TABLE statements have already run.
             c.execute(QStringLiteral("CREATE TRIGGER disk_full BEFORE UPDATE ON invoice_lines "
                                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
         },
         [](Connection &c) {
             // The column had been added before the failure. Finding none shows that the added
             // columns were rolled back together with the rows.
             EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM pragma_table_info('items') "
                                               "WHERE name = 'secondary_unit'")),
                       0);
             c.execute(QStringLiteral("DROP TRIGGER disk_full"));
         },
         [](Connection &c) {
             // The retry fills the base quantity from the line's own quantity of 2500.
             EXPECT_EQ(count(c, QStringLiteral("SELECT base_quantity_milli FROM invoice_lines")),
                       2500);
         }},
        {"step 7 stops at the live-number index after seeding the counters", 6,
         [](Connection &c) {
             // Renaming the first of the two equal numbers yields 0001-DUP1, which the third
             // invoice already holds. The unique index then finds two live rows with one number
             // and the step fails.
             for (const char *number :
                  {"INV2024-25/0001", "INV2024-25/0001", "INV2024-25/0001-DUP1"})
                 insertFixtureRow(c, QStringLiteral("invoices"), {{"invoice_number", number}});
         },
         [](Connection &c) {
             // The counters were made before the index failed, so their table must have gone with
             // the rollback.
             EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                               "'document_counters'")),
                       0);
             // Once the third invoice is deleted, the index no longer looks at it, and the same
             // renaming goes through on the next attempt.
             c.execute(QStringLiteral("UPDATE invoices SET deleted_at = 1 WHERE id = 3"));
         },
         [](Connection &c) {
             EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT * FROM document_counters")),
                       "2024-25 | invoice | 1\n");
             EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT invoice_number FROM invoices "
                                                "WHERE deleted_at IS NULL ORDER BY id")),
                       "INV2024-25/0001-DUP1\nINV2024-25/0001\n");
         }},
        {"a version-3 file that already has a column of step 4", 3,
         [](Connection &c) {
             // SQLite refuses to add a column that exists, so the step has to look before it adds.
             // This file must upgrade at the first attempt.
             c.execute(QStringLiteral("ALTER TABLE company_profile ADD COLUMN credit_note_prefix "
                                      "TEXT NOT NULL DEFAULT 'CN'"));
         },
         nullptr, [](Connection &) {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TestDatabase t;
        writeFile(t, test.version, test.fill);
        if (test.clearObstacle) {
            EXPECT_THROW(t.run([](Connection &) {}), DatabaseError);
            EXPECT_EQ(storedVersion(t.databasePath()), test.version);
            {
                // A bare connection, because opening through TestDatabase would start the upgrade
                // while the obstacle is still in place. The block closes it before the file is
                // reopened.
                Connection raw(t.databasePath());
                test.clearObstacle(raw);
            }
            t.reopen();
        }
        t.run([&](Connection &c) {
            EXPECT_EQ(count(c, QStringLiteral("PRAGMA user_version")), 33);
            test.check(c);
        });
    }
}

namespace {

// Carries a list of table types without holding data. An object of it is passed just so that the
// compiler can work out the pack of types. The list has to keep the order of allTables, which
// expectSameWritesAndReads checks.
template <class... Tables> struct TableList
{
};
using EveryTable =
    TableList<CompanyProfileTable, PartiesTable, ItemsTable, InvoicesTable, InvoiceLinesTable,
              InvoiceChargesTable, PaymentsTable, DocumentCountersTable, DeviceSeriesCountersTable,
              StockMovementsTable, MoneyAccountsTable, AccountTransactionsTable,
              PaymentAllocationsTable, ItemCategoriesTable, ItemBatchesTable, ItemSerialsTable,
              ExpenseCategoriesTable, ExpensesTable, ItemCustomFieldDefsTable,
              ItemCustomFieldValuesTable, InvoiceTemplatesTable, InvoiceTemplateLinesTable,
              PartyGroupsTable, PartyCustomFieldDefsTable, PartyCustomFieldValuesTable,
              GodownsTable, DocumentsTable, DocumentLinesTable, DocumentLinksTable,
              DocumentChargesTable, FyClosuresTable>;

// The value a write gives a column: references point at the parent's "full" row, and the tag
// keeps the two rows of one table apart where the schema wants values unique.
FieldValue valueFor(Connection &c, const TableInfo &table, const ColumnInfo &column,
                    const QString &tag, int position)
{
    const QString name = QLatin1StringView(column.sqlName);
    // The second word of the constraint is the parent table. Its "full" row is found by the uuid
    // that the Text case below gives it, such as "full-parties", so parents have to be written
    // before the tables that refer to them.
    if (column.constraint && QByteArray(column.constraint).startsWith("REFERENCES ")) {
        const QString parent = QString::fromLatin1(column.constraint).split(QLatin1Char(' '))[1];
        return count(c, QStringLiteral("SELECT id FROM %1 WHERE uuid = ?").arg(parent),
                     {QString(QStringLiteral("full-") + parent)});
    }
    switch (column.type) {
    case ColumnType::Boolean:
        return true;
    case ColumnType::Integer:
        // The column's position makes integers differ within a row, so two columns swapped by a
        // write or read would not go unnoticed.
        return std::int64_t{1000 + position};
    case ColumnType::Text:
        // A uuid ends in the table's name and any other text in the column's, giving
        // "full-parties" or "min-name". The uuid form is what the reference lookup above relies
        // on.
        return QString(
            tag + QLatin1Char('-') +
            (name == QLatin1StringView("uuid") ? QString::fromLatin1(table.sqlName) : name));
    }
    return {};
}

// Writes a row with every column, one with only the required ones, then clears every
// nullable column of the first; returns both rows as the typed reader reads them.
template <class Table> std::vector<typename Table::Row> writeAndRead(Connection &c)
{
    const TableInfo &table = Table::info();
    const QString name = QLatin1StringView(table.sqlName);
    // Without a change set there is no ColumnMap to write, so the row goes in by plain SQL: text
    // columns get their name with "-x" and the others get 9. One row is read back.
    if (!table.hasChangeSet()) {
        QStringList columns, marks;
        SqlArgs args;
        for (const ColumnInfo &column : table.columns) {
            columns << QLatin1StringView(column.sqlName);
            marks << QStringLiteral("?");
            args.push_back(
                column.type == ColumnType::Text
                    ? SqlArg(QString(QLatin1StringView(column.sqlName) + QStringLiteral("-x")))
                    : SqlArg(9));
        }
        c.execute(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            args);
        return c.select<Table>(QStringLiteral("SELECT * FROM %1").arg(name));
    }
    ColumnMap full(table), required(table), cleared(table);
    int position = 0;
    for (const ColumnInfo &column : table.columns) {
        ++position;
        // SQLite gives out this id itself. The position has already been counted, so the values of
        // the later columns do not depend on the skip.
        if (column.isAutoincrement())
            continue;
        full.append(column, valueFor(c, table, column, QStringLiteral("full"), position));
        // The second row gets nothing beyond what an insert must supply, so its other columns show
        // the defaults of the file and of the writer. Those are what could differ between a new
        // file and an upgraded one.
        if (column.isRequiredOnInsert())
            required.append(column, valueFor(c, table, column, QStringLiteral("min"), position));
        if (column.nullable)
            cleared.append(column, FieldValue{});
    }
    // The full row goes in first and so has the lower id, which makes it the first of the two rows
    // read back.
    const std::int64_t fullId = insertRow(c, full);
    const std::int64_t requiredId = insertRow(c, required);
    // Clears the nullable columns after they held values, so the update path and the reading of
    // NULL are checked as well as the insert.
    updateRows(c, cleared, QStringLiteral("id = ?"), {fullId});
    return c.select<Table>(
        QStringLiteral("SELECT * FROM %1 WHERE id IN (?, ?) ORDER BY id").arg(name),
        {fullId, requiredId});
}

// Client defaults (times, uuids) made repeatable, the same sequence for each file.
void repeatableDefaults()
{
    setClockOverride([] { return std::int64_t{1'718'000'000'000}; });
    // The counter is shared, so copies of the function continue one sequence instead of starting
    // their own. As a std::uint8_t it goes from 255 back to 0, which is still the same for both
    // files.
    auto next = std::make_shared<std::uint8_t>(0);
    setRandomSourceOverride([next] { return (*next)++; });
}

// The comma fold calls the lambda once per table type, in list order. A failed ASSERT inside
// returns from that lambda alone, so the tables after it are still compared.
template <class... Tables>
void expectSameWritesAndReads(TestDatabase &fresh, TestDatabase &upgraded, TableList<Tables...>)
{
    int i = 0;
    (
        [&] {
            const TableInfo &table = Tables::info();
            SCOPED_TRACE(table.sqlName);
            // Compares addresses, which ties EveryTable to allTables place by place. A table added
            // to the program in the middle of its list shows up here.
            EXPECT_EQ(allTables()[static_cast<std::size_t>(i++)], &table);
            repeatableDefaults();
            const auto a = fresh.run([](Connection &c) { return writeAndRead<Tables>(c); });
            // The random sequence starts over for the second file; without that, the uuids made by
            // the writer would differ from those of the first.
            repeatableDefaults();
            const auto b = upgraded.run([](Connection &c) { return writeAndRead<Tables>(c); });
            ASSERT_EQ(a.size(), b.size());
            EXPECT_FALSE(a.empty());
            for (std::size_t r = 0; r < a.size(); ++r) {
                EXPECT_TRUE(a[r] == b[r]) << a[r].toString().toStdString() << "\n"
                                          << b[r].toString().toStdString();
                // The JSON text is compared besides the typed rows.
                EXPECT_EQ(a[r].toJson(), b[r].toJson());
            }
        }(),
        ...);
    // Catches a table that was added at the end of allTables and forgotten in EveryTable, which
    // the address check cannot see.
    EXPECT_EQ(i, static_cast<int>(allTables().size()));
}

} // namespace

// Upgraded files keep the columns in the order the steps added them; every write and read
// goes by column name, so both shapes behave alike.
TEST(SchemaUpgrade, AFileUpgradedFromVersion1AndANewFileAcceptTheSameWritesAndReads)
{
    TestDatabase fresh;
    TestDatabase upgraded;
    writeFile(upgraded, 1);
    const QString itemColumns = QStringLiteral("SELECT name FROM pragma_table_info('items')");
    // Confirms that the two files really have their item columns in different orders. If they did
    // not, the comparison below would show nothing about access by name.
    EXPECT_NE(fresh.run([&](Connection &c) { return rowsOf(c, itemColumns); }),
              upgraded.run([&](Connection &c) { return rowsOf(c, itemColumns); }));
    expectSameWritesAndReads(fresh, upgraded, EveryTable{});
    setClockOverride({});
    setRandomSourceOverride({});
}

namespace {

// The whole upgraded file as text: every schema entry with its exact text, the sequences,
// then every row of every table in rowid order. Uuids are random, so each stands as the row
// that owns it ("parties#2"); a uuid-shaped value that no row owns, or an own uuid that is
// not a version-7 one, shows as such.
std::string wholeFile(Connection &c)
{
    // The schema text is exact here, column order and spacing included, which makes this much
    // stricter than schemaShape.
    std::string text = rowsOf(c, QStringLiteral("SELECT type, name, tbl_name, sql FROM "
                                                "sqlite_master ORDER BY type, name"));
    // Sequences are part of the result because they decide the next id; a table rebuilt without
    // its sequence could give out an id that was used before.
    text += rowsOf(c, QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name"));
    const QRegularExpression uuidShape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    // The third group has to start with 7, the version, and the fourth with 8, 9, a or b, the
    // variant.
    const QRegularExpression version7(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    std::vector<QString> tables;
    for (const SqlRow &row : c.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
             "ORDER BY name")))
        tables.push_back(row.text(u"name"));
    // Filled from all tables before any row is printed, since a row may name a uuid from a table
    // that comes later: invoices are printed before parties, whose uuids they hold.
    std::map<QString, QString> owners;
    for (const QString &table : tables) {
        // Some tables have no uuid column, and the SELECT below would fail on them.
        if (count(c,
                  QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name = "
                                 "'uuid'"),
                  {table}) == 0)
            continue;
        for (const SqlRow &row :
             c.query(QStringLiteral("SELECT rowid AS r, uuid FROM %1 WHERE uuid IS NOT NULL")
                         .arg(table))) {
            const QString uuid = row.text(u"uuid");
            owners[uuid] =
                table + QLatin1Char('#') + QString::number(row.intValue(u"r")) +
                (version7.match(uuid).hasMatch() ? QString() : QStringLiteral(" (not v7)"));
        }
    }
    for (const QString &table : tables) {
        text += table.toStdString() + ":\n";
        // A table without a rowid is read in the order of its key.
        const bool keyed =
            count(c, QStringLiteral("SELECT count(*) FROM pragma_table_list WHERE name = ? AND wr"),
                  {table}) > 0;
        // A table declared WITHOUT ROWID has no such column to sort by, so the ORDER BY is left
        // off for it.
        for (const SqlRow &row : c.query(QStringLiteral("SELECT * FROM %1").arg(table) +
                                         (keyed ? QString() : QStringLiteral(" ORDER BY rowid")))) {
            QStringList values;
            for (int i = 0; i < row.size(); ++i) {
                const SqlValue &v = row.at(i);
                if (isNull(v)) {
                    values << QStringLiteral("NULL");
                } else if (const auto *n = std::get_if<std::int64_t>(&v)) {
                    values << QString::number(*n);
                } else {
                    // A known uuid becomes its owner, such as "parties#1", so a reference to the
                    // wrong row changes the text. One that is merely shaped like a uuid points at
                    // nothing, and anything else is printed as it is.
                    const QString s = std::get<QString>(v);
                    const auto owner = owners.find(s);
                    values << (owner != owners.end()           ? owner->second
                               : uuidShape.match(s).hasMatch() ? QStringLiteral("unowned uuid")
                                                               : s);
                }
            }
            text += values.join(QStringLiteral(" | ")).toStdString() + "\n";
        }
    }
    return text;
}

// A shop in a version-6 file with what the upgrade rewrites: bills with and without a party,
// lines with and without an item, a duplicated number, a deleted bill and payments.
void fillVersion6Shop(Connection &c)
{
    // The small shop brings invoices 1 to 4. Those added below become 5, which is deleted, and 6,
    // which names a party 7 that does not exist.
    fillShop(c);
    insertFixtureRow(c, QStringLiteral("invoices"),
                     {{"invoice_number", "INV2024-25/0016"}, {"deleted_at", 99}});
    insertFixtureRow(c, QStringLiteral("invoices"),
                     {{"invoice_number", "INV2024-25/0017"}, {"party_id", 7}});
    insertFixtureRow(c, QStringLiteral("invoice_lines"),
                     {{"invoice_id", 3}, {"item_id", 2}, {"description", "Fix"}});
    // There is no invoice 40 in this shop, so the line has to come through the upgrade without an
    // invoice uuid.
    insertFixtureRow(c, QStringLiteral("invoice_lines"),
                     {{"invoice_id", 40}, {"item_id", 1}, {"description", "Orphan"}});
    insertFixtureRow(c, QStringLiteral("payments"),
                     {{"invoice_id", 1},
                      {"party_id", 1},
                      {"direction", "in"},
                      {"amount_paise", 700},
                      {"method", "cash"}});
    insertFixtureRow(
        c, QStringLiteral("payments"),
        {{"party_id", 1}, {"direction", "in"}, {"amount_paise", 50}, {"method", "upi"}});
    // A sequence ahead of the rows, as deleting the newest line leaves it.
    c.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = 90 WHERE name = 'invoice_lines'"));
}

} // namespace

// The upgrade is free to change how it works, never what it leaves: the schema text, the
// rows, where each uuid is used and the kept sums of a version-1 and a version-6 file are
// those of the golden files (TARSIN_WRITE_GOLDEN=1 writes them anew).
TEST(SchemaUpgrade, AnUpgradedFileHoldsExactlyWhatTheGoldenFileHolds)
{
    struct Case
    {
        int version;
        void (*fill)(Connection &);
        const char *golden;
    };
    const Case cases[] = {{1, fillShop, "upgraded_v1.txt"},
                          {6, fillVersion6Shop, "upgraded_v6.txt"}};
    // Times that the upgrade writes into rows come from this clock; with the real one the text
    // would differ from the golden file on each run.
    setClockOverride([] { return std::int64_t{1'717'000'000'000}; });
    for (const Case &test : cases) {
        SCOPED_TRACE(test.golden);
        TestDatabase t;
        writeFile(t, test.version, test.fill);
        const std::string actual = t.run([](Connection &c) { return wholeFile(c); });
        QFile golden(QStringLiteral(TARSIN_GOLDEN_DIR "/") + QLatin1StringView(test.golden));
        // In this mode the file is written and the comparison is skipped, so a run with the
        // variable set proves nothing about the upgrade.
        if (qEnvironmentVariableIsSet("TARSIN_WRITE_GOLDEN")) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
            golden.write(QByteArray::fromStdString(actual));
            continue;
        }
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
        EXPECT_EQ(actual, golden.readAll().toStdString());
        // Checked apart from the golden text, because a golden file written from a faulty upgrade
        // would hold the same marks and compare as equal.
        EXPECT_EQ(actual.find("unowned uuid"), std::string::npos);
        EXPECT_EQ(actual.find("(not v7)"), std::string::npos);
    }
    setClockOverride({});
}

namespace {

// A version-6 shop large enough that the upgrade copies its bills and lines rather than
// updating them in place; `withView` adds a view, which keeps the in-place update.
void fillLargeShop(Connection &c, bool withView)
{
    // One transaction around some ten thousand inserts, so that the file is committed once and not
    // after every row.
    c.transaction([&] {
        fillVersion6Shop(c);
        // The nullif calls turn a bound 0 into NULL, so the loop can pass plain numbers for "no
        // party" and "not deleted".
        const QString bill = QStringLiteral(
            "INSERT INTO invoices (created_at, updated_at, invoice_number, party_id, "
            "invoice_date, deleted_at) VALUES (1, 1, ?, nullif(?, 0), 0, nullif(?, 0))");
        const QString line = QStringLiteral(
            "INSERT INTO invoice_lines (created_at, updated_at, invoice_id, item_id, description, "
            "quantity_milli, rate_paise, taxable_paise, line_total_paise) "
            "VALUES (1, 1, ?, nullif(?, 0), 'Line', 1000, 0, 0, 0)");
        // Gives 2500 bills with three lines each. Every third bill has no party and every fiftieth
        // is deleted. Within a bill the lines name item 1, item 2 and no item.
        for (int i = 0; i < 2500; ++i) {
            c.execute(bill, {QStringLiteral("INV2024-25/%1").arg(100 + i), i % 3 == 0 ? 0 : 1,
                             i % 50 == 0 ? 5 : 0});
            const std::int64_t invoice = c.lastInsertRowId();
            for (int l = 0; l < 3; ++l)
                c.execute(line, {invoice, l == 2 ? 0 : 1 + l});
        }
        // Sequences ahead of the rows, as deleting the newest rows leaves them.
        c.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = seq + 40"));
        if (withView)
            c.execute(QStringLiteral("CREATE VIEW live_bills AS SELECT id FROM invoices WHERE "
                                     "deleted_at IS NULL"));
    });
}

// Drops the lines that mention the view, so the text of the file that had it can be compared with
// that of a file that never did. The newline is kept with each line, which leaves the rest
// unchanged to the byte.
std::string withoutView(std::string text)
{
    std::string kept;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start + 1);
        if (line.find("live_bills") == std::string::npos)
            kept += line;
    }
    return kept;
}

} // namespace

// A large table is filled by a copy that takes the table's place; the file must end exactly
// as the in-place update leaves it, and a stop after the copy must leave the file as it was.
TEST(SchemaUpgrade, ALargeBookCopiedForItsUuidsEndsAsOneUpdatedInPlace)
{
    setClockOverride([] { return std::int64_t{1'717'000'000'000}; });
    // The view makes the upgrade update this file in place, and the result serves as the expected
    // text for the copied one.
    TestDatabase inPlace;
    writeFile(inPlace, 6, [](Connection &c) { fillLargeShop(c, true); });
    const std::string expected =
        withoutView(inPlace.run([](Connection &c) { return wholeFile(c); }));

    TestDatabase copied;
    writeFile(copied, 6, [](Connection &c) { fillLargeShop(c, false); });
    const auto rawFile = [&] {
        Connection c(copied.databasePath());
        return wholeFile(c);
    };
    const std::string before = rawFile();
    {
        // Step 8 adds the uuids and has done its copying by the time step 9 is announced, so the
        // stop falls after the large tables were replaced.
        StepFault fault(9);
        EXPECT_THROW(copied.run([](Connection &) {}), std::runtime_error);
    }
    EXPECT_EQ(storedVersion(copied.databasePath()), 6);
    // Compares the entire file and not just the version: rows, schema text and sequences have to
    // be back as they were after the copy is rolled back.
    EXPECT_EQ(rawFile(), before);

    copied.reopen();
    copied.run([&](Connection &c) {
        EXPECT_EQ(wholeFile(c), expected);
        // Makes sure the copy was really taken. If the shop fell below the size that triggers it,
        // both files would be updated in place and compare equal without testing anything.
        EXPECT_TRUE(rebuiltByCopy(c, QStringLiteral("invoice_lines")));
        // No line may be left over here. Even the line of invoice 40, an orphan in the small shop,
        // finds a bill, since the ids now run far beyond 40.
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM invoice_lines WHERE uuid IS NULL "
                                          "OR invoice_uuid IS NULL")),
                  0);
    });
    setClockOverride({});
}

// Bills enough to be copied, ten live numbers taken twice: the copy meets them at the unique
// index of live numbers, and the book ends as the in-place update leaves it, renamed alike.
TEST(SchemaUpgrade, ALargeBookWithNumbersTakenTwiceEndsAsOneUpdatedInPlace)
{
    setClockOverride([] { return std::int64_t{1'717'000'000'000}; });
    // Returns the fill for one of the two files, so that both get the same rows and differ in the
    // view alone.
    const auto shop = [](bool withView) {
        return [withView](Connection &c) {
            c.transaction([&] {
                fillVersion6Shop(c);
                // The last ten rounds, 5990 to 5999, come out as numbers 100 to 109 again, which
                // gives ten pairs. The party is none, 1 or 2 in turn, and party 2 does not exist.
                for (int i = 0; i < 6000; ++i)
                    c.execute(QStringLiteral("INSERT INTO invoices (created_at, updated_at, "
                                             "invoice_number, party_id, invoice_date) VALUES "
                                             "(1, 1, ?, nullif(?, 0), 0)"),
                              {QStringLiteral("INV2024-25/%1").arg(100 + i % 5990), i % 3});
                if (withView)
                    c.execute(QStringLiteral("CREATE VIEW live_bills AS SELECT id FROM invoices "
                                             "WHERE deleted_at IS NULL"));
            });
        };
    };
    TestDatabase inPlace;
    writeFile(inPlace, 6, shop(true));
    const std::string expected =
        withoutView(inPlace.run([](Connection &c) { return wholeFile(c); }));
    TestDatabase copied;
    writeFile(copied, 6, shop(false));
    copied.run([&](Connection &c) {
        EXPECT_EQ(wholeFile(c), expected);
        // Even though the copy runs into the doubled numbers, the table must end up rebuilt;
        // falling back to the in-place update would give the same text but fail here.
        EXPECT_TRUE(rebuiltByCopy(c, QStringLiteral("invoices")));
        // Ten pairs from the loop and the pair of the small shop, with one invoice renamed in
        // each.
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM invoices WHERE invoice_number "
                                          "LIKE '%-DUP1'")),
                  11); // with the small shop's own
    });
    setClockOverride({});
}
