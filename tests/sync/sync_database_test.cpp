/*
 * Checks the sync file and the PowerSync core behind it, reading the results back through SQL. The
 * tests open the file in a temporary folder with SyncEngine::openSyncDatabase, then look at what a
 * write queues, which settings hold after a stream batch, what SQL may load, and which library
 * files are accepted as the core. The override of the core's path is shared by the whole process,
 * so the test that sets it also has to clear it.
 */
#include "database/database_error.h"
#include "support/temp_app_folder.h"
#include "support/test_database.h"
#include "sync/sync_core_library.h"
#include "sync/sync_database.h"
#include "sync/sync_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace tarsin {
namespace {

// Follows one insert from the view into the upload queue, and then through a closing and reopening
// of the file.
TEST(SyncDatabase, CoreOwnsViewsAndUploadQueue)
{
    test::TempAppFolder folder;
    auto db = SyncEngine::openSyncDatabase(folder.path());
    // Any patch release of 0.5 passes, but a move to another minor version fails here, so the
    // queue format read below gets looked at again.
    EXPECT_TRUE(db->coreVersion().startsWith(QStringLiteral("0.5.")));
    // A plain insert is enough to queue an upload: the core's trigger on the view adds one entry
    // to ps_crud, with the operation, the table and the columns as JSON.
    db->execute(
        QStringLiteral("INSERT INTO parties (id, name, updated_at_ms) VALUES (?, ?, ?)"),
        {QStringLiteral("2b1f9a1e-0000-4000-8000-000000000001"), QStringLiteral("Ravi"), 5});
    EXPECT_EQ(db->pendingUploadCount(), 1);
    const auto row = db->queryOne(QStringLiteral("SELECT data FROM ps_crud"));
    const auto op = nlohmann::json::parse(row->text("data").toStdString());
    EXPECT_EQ(op["op"], "PUT");
    EXPECT_EQ(op["type"], "parties");
    EXPECT_EQ(op["data"]["name"], "Ravi");

    // Opening again keeps what is there.
    db.reset();
    // The first handle is released before this, so the entry has to come from the file and not
    // from memory.
    db = SyncEngine::openSyncDatabase(folder.path());
    EXPECT_EQ(db->pendingUploadCount(), 1);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("tarsin.powersync.sqlite"))));
}

// The stream's batches are written without a flush to the disk; whatever else is written
// afterwards (the upload queue) is flushed again, also after a batch the core refused.
TEST(SyncDatabase, OnlyTheStreamsBatchesSkipTheFlushToDisk)
{
    test::TempAppFolder folder;
    auto db = SyncEngine::openSyncDatabase(folder.path());
    // Both settings belong to a connection and not to the file, so they are read through the same
    // object that writes the batches.
    const auto pragma = [&](const char *name) {
        return db->queryOne(QStringLiteral("PRAGMA ") + QLatin1String(name))->at(0);
    };
    // 2 is FULL in SQLite, where a commit waits for the disk.
    EXPECT_EQ(pragma("synchronous"), SqlValue(std::int64_t(2)));
    db->control(QStringLiteral("start"), QStringLiteral("{\"parameters\":{}}"));
    // The first feed is a well-formed checkpoint with one empty bucket, the second is not JSON at
    // all, so the settings are checked after both kinds of batch.
    const std::vector<std::vector<QByteArray>> feeds = {
        {QByteArray(R"({"checkpoint":{"last_op_id":"1","buckets":[{"bucket":"org",)"
                    R"("checksum":0,"priority":3,"count":0}]}})")},
        {QByteArray("not a line of the stream")},
    };
    for (const auto &lines : feeds) {
        SCOPED_TRACE(lines.front().toStdString());
        try {
            db->controlLines(lines);
        } catch (const std::exception &) {
            // A refused line fails the batch; the settings come back all the same.
        }
        EXPECT_EQ(pragma("synchronous"), SqlValue(std::int64_t(2)));
        // 1000 pages is SQLite's default. A value left behind by a batch would change when later
        // writes are moved from the log into the database.
        EXPECT_EQ(pragma("wal_autocheckpoint"), SqlValue(std::int64_t(1000)));
    }
}

TEST(SyncDatabase, NoConnectionCanLoadExtensionsFromSql)
{
    test::TempAppFolder folder;
    auto db = SyncEngine::openSyncDatabase(folder.path());
    // The core itself comes from a library file, yet the SQL function that loads one has to fail
    // on the same connection.
    EXPECT_THROW(db->query(QStringLiteral("SELECT load_extension('libm.so.6')")), DatabaseError);

    // The local book's connection never has the core.
    test::TestDatabase local;
    // The core registers powersync_rs_version(), so the error shows that the function does not
    // exist on the book's connection.
    EXPECT_THROW(
        local.run([](Connection &c) { c.query(QStringLiteral("SELECT powersync_rs_version()")); }),
        DatabaseError);
}

// Where the core comes from: beside the program in the package's library folder, and only
// from a file nobody else could have put there or changed.
TEST(SyncDatabase, TheCoreLoadsOnlyFromItsPlaceBesideTheProgramAndOnlyWhenTrusted)
{
    const QString installed = syncCoreLibraryPath();
    EXPECT_EQ(installed, QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                         QStringLiteral("/../lib/tarsin/libpowersync.so")));
    EXPECT_FALSE(SyncDatabase::probeCore().isEmpty());

    test::TempAppFolder folder;
    // The test works on a copy, whose permissions it can change without touching the installed
    // library.
    const QString copy = folder.filePath(QStringLiteral("core/libpowersync.so"));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("core"))));
    ASSERT_TRUE(QFile::copy(installed, copy));
    // The link points at the good copy, so its refusal below can only come from its being a link.
    ASSERT_TRUE(QFile::link(copy, folder.filePath(QStringLiteral("core/link.so"))));
    // Set up before the first override, because a failed ASSERT returns early and would otherwise
    // leave the override to later tests.
    const auto cleanUp = qScopeGuard([] { setSyncCoreLibraryOverride(std::nullopt); });
    setSyncCoreLibraryOverride(copy);
    // The plain copy opens, which makes it the baseline for the refusals that follow.
    EXPECT_NO_THROW(SyncEngine::openSyncDatabase(folder.path()));

    // Gives the error text of an attempt to open with that core, or an empty string if it opened.
    // The sync file is removed first, so each attempt starts without one.
    const auto refusal = [&folder](const QString &core) -> QString {
        setSyncCoreLibraryOverride(core);
        QFile::remove(folder.filePath(QStringLiteral("tarsin.powersync.sqlite")));
        try {
            SyncEngine::openSyncDatabase(folder.path());
        } catch (const DatabaseError &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    EXPECT_TRUE(refusal(folder.filePath(QStringLiteral("core/link.so")))
                    .contains(QStringLiteral("is not a regular file")));
    EXPECT_TRUE(refusal(folder.filePath(QStringLiteral("core/none.so")))
                    .startsWith(QStringLiteral("Could not load the sync client core: there is no "
                                               "file at")));
    // This is the same copy that was accepted above. Only the write permission for others is new,
    // so it must be the reason for the refusal.
    ASSERT_TRUE(QFile(copy).setPermissions(QFile(copy).permissions() | QFileDevice::WriteOther));
    EXPECT_TRUE(refusal(copy).contains(QStringLiteral("can be changed by other users")));
    // The probe has to refuse the same file as opening does.
    EXPECT_THROW(SyncDatabase::probeCore(), DatabaseError);

    setSyncCoreLibraryOverride(std::nullopt);
    EXPECT_EQ(syncCoreLibraryPath(), installed);
}

} // namespace
} // namespace tarsin
