#include "support/sync_service_stand_in.h"
#include "support/sync_test_tokens.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"
#include "sync/sync_database.h"
#include "sync/sync_engine.h"
#include "sync/sync_status.h"
#include "sync/sync_upload_connector.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

// The cases fix which sign wins when several hold: an upload error beats 2 queued changes, a
// missing connection beats 5 queued changes, and a running download beats never having synced.
TEST(SyncStatus, OnePhaseFromTheLibraryStatus)
{
    struct Case
    {
        const char *name;
        SyncLibraryStatus status;
        std::int64_t pending;
        SyncPhase phase;
    };
    // Fields not set here keep their defaults, so the cases differ only in these four.
    auto status = [](bool connected, bool downloading, bool hasSynced,
                     std::optional<QString> uploadError = std::nullopt) {
        SyncLibraryStatus s;
        s.connected = connected;
        s.downloading = downloading;
        s.hasSynced = hasSynced;
        s.uploadError = uploadError;
        return s;
    };
    const SyncLibraryStatus synced = status(true, false, true);
    const SyncLibraryStatus uploadError = status(true, false, false, QStringLiteral("boom"));
    const Case cases[] = {
        {"connected idle synced", synced, 0, SyncPhase::synced},
        {"connected never synced", status(true, false, false), 0, SyncPhase::offline},
        {"queued changes", synced, 3, SyncPhase::syncing},
        {"downloading", status(true, true, false), 0, SyncPhase::syncing},
        {"upload error", uploadError, 2, SyncPhase::error},
        {"not connected with queue", status(false, false, true), 5, SyncPhase::offline},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SyncStatusSnapshot snapshot = syncStatusFromLibrary(c.status, c.pending);
        EXPECT_EQ(snapshot.phase, c.phase);
        EXPECT_EQ(snapshot.pending, c.pending);
    }
    EXPECT_EQ(syncStatusFromLibrary(uploadError, 2).error, QStringLiteral("boom"));
    // Pins the whole text, with absent values written as null.
    EXPECT_EQ(SyncStatusSnapshot::disabledSnapshot().toString(),
              QStringLiteral("SyncStatusSnapshot(SyncPhase.disabled, lastSynced=null, pending=0, "
                             "setAside=0, error=null)"));
    // With 4 changes waiting the snapshot would be syncing. The copy replaces the phase but has to
    // keep the count.
    const auto failed =
        copySyncStatusAsError(syncStatusFromLibrary(synced, 4), QStringLiteral("x"));
    EXPECT_EQ(failed.phase, SyncPhase::error);
    EXPECT_EQ(failed.pending, 4);
}

// Seeding and lookup share this mapping, so a test finds a row by its number: 7 gives an id ending
// in 000000000007.
QString uuidOf(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// The writer and the connector are built by their member initializers, before the constructor body
// runs, so they exist when the engine is given the connector. The body sets the token and
// registers it with the service before any connection is made.
class EngineTest : public ::testing::Test
{
protected:
    EngineTest()
    {
        tokens.token = test::shopToken(QStringLiteral("tok"));
        service.acceptToken(tokens.token, tokens.userId);
        db = SyncEngine::openSyncDatabase(folder.path());
        engine = std::make_unique<SyncEngine>(*db, service.url(), tokens, connector);
        engine->setBackoff(50, 400);
    }
    // The engine uses the database, the tokens and the connector, so it goes while they still
    // exist.
    ~EngineTest() override { engine.reset(); }

    // Numbers start at 1 on each call, so a second call names the same ids again and adds no new
    // parties.
    void seedParties(int count)
    {
        std::vector<std::pair<QString, nlohmann::ordered_json>> rows;
        for (int i = 1; i <= count; ++i) {
            rows.push_back({uuidOf(i),
                            {{"name", "Party " + std::to_string(i)},
                             {"org_id", "org-1"},
                             {"updated_at_ms", i}}});
        }
        service.seedRows(QStringLiteral("parties"), rows);
    }
    // Counts the rows visible in the sync file. There is no book in these tests.
    std::int64_t parties()
    {
        return db->queryOne(QStringLiteral("SELECT count(*) AS n FROM parties"))->intValue("n");
    }

    test::TempAppFolder folder;
    test::SyncServiceStandIn service;
    test::TestSyncTokens tokens;
    std::unique_ptr<SyncDatabase> db;
    SyncRestWriter writer{service.url(), QStringLiteral("key"), tokens};
    SyncUploadConnector connector{writer};
    std::unique_ptr<SyncEngine> engine;
};

TEST_F(EngineTest, DownloadsACheckpointAndReportsSynced)
{
    seedParties(2500);
    engine->connectSyncEngine();
    ASSERT_TRUE(test::spinUntil([&] { return engine->snapshot().phase == SyncPhase::synced; }));
    EXPECT_EQ(parties(), 2500);
    EXPECT_TRUE(engine->snapshot().lastSynced.has_value());
    EXPECT_EQ(db->queryOne(QStringLiteral("SELECT name FROM parties WHERE id = ?"), {uuidOf(7)})
                  ->text("name"),
              QStringLiteral("Party 7"));

    // A later write on the service arrives on the open stream.
    service.seedRow(QStringLiteral("parties"), uuidOf(9000),
                    {{"name", "Late"}, {"updated_at_ms", 1}});
    // Number 9000 lies outside the seeded 1 to 2500, so it is a new row and makes 2501. Nothing
    // reconnects in between, so it has to come over the running connection.
    ASSERT_TRUE(test::spinUntil([&] { return parties() == 2501; }));

    engine->disconnectSyncEngine();
    // Checked with no wait, so disconnecting must have updated the snapshot by the time it
    // returns.
    EXPECT_EQ(engine->snapshot().phase, SyncPhase::offline);
}

TEST_F(EngineTest, StreamFaultsNeverApplyAPartialCheckpoint)
{
    // The fault is set before the engine connects and healed after its effect has been checked. A
    // case with an empty heal either ends by itself or is reset at the end of the loop.
    struct Case
    {
        const char *name;
        std::function<void(test::SyncServiceStandIn &)> fault;
        std::function<void(test::SyncServiceStandIn &)> heal;
    };
    // The first case fails two streams and the bad checksum hits one checkpoint, so a later retry
    // gets through. Dropped streams go on until -1 turns them off.
    const Case cases[] = {
        {"500", [](auto &s) { s.failStreams(2, 500); }, [](auto &) {}},
        {"dropped mid-stream", [](auto &s) { s.dropStreamsAfterLines(2); },
         [](auto &s) { s.dropStreamsAfterLines(-1); }},
        {"bad checksum", [](auto &s) { s.corruptNextCheckpoint(); }, [](auto &) {}},
        {"slow", [](auto &s) { s.setLineDelayMillis(30); }, [](auto &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The engine goes before the database it uses, and the file is deleted, so each case
        // starts empty. Rows left from the case before would hide a checkpoint applied in part.
        engine.reset();
        db.reset();
        QFile::remove(folder.filePath(QStringLiteral("tarsin.powersync.sqlite")));
        db = SyncEngine::openSyncDatabase(folder.path());
        engine = std::make_unique<SyncEngine>(*db, service.url(), tokens, connector);
        // A longer first wait than the fixture's 50 leaves time to check the still empty database
        // between the failure and the retry.
        engine->setBackoff(200, 400);
        // The service outlives the cases, so it is seeded in the first one and the later ones
        // download the same rows.
        if (service.lastOpId() == 0)
            seedParties(3000);
        c.fault(service);
        const std::int64_t total = service.rowCount(QStringLiteral("parties"));
        bool partial = false;
        bool sawFault = false;
        // The rows are counted at each snapshot change. With 3000 on the service, 0 and 3000 are
        // fine, while a count such as 1200 marks the checkpoint as applied in part.
        QObject::connect(engine.get(), &SyncEngine::snapshotChanged, engine.get(),
                         [&](const SyncStatusSnapshot &s) {
                             const auto n = parties();
                             partial = partial || (n != 0 && n != total);
                             sawFault = sawFault || s.phase == SyncPhase::error;
                         });
        engine->connectSyncEngine();
        // A slow stream brings no error and only takes longer, so there is no failure to wait for.
        if (std::string(c.name) != "slow") {
            ASSERT_TRUE(test::spinUntil([&] { return sawFault; }));
            EXPECT_EQ(parties(), 0);
            ASSERT_TRUE(engine->snapshot().error.has_value());
        }
        c.heal(service);
        // Nobody reconnects the engine here, so reaching synced shows that it retries by itself.
        ASSERT_TRUE(
            test::spinUntil([&] { return engine->snapshot().phase == SyncPhase::synced; }, 20000));
        EXPECT_EQ(parties(), total);
        EXPECT_FALSE(partial);
        service.setLineDelayMillis(0);
    }
}

TEST_F(EngineTest, UploadsQueuedChangesAndConfirmsThem)
{
    engine->connectSyncEngine();
    // The service holds no rows yet, so an open connection is enough to go on. Synced is accepted
    // as well.
    ASSERT_TRUE(test::spinUntil([&] {
        return engine->snapshot().phase == SyncPhase::synced || engine->libraryStatus().connected;
    }));
    db->execute(
        QStringLiteral("INSERT INTO parties (id, name, org_id, updated_at_ms) VALUES (?, 'Mine', "
                       "'org-1', 3)"),
        {uuidOf(1)});
    // The insert went straight into the sync file, so the engine has to be told. On a full device
    // the mirror's pushed signal does this.
    engine->triggerUpload();
    ASSERT_TRUE(test::spinUntil(
        [&] { return service.row(QStringLiteral("parties"), uuidOf(1)).has_value(); }));
    // The row on the service shows that the upload arrived. The phase turns to synced only once
    // the queue is empty too.
    ASSERT_TRUE(test::spinUntil([&] { return engine->snapshot().phase == SyncPhase::synced; }));
    EXPECT_EQ(engine->snapshot().pending, 0);
    // The confirmed write is kept, not rolled back by the next checkpoint.
    EXPECT_EQ(parties(), 1);
}

TEST_F(EngineTest, FailedUploadStaysQueuedAndIsRetried)
{
    engine->connectSyncEngine();
    // Two writes are answered with 503, so the change gets through on the third try at the
    // earliest.
    service.failRestWrites(2, 503);
    db->execute(
        QStringLiteral("INSERT INTO parties (id, name, org_id, updated_at_ms) VALUES (?, 'Mine', "
                       "'org-1', 3)"),
        {uuidOf(1)});
    engine->triggerUpload();
    ASSERT_TRUE(test::spinUntil([&] { return engine->snapshot().phase == SyncPhase::error; }));
    // The failed entry is still counted, so a refused upload has not been taken off the queue.
    EXPECT_EQ(engine->snapshot().pending, 1);
    // There is no second triggerUpload(), so the row can only arrive through the engine's own
    // retry.
    ASSERT_TRUE(test::spinUntil(
        [&] { return service.row(QStringLiteral("parties"), uuidOf(1)).has_value(); }));
    ASSERT_TRUE(test::spinUntil([&] { return engine->snapshot().phase == SyncPhase::synced; }));
}

} // namespace
} // namespace tarsin
