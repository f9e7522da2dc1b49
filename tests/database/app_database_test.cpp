/*
 * Exercises AppDatabase on database files in test folders: opening and versioning, transactions,
 * live queries and read connections. Work is passed in as a function that receives a Connection,
 * and its result or exception comes back through a future that await unpacks. Writes go through
 * one worker, while reads can run beside it and see committed data only. Live queries re-run after
 * commits that touch their tables, so those tests wait for a known run count before they write.
 */
#include "database/app_database.h"
#include "database/database_error.h"
#include "database/sql_cursor.h"
#include "shared/user_facing_error.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;

namespace {

// std::get throws when the value holds another type, so a NULL or a text fails the test instead of
// passing as a number.
std::int64_t intOf(const SqlValue &v)
{
    return std::get<std::int64_t>(v);
}

} // namespace

TEST(AppDatabase, CreatingTheObjectTouchesNoFile)
{
    TempAppFolder folder;
    {
        AppDatabase db([path = folder.path()] { return path; });
        // Closing a database that ran no statement must not trigger the opening either, which
        // would create the file.
        await(db.close());
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("tarsin.sqlite"))));
}

TEST(AppDatabase, FirstStatementCreatesTheFileAtTheCurrentVersionInWalMode)
{
    TestDatabase t;
    // foreign_keys, busy_timeout and temp_store belong to the connection, not to the file, so they
    // are read through the connection that AppDatabase set up itself. user_version and the WAL
    // mode are stored in the file.
    const auto [version, mode, foreignKeys, timeout, tempStore] = t.run([](Connection &c) {
        return std::tuple{intOf(c.queryValue(QStringLiteral("PRAGMA user_version"))),
                          std::get<QString>(c.queryValue(QStringLiteral("PRAGMA journal_mode"))),
                          intOf(c.queryValue(QStringLiteral("PRAGMA foreign_keys"))),
                          intOf(c.queryValue(QStringLiteral("PRAGMA busy_timeout"))),
                          intOf(c.queryValue(QStringLiteral("PRAGMA temp_store")))};
    });
    EXPECT_EQ(version, 33);
    EXPECT_EQ(mode, QStringLiteral("wal"));
    EXPECT_EQ(foreignKeys, 1);
    // SQLite counts this in milliseconds: a statement that meets another connection's lock keeps
    // trying for about five seconds before it fails.
    EXPECT_EQ(timeout, 5000);
    // The creation ran with temporary files; the book's own writes keep their statement
    // journals in memory.
    EXPECT_EQ(tempStore, 2);
    EXPECT_TRUE(QFile::exists(t.databasePath()));
}

TEST(AppDatabase, ReopeningACurrentFileChangesNothing)
{
    TestDatabase t;
    // A new file holds 8 of these rows, one money account and seven expense categories. If the
    // reopening inserted the starting rows again, the sum would grow.
    const auto count = [&] {
        return t.run([](Connection &c) {
            return intOf(c.queryValue(QStringLiteral("SELECT count(*) FROM expense_categories"))) +
                   intOf(c.queryValue(QStringLiteral("SELECT count(*) FROM money_accounts")));
        });
    };
    EXPECT_EQ(count(), 8);
    t.reopen();
    EXPECT_EQ(count(), 8);
}

TEST(AppDatabase, ExceptionsReachTheCallerWithTheirType)
{
    TestDatabase t;
    EXPECT_THROW(t.run([](Connection &) -> int { throw InvalidStateError(QStringLiteral("no")); }),
                 InvalidStateError);
    try {
        // No party has id 999 in a new file. SQLite rejects such a row only while foreign_keys is
        // on for the connection, so this also depends on the setup at opening.
        t.run([](Connection &c) {
            c.execute(QStringLiteral("INSERT INTO party_custom_field_values (created_at, "
                                     "updated_at, uuid, party_id, field_uuid, value) VALUES (1, 1, "
                                     "'u', 999, 'f', 'v')"));
        });
        FAIL() << "expected a foreign key failure";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.isForeignKeyViolation());
    }
}

TEST(AppDatabase, AFailedOpeningStaysFailedForTheRun)
{
    TempAppFolder folder;
    QFile garbage(folder.filePath(QStringLiteral("tarsin.sqlite")));
    // QFile creates the file but not a missing folder, so the folder has to come first.
    QDir().mkpath(folder.path());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The file exists but lacks the SQLite header, so the error comes with the first statement
    // that reads it, not with the constructor.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    AppDatabase db([path = folder.path()] { return path; });
    EXPECT_THROW(await(db.run([](Connection &) { return 1; })), DatabaseError);
    EXPECT_THROW(await(db.run([](Connection &) { return 1; })), DatabaseError);
}

TEST(AppDatabase, ANewerFileIsRefusedAndKeepsItsVersion)
{
    TestDatabase t;
    // user_version is kept in the file header and so survives the reopen, where 40 is compared
    // with the 33 this program expects.
    t.run([](Connection &c) { c.execute(QStringLiteral("PRAGMA user_version = 40")); });
    t.reopen();
    try {
        // Even work that does nothing needs an open file, so the refusal surfaces here.
        t.run([](Connection &) {});
        FAIL() << "a newer file must be refused";
    } catch (const InvalidStateError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("This data was created by a newer version of Tarsin (database "
                                 "v40, this app expects v33). Update Tarsin to open it \u2014 "
                                 "opening it with this older version could corrupt your data."));
    }
}

TEST(AppDatabase, TransactionsRollBackAndNestAsSavepoints)
{
    TestDatabase t;
    const QString insert = QStringLiteral(
        "INSERT INTO item_categories (created_at, updated_at, uuid, name) VALUES (1, 1, ?, ?)");
    // The exception leaves the outer transaction, so A is rolled back before the caller sees it.
    EXPECT_THROW(await(t.db().transaction([&](Connection &c) {
                     c.execute(insert, {QStringLiteral("a"), QStringLiteral("A")});
                     throw InvalidStateError(QStringLiteral("stop"));
                 })),
                 InvalidStateError);
    await(t.db().transaction([&](Connection &c) {
        c.execute(insert, {QStringLiteral("b"), QStringLiteral("B")});
        // The inner exception is caught inside the outer transaction. Only the savepoint with C is
        // undone; had it escaped, B would be lost as well.
        try {
            c.transaction([&] {
                c.execute(insert, {QStringLiteral("c"), QStringLiteral("C")});
                throw InvalidStateError(QStringLiteral("inner"));
            });
        } catch (const InvalidStateError &) {
        }
        c.transaction([&] { c.execute(insert, {QStringLiteral("d"), QStringLiteral("D")}); });
    }));
    const auto names = t.run([](Connection &c) {
        QStringList list;
        for (const SqlRow &row :
             c.query(QStringLiteral("SELECT name FROM item_categories ORDER BY name")))
            list << row.text(u"name");
        return list;
    });
    // A fell with its whole transaction and C with its savepoint; B and D were committed together.
    EXPECT_EQ(names, QStringList({QStringLiteral("B"), QStringLiteral("D")}));
}

TEST(AppDatabase, TwoStatementsBeforeTheOpeningShareOneOpening)
{
    TestDatabase t;
    // Neither future is awaited until both are requested, so the second statement can arrive while
    // the opening is still under way.
    auto a = t.db().run(
        [](Connection &c) { return intOf(c.queryValue(QStringLiteral("PRAGMA user_version"))); });
    auto b = t.db().run([](Connection &c) {
        return intOf(c.queryValue(QStringLiteral("SELECT count(*) FROM money_accounts")));
    });
    EXPECT_EQ(await(a), 33);
    EXPECT_EQ(await(b), 1); // one Cash account: the creation ran once
}

namespace {

using Counts = std::int64_t;

// The caller owns the returned query, and the tests put it in a unique_ptr. The table name is
// captured by value because the lambda runs again long after this function has returned, and it is
// joined into the SQL because SQLite cannot bind a table name.
LiveQuery<Counts> *watchCount(AppDatabase &db, const QString &table)
{
    return db.watch([table](Connection &c) {
        return intOf(c.queryValue(QStringLiteral("SELECT count(*) FROM ") + table));
    });
}

} // namespace

TEST(LiveQueries, RerunAfterACommitThatTouchesATableTheyRead)
{
    TestDatabase t;
    std::unique_ptr<LiveQuery<Counts>> categories(
        watchCount(t.db(), QStringLiteral("item_categories")));
    std::unique_ptr<LiveQuery<Counts>> godowns(watchCount(t.db(), QStringLiteral("godowns")));
    // Both first runs must be over before anything is written; otherwise a later count could not
    // be tied to a particular commit.
    ASSERT_TRUE(spinUntil([&] { return categories->runCount() == 1 && godowns->runCount() == 1; }));
    EXPECT_EQ(*categories->value(), 0);
    EXPECT_TRUE(categories->tablesRead().contains(QStringLiteral("item_categories")));

    // One transaction of three inserts is one re-run.
    await(t.db().transaction([](Connection &c) {
        for (int i = 0; i < 3; ++i)
            c.execute(QStringLiteral("INSERT INTO item_categories (created_at, updated_at, uuid, "
                                     "name) VALUES (1, 1, ?, 'x')"),
                      {QString::number(i)});
    }));
    ASSERT_TRUE(spinUntil([&] { return categories->runCount() == 2; }));
    EXPECT_EQ(*categories->value(), 3);

    // A rolled-back transaction notifies nothing; an update that changes no row neither.
    EXPECT_ANY_THROW(await(t.db().transaction([](Connection &c) {
        c.execute(QStringLiteral("DELETE FROM item_categories"));
        throw InvalidStateError(QStringLiteral("undo"));
    })));
    t.run([](Connection &c) {
        c.execute(QStringLiteral("UPDATE item_categories SET name = 'y' WHERE id = -1"));
    });
    // A hand-written delete of every row (no update hook) still counts.
    t.run([](Connection &c) { c.execute(QStringLiteral("DELETE FROM item_categories")); });
    // Run 1 was the start, run 2 the three inserts, run 3 this delete. An extra run from the
    // undone delete or the empty update could reach 3 early with the value still 3, so the value
    // is checked too.
    ASSERT_TRUE(spinUntil([&] { return categories->runCount() == 3; }));
    EXPECT_EQ(*categories->value(), 0);
    // None of the writes touched godowns, so its query has run just once.
    EXPECT_EQ(godowns->runCount(), 1);
}

// Rows stepped in place into plain structs count for the live query as any other read, and
// the cached statement serves the re-run.
TEST(LiveQueries, RowsSteppedInPlaceRerunAfterAWrite)
{
    TestDatabase t;
    std::unique_ptr<LiveQuery<QStringList>> names(t.db().watch([](Connection &c) {
        QStringList read;
        c.eachRow(QStringLiteral("SELECT name, id FROM godowns WHERE id > ? ORDER BY id"), {0},
                  [&read](const SqlCursor &r) {
                      read << r.textAt(0) + QLatin1Char('#') + QString::number(r.intAt(1));
                  });
        return read;
    }));
    ASSERT_TRUE(spinUntil([&] { return names->runCount() == 1; }));
    EXPECT_TRUE(names->tablesRead().contains(QStringLiteral("godowns")));
    // Copied now, because the re-run replaces the query's value.
    const QStringList before = *names->value();

    const std::int64_t id = t.run([](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO godowns (created_at, updated_at, uuid, name) "
                                 "VALUES (1, 1, 'g-new', 'Back room')"));
        return c.lastInsertRowId();
    });
    ASSERT_TRUE(spinUntil([&] { return names->runCount() == 2; }));
    // Rows come in id order, so the new one is last: with id 2 the added entry would be "Back
    // room#2".
    EXPECT_EQ(*names->value(), before + QStringList{QStringLiteral("Back room#%1").arg(id)});

    // A statement that fails to step is a DatabaseError, as any other read.
    EXPECT_THROW(t.run([](Connection &c) {
        // The argument is the smallest 64-bit integer, whose absolute value does not fit in 64
        // bits. The statement prepares without error and SQLite reports the overflow only when it
        // is stepped.
        c.eachRow(QStringLiteral("SELECT abs(-9223372036854775807 - 1)"), {},
                  [](const SqlCursor &) {});
    }),
                 DatabaseError);
}

TEST(LiveQueries, DeliverErrorsAndStopAfterClose)
{
    TestDatabase t;
    std::unique_ptr<LiveQuery<Counts>> broken(watchCount(t.db(), QStringLiteral("no_such_table")));
    // A failing query reports through its state; nothing is thrown at the code that watches.
    ASSERT_TRUE(spinUntil([&] { return broken->state() == LiveQueryBase::State::Error; }));

    std::unique_ptr<LiveQuery<Counts>> query(watchCount(t.db(), QStringLiteral("godowns")));
    ASSERT_TRUE(spinUntil([&] { return query->runCount() == 1; }));
    await(t.db().close());
    // The query object outlives the close, since the test owns it, but it is marked closed.
    EXPECT_TRUE(query->isClosed());
    EXPECT_ANY_THROW(await(t.db().run([](Connection &) { return 0; })));
}

namespace {

QString defaultAccountName(Connection &c)
{
    return std::get<QString>(c.queryValue(
        QStringLiteral("SELECT display_name FROM money_accounts WHERE is_default = 1")));
}

} // namespace

TEST(ReadConnections, ReadBesideAWriteHeldOnTheWorkerAndSeeOnlyWhatIsCommitted)
{
    TestDatabase t;
    // The first read opens the file through the worker's own opening.
    EXPECT_EQ(await(t.db().read(defaultAccountName)), QStringLiteral("Cash"));
    int notified = 0;
    QObject::connect(&t.db(), &AppDatabase::tablesChanged, &t.db(), [&] { ++notified; });

    QSemaphore written, gate;
    // The lambda holds references to the semaphores, so the transaction has to finish before they
    // go out of scope.
    QFuture<void> held = t.db().transaction([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE money_accounts SET display_name = 'Till' WHERE "
                                 "is_default = 1"));
        written.release();
        // The update stays uncommitted while the worker waits here. The limit of ten seconds lets
        // a failed test end instead of hanging.
        gate.tryAcquire(1, 10'000);
    });
    // The read must not start before the update has run, or seeing "Cash" would prove nothing.
    ASSERT_TRUE(written.tryAcquire(1, 10'000));
    // Were it queued behind the worker, it would wait ten seconds and then see the new name.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(await(t.db().read(defaultAccountName)), QStringLiteral("Cash"));
    EXPECT_LT(timer.elapsed(), 5000);
    // The gate opens before the await; the other way round, the await would sit out the full ten
    // seconds.
    gate.release();
    await(held);
    EXPECT_EQ(await(t.db().read(defaultAccountName)), QStringLiteral("Till"));
    EXPECT_TRUE(spinUntil([&] { return notified == 1; }));

    // A write through a reader is refused, changes nothing and tells no one.
    try {
        await(t.db().read([](Connection &c) {
            c.execute(QStringLiteral("UPDATE money_accounts SET display_name = 'X'"));
        }));
        FAIL() << "a reader must not write";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.primaryCode(), 8); // SQLITE_READONLY
    }
    // Typed failures reach the caller too, and the reader goes on serving.
    EXPECT_THROW(await(t.db().read(
                     [](Connection &) -> int { throw InvalidStateError(QStringLiteral("no")); })),
                 InvalidStateError);
    EXPECT_EQ(await(t.db().read(defaultAccountName)), QStringLiteral("Till"));
    // An empty run passes through the worker and processEvents delivers what is queued, so a
    // notification from the refused write would have a chance to be counted. The 1 is from the
    // committed transaction.
    t.run([](Connection &) {});
    QCoreApplication::processEvents();
    EXPECT_EQ(notified, 1);
}

TEST(ReadConnections, FailWithTheOpeningAndAfterTheClose)
{
    TempAppFolder folder;
    QDir().mkpath(folder.path());
    QFile garbage(folder.filePath(QStringLiteral("tarsin.sqlite")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    AppDatabase broken([path = folder.path()] { return path; });
    // Here a read is the first use of the database, so it meets the opening error itself.
    EXPECT_THROW(await(broken.read([](Connection &) { return 1; })), DatabaseError);

    TestDatabase t;
    // A read that succeeds first shows that the later failure comes from the close. That one is an
    // InvalidStateError, unlike the DatabaseError of a file that cannot be opened.
    EXPECT_EQ(await(t.db().read(defaultAccountName)), QStringLiteral("Cash"));
    await(t.db().close());
    EXPECT_THROW(await(t.db().read(defaultAccountName)), InvalidStateError);
}
