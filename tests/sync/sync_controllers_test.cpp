#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"
#include "shared/app_log.h"
#include "shared/providers/provider_container.h"
#include "support/fake_sync_auth.h"
#include "support/sync_service_stand_in.h"
#include "support/sync_test_tokens.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"
#include "sync/sync_controller.h"
#include "sync/sync_database.h"
#include "sync/sync_device_files.h"
#include "sync/sync_engine.h"
#include "sync/sync_engine_controller.h"
#include "sync/sync_gate.h"
#include "sync/sync_mirror_controller.h"
#include "sync/sync_mirror_session.h"
#include "sync/sync_status_provider.h"
#include "sync/sync_token_source.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tarsin {
namespace {

// Pads n with zeros to 12 decimal digits, so 5 gives 00000000-0000-4000-8000-000000000005. An n of
// more than 12 digits would make the last group too long.
QString uuidOfSyncControllers(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// A container over a temporary app folder whose engine talks to the stand-in with a token the
// test makes; the gate is opened and closed through the real device files and a rebuild of
// the sync state, as the sync screens do it.
class ControllerTest : public ::testing::Test
{
protected:
    // With configured false the settings stay default-constructed, which is how a test gets a
    // program without a backend to talk to.
    explicit ControllerTest(bool configured = true)
    {
        service.acceptToken(test::shopToken(QStringLiteral("tok")), QStringLiteral("user-1"));
        SyncAccountSettings settings;
        if (configured)
            settings = {service.url().toString(), QStringLiteral("key"), service.url().toString()};
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            // The state's session is not what these tests are about: the engine's token
            // comes from the override below.
            syncAuthProvider.overrideWith(
                [](ProviderContainer &) { return std::make_unique<test::FakeSyncAuth>(); }),
            syncEngineSettingsProvider.overrideWith([settings](ProviderContainer &) {
                return std::make_unique<SyncAccountSettings>(settings);
            }),
            syncTokenSourceProvider.overrideWith(
                [this](ProviderContainer &) -> std::unique_ptr<SyncTokenSource> {
                    auto made = std::make_unique<test::TestSyncTokens>();
                    made->token = test::shopToken(QStringLiteral("tok"));
                    // Only borrowed: ownership leaves with the returned pointer, and tokens stays
                    // null until this factory has run.
                    tokens = made.get();
                    return made;
                }),
        });
    }
    ~ControllerTest() override
    {
        // Let the engine and the mirror stop and their pending work end before the container
        // goes, as closing the window does.
        if (container) {
            setGate(false, false);
            settle(200);
        }
        container.reset();
        // Waits for the log write to finish while the folder still exists; the members are
        // destroyed only after this body.
        appLog(QStringLiteral("test done")).waitForFinished();
    }

    // Writes the device files and rebuilds the state, and the gate with it.
    void setGate(bool registered, bool flag)
    {
        // Only setGate(true, true) opens the gate: without a registration it stays closed whatever
        // the flag says, and with one a false flag closes it as the kill switch.
        if (registered)
            SyncRegistrationStore().writeSyncRegistration({QStringLiteral("org-1"), QString()});
        else
            SyncRegistrationStore().deleteSyncRegistration();
        SyncKillSwitchStore().writeKillSwitchFlag(flag);
        // Must come after both files are written, so that the rebuilt state reads the new values
        // and not the old ones.
        container->invalidate(syncControllerProvider);
    }
    // Asks the container on each call instead of keeping a reference, so a test can check that the
    // controller is still the same object.
    SyncEngineController &engine() { return container->read(syncEngineControllerProvider); }
    // Dereferences without a check: the status has to hold a value already.
    SyncPhase phase() { return engine().status().value()->phase; }
    QString syncFile() const
    {
        // The "app" part is the subfolder that TempAppFolder installs as the support directory;
        // the two have to match.
        return folder.filePath(QStringLiteral("app/tarsin.powersync.sqlite"));
    }
    QString logText() const
    {
        // Waiting for a line of its own lets the earlier lines reach the disk first. Each call
        // therefore adds a "flush" line, so tests count particular texts and not all lines.
        appLog(QStringLiteral("flush")).waitForFinished();
        QString text;
        const QDir logs(folder.filePath(QStringLiteral("app/logs")));
        for (const QString &name : logs.entryList(QDir::Files)) {
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }
    // Spins the loop a while for things that must not happen.
    static void settle(int millis = 300)
    {
        // The condition is never true, so this always uses up the whole time while events are
        // still handled.
        test::spinUntil([] { return false; }, millis);
    }

    test::TempAppFolder folder;
    test::SyncServiceStandIn service;
    test::TestSyncTokens *tokens = nullptr;
    std::unique_ptr<ProviderContainer> container;
};

// Walks one container through closed, open, rebuilt, closed, open and disposed, checking the count
// of open sync files and the engine pointer at each stage.
TEST_F(ControllerTest, EngineFollowsTheGateAcrossRebuildsOfTheState)
{
    service.seedRow(QStringLiteral("parties"), uuidOfSyncControllers(1),
                    {{"name", "Seeded"}, {"org_id", "org-1"}, {"updated_at_ms", 1}});
    // The count is static, shared by the whole process, so the checks below compare with this
    // starting value and not with zero.
    const int openBefore = SyncDatabase::openCount();
    SyncEngineController &controller = engine();

    // Closed ("not enabled", then the kill switch): disabled, and the sync file never opened.
    settle();
    EXPECT_EQ(phase(), SyncPhase::disabled);
    setGate(true, false);
    settle();
    EXPECT_EQ(container->read(syncGateProvider).value()->reason, kSyncGateKillSwitch);
    EXPECT_EQ(phase(), SyncPhase::disabled);
    EXPECT_FALSE(QFile::exists(syncFile()));
    EXPECT_EQ(SyncDatabase::openCount(), openBefore);

    // Opened: one engine, one stream, synced.
    setGate(true, true);
    ASSERT_TRUE(test::spinUntil([&] { return phase() == SyncPhase::synced; }));
    EXPECT_EQ(SyncDatabase::openCount(), openBefore + 1);
    EXPECT_EQ(service.openStreams(), 1);
    SyncEngine *first = controller.currentEngine();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->database().queryOne(QStringLiteral("SELECT name FROM parties"))->text("name"),
              QStringLiteral("Seeded"));

    // A rebuild that gives the same decision keeps the engine; the controller survives it.
    container->invalidate(syncControllerProvider);
    settle();
    EXPECT_EQ(&engine(), &controller);
    EXPECT_EQ(controller.currentEngine(), first);
    EXPECT_EQ(phase(), SyncPhase::synced);
    EXPECT_EQ(SyncDatabase::openCount(), openBefore + 1);

    // Closed again: the engine disconnects and the file closes; then opened once more.
    setGate(false, true);
    // Here the registration goes while the flag stays on, the other way of closing than the kill
    // switch above.
    ASSERT_TRUE(test::spinUntil([&] { return phase() == SyncPhase::disabled; }));
    EXPECT_EQ(controller.currentEngine(), nullptr);
    EXPECT_EQ(SyncDatabase::openCount(), openBefore);
    // The service notices the dropped connection in its own time, so this is polled, while the
    // file count above is right as soon as the phase is disabled.
    ASSERT_TRUE(test::spinUntil([&] { return service.openStreams() == 0; }));
    setGate(true, true);
    ASSERT_TRUE(test::spinUntil([&] { return phase() == SyncPhase::synced; }));
    EXPECT_EQ(SyncDatabase::openCount(), openBefore + 1);
    ASSERT_TRUE(test::spinUntil([&] { return service.openStreams() == 1; }));

    // Disposing the container closes everything.
    container.reset();
    // Checked without spinning the loop: the file has to be closed by the time reset returns.
    EXPECT_EQ(SyncDatabase::openCount(), openBefore);
}

TEST_F(ControllerTest, AnEngineThatCannotOpenShowsTheFailure)
{
    // Replaces the fixture's working settings before the gate first opens, so the engine's only
    // start meets the bad endpoint. The missing file below shows that it fails before opening
    // anything.
    container->addOverride(syncEngineSettingsProvider.overrideWith([](ProviderContainer &) {
        return std::make_unique<SyncAccountSettings>(
            SyncAccountSettings{QStringLiteral("https://backend.example"), QStringLiteral("key"),
                                QStringLiteral("http://sync.example")});
    }));
    setGate(true, true);
    ASSERT_TRUE(test::spinUntil([&] { return phase() == SyncPhase::error; }));
    EXPECT_TRUE(engine().status().value()->error->contains(QStringLiteral("endpoint")));
    EXPECT_EQ(engine().status().value()->pending, 0);
    EXPECT_FALSE(QFile::exists(syncFile()));
    EXPECT_EQ(engine().currentEngine(), nullptr);
}

TEST_F(ControllerTest, StatusProviderGivesTheEngineSnapshotAndKeepsTheMirror)
{
    // A value that has not arrived yet must read as disabled, so that a screen has something to
    // show from the start.
    LiveValue<SyncStatusSnapshot> loading;
    EXPECT_EQ(readSyncStatus(loading), SyncStatusSnapshot::disabledSnapshot());

    auto &status = container->read(syncStatusProvider);
    // Nothing in this test has read the mirror controller, so it can exist only because reading
    // the status provider created it.
    EXPECT_TRUE(container->exists(syncMirrorControllerProvider));
    EXPECT_EQ(status.value()->phase, SyncPhase::disabled);
    setGate(true, true);
    ASSERT_TRUE(test::spinUntil([&] { return status.value()->phase == SyncPhase::synced; }));
    EXPECT_EQ(*status.value(), *engine().status().value());
    EXPECT_TRUE(status.value()->lastSynced.has_value());
    setGate(true, false);
    ASSERT_TRUE(test::spinUntil([&] { return status.value()->phase == SyncPhase::disabled; }));
    EXPECT_EQ(status.value()->pending, 0);
}

// Follows rows both ways, seeded on the service and inserted in the local book, then checks when
// the session is kept and when it is replaced.
TEST_F(ControllerTest, MirrorRunsWhileTheGateAllowsAndSurvivesRebuilds)
{
    service.seedRow(QStringLiteral("parties"), uuidOfSyncControllers(5),
                    {{"name", "From the other counter"},
                     {"org_id", "org-1"},
                     {"updated_at_ms", 1000},
                     {"created_at_ms", 1000}});
    SyncMirrorController &mirror = container->read(syncMirrorControllerProvider);
    AppDatabase &local = container->read(appDatabaseProvider);
    // Counts on the database worker while the event loop runs. Comparing with exactly 1 would also
    // catch a row pulled in twice.
    auto localCount = [&](const QString &uuid) {
        return test::await(local.run([uuid](Connection &c) {
            return c
                .queryOne(QStringLiteral("SELECT count(*) AS n FROM parties WHERE uuid = ?"),
                          {uuid})
                ->intValue("n");
        }));
    };
    setGate(true, true);
    ASSERT_TRUE(test::spinUntil([&] { return mirror.session() != nullptr; }));
    // The series is empty because setGate writes the registration with an empty second field.
    EXPECT_TRUE(logText().contains(QStringLiteral("sync mirror: STARTED (org=org-1, series=\"\")")))
        << logText().toStdString();
    ASSERT_TRUE(test::spinUntil([&] { return localCount(uuidOfSyncControllers(5)) == 1; }));

    // A local sale of a party goes up through the engine.
    const QString mine = test::await(local.run([](Connection &c) {
        PartiesCompanion party;
        party.name = QStringLiteral("Counter one party");
        // The companion sets no uuid, so the one the book gave the row is read back by its id to
        // look for it on the service.
        const std::int64_t id = insert(c, party);
        return c.queryOne(QStringLiteral("SELECT uuid FROM parties WHERE id = ?"), {id})
            ->text("uuid");
    }));
    ASSERT_TRUE(
        test::spinUntil([&] { return service.row(QStringLiteral("parties"), mine).has_value(); }));

    // A rebuild with the same decision leaves the session alone; a download is pulled.
    SyncMirrorSession *session = mirror.session();
    container->invalidate(syncControllerProvider);
    settle();
    EXPECT_EQ(mirror.session(), session);
    // Newer than this device's own rows, as another device's edit made now would be.
    const std::int64_t later = QDateTime::currentMSecsSinceEpoch() + 60'000;
    service.seedRow(QStringLiteral("parties"), uuidOfSyncControllers(6),
                    {{"name", "Later"},
                     {"org_id", "org-1"},
                     {"updated_at_ms", later},
                     {"created_at_ms", later}});
    ASSERT_TRUE(test::spinUntil([&] { return localCount(uuidOfSyncControllers(6)) == 1; }));

    // Closed: the session stops before the engine's file closes; reopened: a new session.
    setGate(true, false);
    ASSERT_TRUE(test::spinUntil([&] { return mirror.session() == nullptr; }));
    // Not polled: once the session is gone, the engine must be gone too.
    EXPECT_EQ(engine().currentEngine(), nullptr);
    setGate(true, true);
    // Checks only that a session exists; comparing with the old pointer would prove nothing, since
    // a new object may get the freed address.
    ASSERT_TRUE(test::spinUntil([&] { return mirror.session() != nullptr; }));
}

// TEST_F default-constructs its fixture, so this subclass is what passes false to the base.
class UnconfiguredTest : public ControllerTest
{
protected:
    UnconfiguredTest()
        : ControllerTest(false)
    {
    }
};

TEST_F(UnconfiguredTest, NoEngineStartsAndTheMirrorRetriesThenGivesUp)
{
    SyncMirrorController &mirror = container->read(syncMirrorControllerProvider);
    // Set before the gate opens so that the first retry uses it too: 20 retries at 5 ms take about
    // 100 ms in place of 40 s. The log text goes on saying "in 2s".
    mirror.setRetryIntervalForTests(5);
    setGate(true, true);
    const QString gaveUp = QStringLiteral("sync mirror: giving up after 20 retries — backend not "
                                          "open yet (re-armed on the next gate/engine change)");
    ASSERT_TRUE(test::spinUntil([&] { return logText().contains(gaveUp); }));
    const QString log = logText();
    for (int attempt = 1; attempt <= 20; ++attempt) {
        SCOPED_TRACE(attempt);
        // The slash after the number keeps attempt 1 from also matching "retry 10/20" and the rest
        // of the teens.
        EXPECT_EQ(
            log.count(QStringLiteral("sync mirror: not ready (backend not open yet) — retry ") +
                      QString::number(attempt) + QStringLiteral("/20 in 2s")),
            1);
    }
    EXPECT_EQ(log.count(QStringLiteral("sync mirror: not ready")), 20);
    // About twenty intervals of 5 ms, long enough for a retry after the giving up to show itself
    // in the count.
    settle(100);
    EXPECT_EQ(logText().count(QStringLiteral("sync mirror: not ready")), 20);
    EXPECT_EQ(engine().status().value()->phase, SyncPhase::disabled);
    EXPECT_FALSE(QFile::exists(syncFile()));

    // The next gate decision re-arms it with the count back at 0.
    setGate(true, false);
    // Gives the closed decision time to arrive by itself before the gate opens again.
    settle(50);
    setGate(true, true);
    // The log keeps the first round, so a full second round makes 20 + 20 = 40 lines.
    ASSERT_TRUE(test::spinUntil(
        [&] { return logText().count(QStringLiteral("sync mirror: not ready")) == 40; }));
}

// The source reads both callbacks' variables by reference, so assigning state or refreshed changes
// what it sees on its next call.
TEST(SessionTokenSource, FollowsTheStateAndTakesARefreshOnlyWhenItIsNew)
{
    const SyncSession a{QStringLiteral("token-a"), QStringLiteral("r"), QStringLiteral("u1"),
                        QStringLiteral("a@x")};
    std::optional<SyncSession> state;
    std::function<std::optional<SyncSession>()> refreshed;
    SessionSyncTokenSource tokens([&] { return state; },
                                  [&]() -> QCoro::Task<std::optional<SyncSession>> {
                                      // Thrown inside a coroutine, this surfaces where the source
                                      // awaits the task, and the source has to turn it into a
                                      // plain false.
                                      if (!refreshed)
                                          throw std::runtime_error("not initialised");
                                      co_return refreshed();
                                  });
    auto refresh = [&] {
        bool done = false;
        bool result = false;
        // The coroutine reaches its captures through the lambda object, so run is a named local
        // that outlives the spinning below; a temporary would leave them dangling.
        auto run = [&]() -> QCoro::Task<void> {
            result = co_await tokens.refreshSyncSession();
            done = true;
        };
        auto task = run();
        EXPECT_TRUE(test::spinUntil([&] { return done; }));
        return result;
    };

    EXPECT_FALSE(tokens.currentSyncAccessToken());
    EXPECT_FALSE(refresh()); // signed out
    state = a;
    EXPECT_EQ(tokens.currentSyncAccessToken(), QStringLiteral("token-a"));
    EXPECT_EQ(tokens.currentSyncUserId(), QStringLiteral("u1"));
    EXPECT_FALSE(refresh()); // the account side throws: no refresh possible
    refreshed = [&] { return std::optional<SyncSession>(a); };
    EXPECT_FALSE(refresh()); // the same token again
    refreshed = [&] {
        SyncSession b = a;
        b.accessToken = QStringLiteral("token-b");
        return std::optional<SyncSession>(b);
    };
    // state still holds token-a here, so the token-b read next must be one the source kept from
    // the refresh.
    EXPECT_TRUE(refresh());
    EXPECT_EQ(tokens.currentSyncAccessToken(), QStringLiteral("token-b"));
    // A new session in the state wins over the refreshed one; a sign-out leaves nothing.
    state->accessToken = QStringLiteral("token-c");
    EXPECT_EQ(tokens.currentSyncAccessToken(), QStringLiteral("token-c"));
    state.reset();
    EXPECT_FALSE(tokens.currentSyncAccessToken());
}

} // namespace
} // namespace tarsin
