#include "database/database_error.h"
#include "support/temp_app_folder.h"
#include "support/test_database.h"
#include "sync/sync_database.h"
#include "sync/sync_engine.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

TEST(SyncDatabase, CoreOwnsViewsAndUploadQueue)
{
    test::TempAppFolder folder;
    auto db = SyncEngine::openSyncDatabase(folder.path());
    EXPECT_TRUE(db->coreVersion().startsWith(QStringLiteral("0.5.")));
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
    db = SyncEngine::openSyncDatabase(folder.path());
    EXPECT_EQ(db->pendingUploadCount(), 1);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("tarsin.powersync.sqlite"))));
}

TEST(SyncDatabase, NoConnectionCanLoadExtensionsFromSql)
{
    test::TempAppFolder folder;
    auto db = SyncEngine::openSyncDatabase(folder.path());
    EXPECT_THROW(db->query(QStringLiteral("SELECT load_extension('libm.so.6')")), DatabaseError);

    // The local book's connection never has the core.
    test::TestDatabase local;
    EXPECT_THROW(
        local.run([](Connection &c) { c.query(QStringLiteral("SELECT powersync_rs_version()")); }),
        DatabaseError);
}

} // namespace
} // namespace tarsin
