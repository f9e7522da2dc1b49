#include "database/change_set_writer.h"
#include "database/like_pattern.h"
#include "database/sql_cursor.h"
#include "database/table_ops.h"
#include "database/tables/all_tables.h"
#include "shared/single_line_text.h"
#include "shared/user_facing_error.h"
#include "support/fixed_clock.h"
#include "support/test_database.h"
#include "sync/sync_local_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>

using namespace tarsin;
using namespace tarsin::test;

namespace {

constexpr std::int64_t kT0 = 1'700'000'000'000;

std::vector<const TableInfo *> softDeletableTables()
{
    std::vector<const TableInfo *> tables;
    for (const TableInfo *table : allTables()) {
        if (table->hasChangeSet())
            tables.push_back(table);
    }
    return tables;
}

// One row per table, in registry order (parents first): every column that refers to another
// table names the row made for it, so each parent is referred to once per referring column.
std::map<std::string, std::int64_t> insertOneRowPerTable(Connection &c)
{
    std::map<std::string, std::int64_t> ids;
    for (const TableInfo *table : softDeletableTables()) {
        ColumnMap columns(*table);
        for (const ColumnInfo &column : table->columns) {
            const QLatin1StringView constraint(column.constraint ? column.constraint : "");
            if (constraint.startsWith(QLatin1StringView("REFERENCES "))) {
                const QString target = QString(constraint.mid(11)).section(QLatin1Char(' '), 0, 0);
                columns.set(QLatin1StringView(column.sqlName), ids.at(target.toStdString()));
            } else if (column.isRequiredOnInsert()) {
                switch (column.type) {
                case ColumnType::Integer:
                    columns.set(QLatin1StringView(column.sqlName), std::int64_t{1});
                    break;
                case ColumnType::Text:
                    columns.set(QLatin1StringView(column.sqlName), QStringLiteral("x"));
                    break;
                case ColumnType::Boolean:
                    columns.set(QLatin1StringView(column.sqlName), false);
                    break;
                }
            }
        }
        ids[table->sqlName] = insertRow(c, columns);
    }
    return ids;
}

struct Stamps
{
    std::optional<std::int64_t> deletedAt;
    std::int64_t updatedAt = 0;
    bool exists = false;
};

Stamps stampsOf(Connection &c, const TableInfo &table, std::int64_t id)
{
    const auto row =
        c.queryOne(QLatin1StringView("SELECT deleted_at, updated_at FROM \"") +
                       QLatin1StringView(table.sqlName) + QLatin1StringView("\" WHERE id = ?"),
                   {id});
    if (!row)
        return {};
    return {row->optInt(u"deleted_at"), row->intValue(u"updated_at"), true};
}

bool visible(Connection &c, const TableInfo &table, std::int64_t id, RowVisibility visibility)
{
    return c.queryOne(selectByIdSql(table, visibility), {id}).has_value();
}

} // namespace

// Every table with the common columns, through the whole life of a row: live, in the bin,
// back, in the bin again, then purged once nothing refers to it.
TEST(TableOps, EveryTableThroughSoftDeleteRestoreAndPurge)
{
    TestDatabase t;
    FixedClock clock(kT0);
    // Referring columns per table, as the schema has them; every other table has none.
    const std::map<std::string, std::int64_t> referenced{
        {"parties", 4}, {"items", 5}, {"invoices", 3}, {"documents", 2}, {"expense_categories", 1}};

    const auto ids = t.run([](Connection &c) { return insertOneRowPerTable(c); });
    ASSERT_EQ(ids.size(), 29u);

    t.run([&](Connection &c) {
        for (const TableInfo *table : softDeletableTables()) {
            SCOPED_TRACE(table->sqlName);
            const std::int64_t id = ids.at(table->sqlName);
            EXPECT_TRUE(visible(c, *table, id, RowVisibility::Live));
            EXPECT_FALSE(visible(c, *table, id, RowVisibility::Hidden));
            EXPECT_TRUE(visible(c, *table, id, RowVisibility::Any));
            EXPECT_FALSE(restore(c, *table, id));
            EXPECT_FALSE(purgeIfUnreferenced(c, *table, id)); // live rows are never purged

            clock.set(kT0 + 10);
            EXPECT_TRUE(updateLiveRow(c, ColumnMap(*table), id));
            EXPECT_EQ(stampsOf(c, *table, id).updatedAt, kT0 + 10);

            clock.set(kT0 + 20);
            EXPECT_TRUE(softDelete(c, *table, id));
            EXPECT_FALSE(softDelete(c, *table, id));
            Stamps stamps = stampsOf(c, *table, id);
            EXPECT_EQ(stamps.deletedAt, kT0 + 20);
            EXPECT_EQ(stamps.updatedAt, kT0 + 20);
            EXPECT_FALSE(visible(c, *table, id, RowVisibility::Live));
            EXPECT_TRUE(visible(c, *table, id, RowVisibility::Hidden));
            EXPECT_TRUE(visible(c, *table, id, RowVisibility::Any));
            EXPECT_FALSE(updateLiveRow(c, ColumnMap(*table), id));

            clock.set(kT0 + 30);
            EXPECT_TRUE(restore(c, *table, id));
            stamps = stampsOf(c, *table, id);
            EXPECT_FALSE(stamps.deletedAt);
            EXPECT_EQ(stamps.updatedAt, kT0 + 30);
            EXPECT_TRUE(softDelete(c, *table, id, kT0 + 40));
            EXPECT_EQ(stampsOf(c, *table, id).deletedAt, kT0 + 40);

            EXPECT_FALSE(softDelete(c, *table, id + 1000));
            EXPECT_FALSE(restore(c, *table, id + 1000));
        }

        // Soft-deleted rows still refer, so only the unreferenced purge on the first pass.
        for (const TableInfo *table : softDeletableTables()) {
            SCOPED_TRACE(table->sqlName);
            const std::int64_t id = ids.at(table->sqlName);
            const auto expected = referenced.find(table->sqlName);
            const std::int64_t count = expected == referenced.end() ? 0 : expected->second;
            EXPECT_EQ(countReferences(c, *table, id), count);
            if (count > 0) {
                EXPECT_FALSE(purgeIfUnreferenced(c, *table, id));
                EXPECT_TRUE(stampsOf(c, *table, id).exists);
            }
        }
        // Children come after their parents in the registry, so the reverse order frees each.
        const auto tables = softDeletableTables();
        for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
            SCOPED_TRACE((*it)->sqlName);
            const std::int64_t id = ids.at((*it)->sqlName);
            if (stampsOf(c, **it, id).exists) {
                EXPECT_TRUE(purgeIfUnreferenced(c, **it, id));
            }
            EXPECT_FALSE(stampsOf(c, **it, id).exists);
            EXPECT_FALSE(purgeIfUnreferenced(c, **it, id));
        }
    });
}

// Rows deleted with their owner come back with it; one deleted before stays in the bin.
TEST(TableOps, RowsOfAnOwnerGoAndComeBackTogether)
{
    TestDatabase t;
    FixedClock clock(kT0);
    t.run([](Connection &c) {
        ItemsCompanion item;
        item.name = QStringLiteral("Soap");
        const std::int64_t itemId = insert(c, item);
        std::vector<std::int64_t> batches;
        for (const char *number : {"B1", "B2", "B3"}) {
            ItemBatchesCompanion batch;
            batch.itemId = itemId;
            batch.batchNo = QString::fromLatin1(number);
            batches.push_back(insert(c, batch));
        }
        const TableInfo &table = ItemBatchesTable::info();
        EXPECT_TRUE(softDelete(c, table, batches[0], kT0 + 1));
        EXPECT_EQ(softDeleteRowsOf(c, table, "item_id", itemId, kT0 + 2), 2);
        EXPECT_EQ(softDeleteRowsOf(c, table, "item_id", itemId, kT0 + 3), 0);
        EXPECT_EQ(restoreRowsDeletedWith(c, table, "item_id", itemId, kT0 + 2, kT0 + 4), 2);
        EXPECT_TRUE(fetchHidden<ItemBatchesTable>(c, batches[0]));
        EXPECT_EQ(fetchLive<ItemBatchesTable>(c, batches[2])->updatedAt, kT0 + 4);
        EXPECT_FALSE(fetchLive<ItemBatchesTable>(c, batches[0]));
        EXPECT_EQ(fetchIncludingHidden<ItemBatchesTable>(c, batches[0])->batchNo,
                  QStringLiteral("B1"));
    });
}

// Identifiers come only from descriptors: a table without the common columns, or a column the
// table does not have, is refused before any SQL runs.
// Every text a table keeps has a limit that the writer holds for every way in, with a message
// that names the field (a pasted 19-million-character unit once grew the book by 20 MB).
TEST(TableOps, EveryStoredTextIsRefusedPastItsLimit)
{
    TestDatabase t;
    t.run([](Connection &c) {
        int checked = 0;
        for (const TableInfo *table : softDeletableTables()) {
            for (const ColumnInfo &column : table->columns) {
                const QLatin1StringView name(column.sqlName);
                const int limit = storedTextLimit(name);
                if (column.type != ColumnType::Text || limit == 0)
                    continue;
                SCOPED_TRACE(std::string(table->sqlName) + "." + column.sqlName);
                ColumnMap fits(*table);
                fits.set(name, QString(limit, QLatin1Char('x')));
                EXPECT_NO_THROW(updateRows(c, fits, QStringLiteral("id = 0"), {}));
                ColumnMap over(*table);
                over.set(name, QString(limit + 1, QLatin1Char('x')));
                try {
                    updateRows(c, over, QStringLiteral("id = 0"), {});
                    ADD_FAILURE() << "taken";
                } catch (const InvalidDataException &refused) {
                    EXPECT_EQ(refused.message(), tooLongMessage(storedColumnLabel(name), limit));
                }
                ++checked;
            }
        }
        EXPECT_GT(checked, 80);
    });
    EXPECT_EQ(storedColumnLabel(QLatin1StringView("unit")), QStringLiteral("Unit"));
    EXPECT_EQ(storedColumnLabel(QLatin1StringView("hsn_code")), QStringLiteral("HSN code"));
    EXPECT_EQ(storedColumnLabel(QLatin1StringView("billing_address")),
              QStringLiteral("Billing address"));
}

TEST(TableOps, RefusesTablesAndColumnsTheDescriptorsDoNotHave)
{
    TestDatabase t;
    t.run([](Connection &c) {
        EXPECT_THROW(selectByIdSql(DocumentCountersTable::info(), RowVisibility::Live),
                     std::invalid_argument);
        EXPECT_THROW(softDelete(c, DeviceSeriesCountersTable::info(), 1), std::invalid_argument);
        EXPECT_THROW(softDeleteRowsOf(c, ItemBatchesTable::info(), "id; DROP TABLE items", 1, 0),
                     std::invalid_argument);
        EXPECT_EQ(countReferences(c, DocumentCountersTable::info(), 1), 0);
    });
}

TEST(LikePattern, MatchesOnlyTheTextItself)
{
    struct Case
    {
        const char *text;
        const char *escaped;
    };
    const Case cases[] = {
        {"plain", "plain"}, {"50%", "50\\%"},   {"a_b", "a\\_b"},
        {"c\\d", "c\\\\d"}, {"\\%", "\\\\\\%"}, {"", ""},
    };
    TestDatabase t;
    t.run([&](Connection &c) {
        for (const char *name : {"50%", "50x", "a_b", "axb", "c\\d", "c\\\\d", "\\%", "\\x"}) {
            PartiesCompanion party;
            party.name = QString::fromLatin1(name);
            insert(c, party);
        }
        for (const Case &test : cases) {
            SCOPED_TRACE(test.text);
            const QString text = QString::fromLatin1(test.text);
            EXPECT_EQ(escapeLike(text), QString::fromLatin1(test.escaped));
            const auto matches = c.query(QStringLiteral("SELECT name FROM parties WHERE name "
                                                        "LIKE ? ESCAPE '\\'"),
                                         {likeContaining(text)});
            for (const SqlRow &row : matches)
                EXPECT_TRUE(row.text(u"name").contains(text)) << row.text(u"name").toStdString();
        }
        EXPECT_EQ(c.query(QStringLiteral("SELECT 1 FROM parties WHERE name LIKE ? ESCAPE '\\'"),
                          {likeContaining(QStringLiteral("50%"))})
                      .size(),
                  1u);
    });
}

TEST(SqlTextPool, SharedTextsReadAsTheirOwnValues)
{
    TestDatabase t;
    // Repeats, a NULL, an empty text, non-ASCII, and more distinct values than the pool
    // keeps, so the texts read after it is full come straight from the rows.
    QStringList values{QStringLiteral("kg"), QStringLiteral("pcs"), QStringLiteral("kg"), QString(),
                       QStringLiteral(""),   QStringLiteral("पैकेट"), QStringLiteral("pcs")};
    for (qsizetype i = 0; i < SqlTextPool::kLimit + 10; ++i)
        values << QStringLiteral("unit %1").arg(i % (SqlTextPool::kLimit + 5));
    await(t.db().transaction([&values](Connection &c) {
        for (const QString &value : values) {
            c.execute(
                QStringLiteral("INSERT INTO parties (uuid, name, gstin, created_at, "
                               "updated_at) VALUES (lower(hex(randomblob(8))), 'P', ?, 1, 1)"),
                {value.isNull() ? SqlArg() : SqlArg(value)});
        }
    }));
    t.run([&values](Connection &c) {
        SqlTextPool pool;
        qsizetype row = 0;
        forEachRow(c, QStringLiteral("SELECT gstin FROM parties ORDER BY id"), {},
                   [&](const SqlCursor &r) {
                       SCOPED_TRACE(row);
                       const QString &expected = values.at(row++);
                       const QString pooled = r.textAt(0, pool);
                       EXPECT_EQ(pooled, expected);
                       EXPECT_EQ(pooled.isNull(), expected.isNull());
                       EXPECT_EQ(r.optTextAt(0, pool).has_value(), !expected.isNull());
                   });
        EXPECT_EQ(row, values.size());
    });
}

// A new row of a table the sync capture stamps gets the version its trigger would give it when
// it is written, so the trigger leaves it alone: the same versions, never behind the book's
// clock, and no second write of the row. While the capture is paused, rows keep the wall clock.
TEST(VersionStamps, NewRowsAreWrittenWithTheCapturesVersion)
{
    struct Case
    {
        const char *name;
        bool paused;
        std::vector<std::int64_t> versions;
        int writes; // the rows, and while capturing the clock's raise and the note of each
    } cases[] = {
        {"capturing", false, {kT0 + 5'001, kT0 + 5'002, kT0 + 5'003}, 9},
        {"paused", true, {kT0, kT0, kT0}, 3},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const auto written = [&](bool stampOnWrite) {
            TestDatabase t;
            FixedClock clock(kT0);
            return t.run([&](Connection &c) {
                SyncLocalWriter writer(c);
                writer.ensureChangeTracking();
                if (!stampOnWrite)
                    c.stampVersionsOf({});
                // A version seen from a device whose clock runs ahead.
                c.execute(QStringLiteral("UPDATE sync_version_clock SET version = ?"),
                          {kT0 + 5'000});
                if (test.paused)
                    writer.pauseCapture();
                const int before = sqlite3_total_changes(c.handle());
                std::vector<std::int64_t> versions;
                c.transaction([&] {
                    for (const char *name : {"Asha", "Bala", "Chitra"}) {
                        PartiesCompanion party;
                        party.name = QString::fromLatin1(name);
                        const std::int64_t id = insert(c, party);
                        versions.push_back(std::get<std::int64_t>(c.queryValue(
                            QStringLiteral("SELECT updated_at FROM parties WHERE id = ?"), {id})));
                    }
                });
                return std::pair{versions, sqlite3_total_changes(c.handle()) - before};
            });
        };
        const auto [stamped, stampedWrites] = written(true);
        const auto [byTrigger, triggerWrites] = written(false);
        EXPECT_EQ(stamped, test.versions);
        EXPECT_EQ(byTrigger, test.versions);
        EXPECT_EQ(stampedWrites, test.writes);
        // The trigger's own stamp writes each row again, and that update starts the row's
        // other triggers.
        if (test.paused)
            EXPECT_EQ(triggerWrites, test.writes);
        else
            EXPECT_GE(triggerWrites, test.writes + 3);
    }
}

// The capture's tables and triggers went with the transaction that made them: rows are written
// with the wall clock, as the file has no clock to stamp past.
TEST(VersionStamps, ACaptureSetUpInARolledBackTransactionStampsNothing)
{
    TestDatabase t;
    FixedClock clock(kT0);
    const auto version = t.run([](Connection &c) {
        EXPECT_THROW(c.transaction([&] {
            SyncLocalWriter(c).ensureChangeTracking();
            throw std::runtime_error("a later step failed");
        }),
                     std::runtime_error);
        PartiesCompanion party;
        party.name = QStringLiteral("Asha");
        const std::int64_t id = insert(c, party);
        return std::get<std::int64_t>(
            c.queryValue(QStringLiteral("SELECT updated_at FROM parties WHERE id = ?"), {id}));
    });
    EXPECT_EQ(version, kT0);
}
