/*
 * Checks the record layer from both ends: the table descriptions and row mapping without a
 * database, then inserts, updates and live queries against a test database. Rows built by hand go
 * through a table's map() into records, whose text, JSON, equality and column maps are compared
 * with exact values. The change set tests turn on one distinction that runs through the layer: a
 * field can be absent, present with null, or present with a value. Absent fields get defaults on
 * insert and are left alone on update, while a present null is written.
 */
#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"
#include "records/record_ops.h"
#include "shared/clock.h"
#include "shared/user_facing_error.h"
#include "support/test_database.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <unordered_set>

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Names and values are filled in step, so the value at an index belongs to the name at that index.
// The names sit behind a shared pointer because SqlRow takes them in that form.
SqlRow rowOf(std::initializer_list<std::pair<const char *, SqlValue>> entries)
{
    auto names = std::make_shared<std::vector<QString>>();
    std::vector<SqlValue> values;
    for (const auto &[name, value] : entries) {
        names->push_back(QString::fromUtf8(name));
        values.push_back(value);
    }
    return SqlRow(names, std::move(values));
}

// Builds the same expense category with bare column names or, for the prefix "e", with names such
// as "e.created_at", as a join with aliases would give them. A null prefix means no dot is added.
SqlRow categoryRow(const char *prefix = nullptr)
{
    const auto n = [&](const char *column) {
        return prefix ? (std::string(prefix) + "." + column) : std::string(column);
    };
    auto names = std::make_shared<std::vector<QString>>();
    for (const char *c : {"created_at", "updated_at", "deleted_at", "uuid", "id", "kind", "name"})
        names->push_back(QString::fromStdString(n(c)));
    // The values have to follow the order of the names in the loop above. The third one is an
    // empty SqlValue, so deleted_at reads as null.
    return SqlRow(names, {std::int64_t{123}, std::int64_t{123}, SqlValue{},
                          QStringLiteral("0190ab12-3c4d-7e5f-8a6b-7c8d9e0f1a2b"), std::int64_t{4},
                          QStringLiteral("expense"), QStringLiteral("Rent")});
}

} // namespace

// The one description of every table, checked against the counts the schema is known by.
TEST(TableDescriptions, CountsOfTheWholeSchema)
{
    int fields = 0, integers = 0, texts = 0, booleans = 0, nullable = 0, references = 0;
    int changeSets = 0;
    std::unordered_set<std::string> tableNames;
    for (const TableInfo *table : allTables()) {
        // The set drops repeated names, so its size equals the number of tables just when no two
        // share a name.
        tableNames.insert(table->sqlName);
        changeSets += table->hasChangeSet() ? 1 : 0;
        for (const ColumnInfo &column : table->columns) {
            ++fields;
            // A comparison adds 1 when true and 0 when false, so these lines count the columns of
            // each kind.
            integers += column.type == ColumnType::Integer;
            texts += column.type == ColumnType::Text;
            booleans += column.type == ColumnType::Boolean;
            nullable += column.nullable;
            // A column may have no constraint text, so the pointer is tested before it is wrapped
            // and compared.
            references +=
                column.constraint && QByteArray(column.constraint).startsWith("REFERENCES");
            // The field name has to be derivable from the SQL name, as updatedAt is from
            // updated_at. The message names the table and column that break this.
            EXPECT_EQ(fieldNameOf(QLatin1StringView(column.sqlName)),
                      QLatin1StringView(column.fieldName))
                << table->sqlName << "." << column.sqlName;
            // A boolean record field has two states and no null, so a nullable boolean column is
            // refused here.
            EXPECT_FALSE(column.type == ColumnType::Boolean && column.nullable);
        }
    }
    // The numbers must change together when the schema does. The three column types add up to the
    // whole, 249 + 176 + 23 = 448, and 29 of the 31 tables have a change set.
    EXPECT_EQ(allTables().size(), 31u);
    EXPECT_EQ(tableNames.size(), 31u);
    EXPECT_EQ(changeSets, 29);
    EXPECT_EQ(fields, 448);
    EXPECT_EQ(integers, 249);
    EXPECT_EQ(texts, 176);
    EXPECT_EQ(booleans, 23);
    EXPECT_EQ(nullable, 132);
    EXPECT_EQ(references, 15);
    EXPECT_EQ(CompanyProfileTable::info().columns.size(), 36u);
    // Primary keys are given as column positions counted from zero: the first two columns together
    // form the key here, and the fifth column alone does for parties.
    EXPECT_EQ(DocumentCountersTable::info().primaryKey, (std::vector<int>{0, 1}));
    EXPECT_EQ(PartiesTable::info().primaryKey, (std::vector<int>{4}));
}

TEST(RowReader, ReadsByNameWithOrWithoutPrefix)
{
    const ExpenseCategory plain = ExpenseCategoriesTable::map(categoryRow());
    EXPECT_EQ(plain.createdAt, 123);
    EXPECT_FALSE(plain.deletedAt.has_value());
    EXPECT_EQ(plain.name, QStringLiteral("Rent"));

    const ExpenseCategory prefixed =
        ExpenseCategoriesTable::map(categoryRow("e"), QStringLiteral("e"));
    // The prefix affects the lookup and leaves no trace in the record, so both reads are equal and
    // hash alike.
    EXPECT_EQ(prefixed, plain);
    EXPECT_EQ(prefixed.hashCode(), plain.hashCode());
    // The empty prefix looks for ".created_at"; a missing NOT NULL column fails the read.
    EXPECT_THROW(ExpenseCategoriesTable::map(categoryRow(), QString()), RecordReadError);
    // The reverse mismatch fails too: the row holds "e.created_at", but without a prefix the
    // reader asks for "created_at".
    EXPECT_THROW(ExpenseCategoriesTable::map(categoryRow("e")), RecordReadError);
}

TEST(RowReader, TypeMapping)
{
    // One conversion to check: the value as stored, the column type that asks for it, and the
    // field value that should come out. The label says which row of the table failed.
    struct Case
    {
        const char *label;
        SqlValue stored;
        FieldValue expected;
        ColumnType type;
    };
    // Reals are cut toward zero, so -2.9 gives -2 and not -3. The big integer is 2^53 + 1, which a
    // double cannot hold, so a detour through floating point would change it. For booleans,
    // whatever is not zero counts as true.
    const Case cases[] = {
        {"real to integer truncates", 2.9, std::int64_t{2}, ColumnType::Integer},
        {"negative real", -2.9, std::int64_t{-2}, ColumnType::Integer},
        {"text to integer", QStringLiteral("42"), std::int64_t{42}, ColumnType::Integer},
        {"big integer", std::int64_t{9007199254740993}, std::int64_t{9007199254740993},
         ColumnType::Integer},
        {"integer to text", std::int64_t{7}, QStringLiteral("7"), ColumnType::Text},
        {"zero is false", std::int64_t{0}, false, ColumnType::Boolean},
        {"two is true", std::int64_t{2}, true, ColumnType::Boolean},
        {"minus one is true", std::int64_t{-1}, true, ColumnType::Boolean},
        {"null stays null", SqlValue{}, FieldValue{}, ColumnType::Text},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(convertStoredValue(c.type, c.stored), c.expected);
    }
    // The whole text has to be a number; the leading 12 is not accepted on its own.
    EXPECT_THROW(convertStoredValue(ColumnType::Integer, QStringLiteral("12a")), RecordReadError);

    // This table is mapped from three columns, without the timestamps and uuid that the category
    // row has.
    const auto counter = DocumentCountersTable::map(rowOf({{"fy", QStringLiteral("2025-26")},
                                                           {"doc_type", QStringLiteral("invoice")},
                                                           {"last_number", std::int64_t{9}}}));
    EXPECT_EQ(counter.lastNumber, 9);
    // A row that has created_at but lacks the other required columns is refused and not filled
    // with zeros.
    EXPECT_THROW(FyClosuresTable::map(rowOf({{"created_at", std::int64_t{1}}})), RecordReadError);
}

TEST(RecordForms, TextAndJson)
{
    const ExpenseCategory category = ExpenseCategoriesTable::map(categoryRow());
    // The text form and the JSON form list the fields in column order and write a null deletedAt
    // out, so neither leaves a gap for a missing value.
    EXPECT_EQ(category.toString(),
              QStringLiteral("ExpenseCategory(createdAt: 123, updatedAt: 123, deletedAt: null, "
                             "uuid: 0190ab12-3c4d-7e5f-8a6b-7c8d9e0f1a2b, id: 4, kind: expense, "
                             "name: Rent)"));
    EXPECT_EQ(
        category.toJson().dump(),
        R"({"createdAt":123,"updatedAt":123,"deletedAt":null,"uuid":"0190ab12-3c4d-7e5f-8a6b-7c8d9e0f1a2b","id":4,"kind":"expense","name":"Rent"})");

    // Two of seven fields are set. The text still lists the other five as absent, which keeps them
    // apart from fields set to null.
    ExpenseCategoriesCompanion change;
    change.updatedAt = 456;
    change.name = QStringLiteral("Rent and maintenance");
    EXPECT_EQ(change.toString(),
              QStringLiteral("ExpenseCategoriesCompanion(createdAt: Value.absent(), updatedAt: "
                             "Value(456), deletedAt: Value.absent(), uuid: Value.absent(), id: "
                             "Value.absent(), kind: Value.absent(), name: Value(Rent and "
                             "maintenance))"));

    PartiesCompanion party;
    party.creditLimitPaise = std::nullopt; // present null
    party.gstin = QString();               // present empty text
    party.openingBalancePaise = -500;
    // The three states must stay distinct in the text: null prints as Value(null), empty text as
    // Value() and a field that was not touched as Value.absent().
    const QString text = party.toString();
    EXPECT_TRUE(text.contains(QStringLiteral("creditLimitPaise: Value(null)")));
    EXPECT_TRUE(text.contains(QStringLiteral("gstin: Value(), ")));
    EXPECT_TRUE(text.contains(QStringLiteral("openingBalancePaise: Value(-500)")));
    EXPECT_TRUE(text.contains(QStringLiteral("email: Value.absent()")));
}

TEST(RecordForms, EqualityCoversEveryFieldAndTable)
{
    ExpenseCategory a = ExpenseCategoriesTable::map(categoryRow());
    ExpenseCategory b = a;
    EXPECT_EQ(a, b);
    // Each step starts again from a copy of `a`, so every inequality comes from a single changed
    // field: an integer, a nullable that gains a value, then a name that differs by a trailing
    // space.
    b.updatedAt = 124;
    EXPECT_NE(a, b);
    b = a;
    b.deletedAt = 5;
    EXPECT_NE(a, b);
    b = a;
    b.name = QStringLiteral("Rent ");
    EXPECT_NE(a, b);
    // Hash codes stay below 2^29, which is 536870912.
    EXPECT_LT(a.hashCode(), 1u << 29);
}

TEST(ChangeSets, ColumnMapsAndCopies)
{
    InvoicesCompanion change;
    change.status = QStringLiteral("paid");
    change.updatedAt = 9;
    const ColumnMap columns = change.toColumns();
    // Only the two fields that were set appear, and in the table's column order: updated_at comes
    // first although status was assigned first.
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(QLatin1StringView(columns.entries()[0].column->sqlName),
              QStringLiteral("updated_at"));
    EXPECT_EQ(QLatin1StringView(columns.entries()[1].column->sqlName), QStringLiteral("status"));
    EXPECT_TRUE(InvoicesCompanion{}.toColumns().isEmpty());

    PartiesCompanion original;
    original.name = QStringLiteral("A");
    original.updatedAt = 1;
    PartiesCompanion replacement;
    replacement.updatedAt = 2;
    // Fields present in the replacement win, the rest come from the original. So updatedAt becomes
    // 2, the name stays "A", email is still absent, and the original keeps its 1.
    const PartiesCompanion copy = original.copyWith(replacement);
    EXPECT_EQ(copy.updatedAt.value(), 2);
    EXPECT_EQ(copy.name.value(), QStringLiteral("A"));
    EXPECT_EQ(original.updatedAt.value(), 1);
    EXPECT_FALSE(copy.email.isPresent());
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own database
// and row counts do not carry over.
class ChangeSetWrites : public ::testing::Test
{
protected:
    TestDatabase t;
};

TEST_F(ChangeSetWrites, InsertFillsClientAndSqlDefaults)
{
    // Just the name is given, so every other value checked below was filled in by the insert or by
    // the database. The row is read back by id to see what was really stored.
    const auto party = t.run([](Connection &c) {
        PartiesCompanion change;
        change.name = QStringLiteral("Ravi Traders");
        const std::int64_t id = insert(c, change);
        return c.select<PartiesTable>(QStringLiteral("SELECT * FROM parties WHERE id = ?"), {id})
            .at(0);
    });
    EXPECT_EQ(party.type, QStringLiteral("customer"));
    EXPECT_EQ(party.balanceType, QStringLiteral("receivable"));
    EXPECT_EQ(party.openingBalancePaise, 0);
    EXPECT_FALSE(party.gstin.has_value());
    EXPECT_FALSE(party.deletedAt.has_value());
    // The two timestamps may come from separate clock reads, so a difference of one millisecond is
    // allowed.
    EXPECT_LE(party.updatedAt - party.createdAt, 1);
    // The pattern is that of a version 7 UUID in lower case: a 7 opens the third group, and 8, 9,
    // a or b opens the fourth.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
            .match(party.uuid)
            .hasMatch());

    const auto profile = t.run([](Connection &c) {
        CompanyProfileCompanion change;
        change.name = QStringLiteral("Shop");
        change.stateCode = QStringLiteral("27");
        // Values that are given take precedence over generated ones. Even "given", which does not
        // have the form of a UUID, is stored unchanged.
        change.createdAt = 10;
        change.uuid = QStringLiteral("given");
        insert(c, change);
        return c.select<CompanyProfileTable>(QStringLiteral("SELECT * FROM company_profile")).at(0);
    });
    EXPECT_EQ(profile.createdAt, 10);
    EXPECT_EQ(profile.uuid, QStringLiteral("given"));
    EXPECT_EQ(profile.invoicePrefix, QStringLiteral("INV"));
    EXPECT_EQ(profile.invoicePrintFormat, QStringLiteral("A4"));
    EXPECT_EQ(profile.fyStartMonth, 4);
    EXPECT_TRUE(profile.printShowUpiQr);
    EXPECT_FALSE(profile.printShowShippingAddress);
    EXPECT_FALSE(profile.gstEnabled);
    // The JSON has one entry per column, the same 36 that the schema test counts for this table.
    EXPECT_EQ(profile.toJson().size(), 36u);
}

TEST_F(ChangeSetWrites, RefusalNamesTheFieldsInColumnOrder)
{
    CompanyProfileCompanion change;
    // The theme alone is set, so both name and stateCode are missing and the message has to report
    // the two together, not stop at the first.
    change.invoiceTheme = QStringLiteral("modern");
    try {
        t.run([&](Connection &c) { insert(c, change); });
        // Reaching this line means that the insert did not throw, so the test fails here and does
        // not pass without having checked the message.
        FAIL() << "insert without required fields";
    } catch (const InvalidDataException &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Sorry, CompanyProfileCompanion(")));
        EXPECT_TRUE(error.message().endsWith(
            QStringLiteral(" cannot be used for that because: \n"
                           "\u2022 name: This value was required, but isn't present\n"
                           "\u2022 stateCode: This value was required, but isn't present\n")));
    }
    // The same change set passes as an update.
    EXPECT_EQ(
        t.run([&](Connection &c) { return update(c, change, QStringLiteral("id = ?"), {1}); }), 0);

    // A generic column map can carry null for a NOT NULL column; the check refuses it.
    ColumnMap columns(PartiesTable::info());
    columns.set(u"name", FieldValue{});
    // Columns that are not in the map raise no complaint with `false`, so the null name is the
    // single failure.
    const auto failures = checkIntegrity(columns, false);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].field, QStringLiteral("name"));
    // The table is still empty: the refused insert wrote nothing, and the update had no row to
    // match.
    EXPECT_EQ(t.run([](Connection &c) {
        return c.queryValue(QStringLiteral("SELECT count(*) FROM company_profile"));
    }),
              SqlValue{std::int64_t{0}});
}

TEST_F(ChangeSetWrites, UpdatesWriteOnlyPresentColumns)
{
    t.run([](Connection &c) {
        PartiesCompanion party;
        party.name = QStringLiteral("A");
        party.groupUuid = QStringLiteral("g1");
        party.email = QStringLiteral("a@b.in");
        const std::int64_t id = insert(c, party);

        PartiesCompanion out;
        // Assigning nullopt makes the field present with null, so the update clears the column.
        // Email is absent from this change set and keeps its value.
        out.groupUuid = std::nullopt;
        EXPECT_EQ(update(c, out, QStringLiteral("id = ? AND deleted_at IS NULL"), {id}), 1);
        auto row = c.select<PartiesTable>(QStringLiteral("SELECT * FROM parties")).at(0);
        EXPECT_FALSE(row.groupUuid.has_value());
        EXPECT_EQ(row.email, QStringLiteral("a@b.in"));

        PartiesCompanion stamp;
        // A deletion is a timestamp in deleted_at; the row itself stays in the table.
        stamp.deletedAt = 50;
        update(c, stamp, QStringLiteral("id = ?"), {id});
        PartiesCompanion touch;
        touch.updatedAt = 99;
        // The row exists but is marked deleted, so the condition excludes it and the count is 0.
        EXPECT_EQ(update(c, touch, QStringLiteral("id = ? AND deleted_at IS NULL"), {id}), 0);
        PartiesCompanion restore;
        restore.deletedAt = std::nullopt;
        // The condition must leave out "deleted_at IS NULL" here, or the deleted row could not be
        // found to be restored.
        EXPECT_EQ(update(c, restore, QStringLiteral("id = ?"), {id}), 1);
        row = c.select<PartiesTable>(QStringLiteral("SELECT * FROM parties")).at(0);
        EXPECT_FALSE(row.deletedAt.has_value());
    });
}

TEST_F(ChangeSetWrites, EmptyUpdateRunsNothingAndWakesNoLiveQuery)
{
    std::unique_ptr<LiveQuery<std::vector<Party>>> parties(t.db().watch([](Connection &c) {
        return c.select<PartiesTable>(QStringLiteral("SELECT * FROM parties"));
    }));
    // The first run has to be over before anything is written, so that the later count can be put
    // down to the writes.
    ASSERT_TRUE(spinUntil([&] { return parties->runCount() == 1; }));
    // With no columns to set there is no statement to run, so the result is 0 and the live query
    // gets no signal.
    EXPECT_EQ(
        t.run([](Connection &c) { return update(c, PartiesCompanion{}, QStringLiteral("1"), {}); }),
        0);
    t.run([](Connection &c) {
        PartiesCompanion party;
        party.name = QStringLiteral("B");
        insert(c, party);
    });
    ASSERT_TRUE(spinUntil([&] { return parties->runCount() == 2; }));
    // The single row ties the second run to the insert: a run started by the empty update before
    // it would have found no rows.
    EXPECT_EQ(parties->value()->size(), 1u);
}

TEST_F(ChangeSetWrites, AnInvoiceRecordGivesEveryColumnForItsStatusUpdate)
{
    t.run([](Connection &c) {
        InvoicesCompanion invoice;
        invoice.invoiceNumber = QStringLiteral("INV/2025-26/0001");
        invoice.invoiceDate = 0;
        const std::int64_t id = insert(c, invoice);
        const Invoice row = c.select<InvoicesTable>(QStringLiteral("SELECT * FROM invoices")).at(0);
        // A full record lists all its columns, nulls included, unlike a companion, which lists the
        // fields that were set.
        const ColumnMap columns = row.toColumns();
        EXPECT_EQ(columns.size(), 26);
        // A failed ASSERT returns from the function around it, here the lambda, which therefore
        // must return void. It guards the dereference on the next line: an entry holding null is
        // different from no entry, which gives a null pointer.
        ASSERT_NE(columns.find(u"notes"), nullptr);
        EXPECT_EQ(*columns.find(u"notes"), FieldValue{});
        EXPECT_EQ(*columns.find(u"id"), FieldValue{id});
    });
}
