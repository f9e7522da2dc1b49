/*
 * Kills a sync device running in a child process, then reopens its folder in this process and
 * checks that the book and the service agree. Each test starts the service, lets the child run
 * until the service has seen its traffic, kills it, and builds a Restarted that wires book, sync
 * file, engine and mirror the way the child did. What passes from the child to Restarted is the
 * folder on disk, while the service keeps running across the kill. The child has to be gone before
 * the folder is opened again, so killChild waits for its end.
 */
#include "database/app_database.h"
#include "support/sync_service_stand_in.h"
#include "support/sync_test_tokens.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"
#include "sync/sync_database.h"
#include "sync/sync_engine.h"
#include "sync/sync_mirror_session.h"
#include "sync/sync_upload_connector.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace tarsin {
namespace {

// Pads n with zeros to 12 decimal digits as the last group, so 77 gives
// 00000000-0000-4000-8000-000000000077 and different numbers give different ids.
QString uuidOfSyncCrash(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Runs the device in-process on the same folder after the child was killed, until it has
// nothing left to send and has pulled everything.
struct Restarted
{
    // Each object is built after the ones it is handed: the token first, then the sync file and
    // writer, the connector on the writer, the engine on all of these.
    Restarted(const QString &folder, test::SyncServiceStandIn &service)
        : local([folder] { return folder; })
    {
        tokens.token = test::shopToken(QStringLiteral("tok"));
        remote = SyncEngine::openSyncDatabase(folder);
        writer = std::make_unique<SyncRestWriter>(service.url(), QStringLiteral("key"), tokens);
        connector = std::make_unique<SyncUploadConnector>(*writer);
        engine = std::make_unique<SyncEngine>(*remote, service.url(), tokens, *connector);
        engine->setBackoff(20, 100);
        mirror =
            std::make_unique<SyncMirrorSession>(local, *remote, QStringLiteral("org-1"), QString());
        // The two signals close the loop: rows pushed by the mirror start an upload, and a
        // completed sync starts a pull into the book. Both are connected before the engine, so an
        // early signal is not missed.
        QObject::connect(mirror.get(), &SyncMirrorSession::pushed, engine.get(),
                         &SyncEngine::triggerUpload);
        QObject::connect(engine.get(), &SyncEngine::syncCompleted, mirror.get(),
                         &SyncMirrorSession::requestMirrorPull);
        engine->connectSyncEngine();
        // The start is not awaited, so the constructor can return while it is still under way.
        // settled() covers this by asking for isRunning() first.
        auto task = mirror->startMirrorSession();
        Q_UNUSED(task);
    }
    ~Restarted()
    {
        // The mirror and the engine work on the book and the sync file, so they go while both are
        // still open. The book is closed last, and the wait lets that finish before the members
        // are destroyed.
        mirror.reset();
        engine.reset();
        test::await(local.close());
    }
    bool settled()
    {
        // No single condition is enough: the upload queue is also empty while the mirror still has
        // rows to push, and the engine can be synced while the mirror has yet to merge what came
        // down.
        return mirror->isRunning() && mirror->isIdle() && remote->pendingUploadCount() == 0 &&
               engine->snapshot().phase == SyncPhase::synced;
    }
    std::int64_t parties(const QString &where = QStringLiteral("1"))
    {
        // The condition goes into the statement as SQL text. The default "1" is true for every
        // row, so it counts the whole table, rows marked deleted included.
        return test::await(local.run([where](Connection &c) {
            return c
                .queryOne(QStringLiteral("SELECT count(*) AS n, count(DISTINCT uuid) AS d "
                                         "FROM parties WHERE ") +
                          where)
                ->intValue("n");
        }));
    }

    AppDatabase local;
    test::TestSyncTokens tokens;
    std::unique_ptr<SyncDatabase> remote;
    std::unique_ptr<SyncRestWriter> writer;
    std::unique_ptr<SyncUploadConnector> connector;
    std::unique_ptr<SyncEngine> engine;
    std::unique_ptr<SyncMirrorSession> mirror;
};

// SIGKILL cannot be caught, so the child runs no destructors and closes nothing itself. Call this
// on a running child, because processId() is 0 for one that has ended.
void killChild(QProcess &child)
{
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    // Once the process has ended, the system has released its file locks and the folder can be
    // opened here.
    child.waitForFinished(5000);
}

TEST(SyncCrash, KilledDuringUploadLosesNothingAndSendsNothingTwice)
{
    test::SyncServiceStandIn service;
    service.acceptToken(test::shopToken(QStringLiteral("tok")), QStringLiteral("owner"));
    test::TempAppFolder folder;
    QProcess child;
    child.start(QStringLiteral(TARSIN_SYNC_CRASH_DEVICE),
                {folder.path(), service.url().toString(), test::shopToken(QStringLiteral("tok")),
                 QStringLiteral("write")});
    ASSERT_TRUE(child.waitForStarted());
    // The child adds a party every 20 ms, so after more than 20 writes on the service it is still
    // committing and uploading when the kill comes.
    ASSERT_TRUE(test::spinUntil([&] { return service.restWrites() > 20; }, 60000));
    killChild(child);

    Restarted device(folder.path(), service);
    ASSERT_TRUE(test::spinUntil([&] { return device.settled(); }, 90000))
        << device.engine->snapshot().toString().toStdString() << " running "
        << device.mirror->isRunning() << " idle " << device.mirror->isIdle();
    // The expected number is read from the book, since the child may have committed parties it had
    // no time to report. Fewer rows on the service would mean a lost commit, more would mean one
    // sent again as a new row.
    const std::int64_t local = device.parties();
    EXPECT_GT(local, 0);
    EXPECT_EQ(service.rowCount(QStringLiteral("parties")), local);
}

TEST(SyncCrash, KilledDuringPullConvergesAfterRestart)
{
    test::SyncServiceStandIn service;
    service.acceptToken(test::shopToken(QStringLiteral("tok")), QStringLiteral("owner"));
    std::vector<std::pair<QString, nlohmann::ordered_json>> rows;
    for (int i = 1; i <= 20000; ++i) {
        rows.push_back({uuidOfSyncCrash(i),
                        {{"name", "P" + std::to_string(i)},
                         {"type", "customer"},
                         {"org_id", "org-1"},
                         {"created_at_ms", i},
                         {"updated_at_ms", i}}});
    }
    service.seedRows(QStringLiteral("parties"), rows);
    // The delay on each line stretches the download, so that the kill can land inside it.
    service.setLineDelayMillis(5);
    test::TempAppFolder folder;
    QProcess child;
    // Any word but "write" leaves the child's timer stopped, so this child adds nothing and only
    // pulls.
    child.start(QStringLiteral(TARSIN_SYNC_CRASH_DEVICE),
                {folder.path(), service.url().toString(), test::shopToken(QStringLiteral("tok")),
                 QStringLiteral("pull")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(test::spinUntil([&] { return service.streamRequests() > 0; }, 30000));
    // At 5 ms a line, 60 ms lets about a dozen lines through after the first stream request.
    QTest::qWait(60);
    killChild(child);
    service.setLineDelayMillis(0);

    Restarted device(folder.path(), service);
    // The row count is asked for along with settled(), so the wait ends only when all 20,000 rows
    // are in the book.
    ASSERT_TRUE(
        test::spinUntil([&] { return device.settled() && device.parties() == 20000; }, 60000));
    // One row picked by name must be there exactly once, which a repeated pull could break by
    // inserting it again.
    EXPECT_EQ(device.parties(QStringLiteral("name = 'P77'")), 1);
    EXPECT_EQ(device.remote->pendingUploadCount(), 0);
}

} // namespace
} // namespace tarsin
