#include "shared/providers/provider_subscriptions.h"
#include "sync/sync_startup_resume.h"

#include "sync_account_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

const QString kStarted = QStringLiteral("sync resume-on-startup: engine started");
const QString kSkipped = QStringLiteral("sync resume-on-startup skipped");
const QString kRelinkText = QStringLiteral(
    "This device can’t re-link to Cloud Sync automatically: its invoice series conflicts with "
    "bills already issued here. Turn sync off and on again to re-link, or contact support. "
    "Your data stays safe on this device.");

// The program's start on the device: a fresh backend client, a root view and its list.
class Start final
{
public:
    // The session and files must be in place before this runs, because the constructor launches
    // the resume itself.
    explicit Start(SyncDevice &device)
        : m_device(device)
    {
        device.useBackend();
        m_root = std::make_unique<QObject>();
        resumeSyncOnStartup(device.container(), m_root.get(), m_subscriptions);
    }
    // Destroying the root while the resume is still waiting imitates a window closed during
    // startup.
    void closeRoot() { m_root.reset(); }
    // The resume's end shows as its log line.
    bool waitForLog(const QString &line) const
    {
        return spinUntil([&] { return todaysLog().contains(line); });
    }

    // Only a reference, so the device has to be declared before the Start and thereby outlive it.
    SyncDevice &m_device;
    std::unique_ptr<QObject> m_root;
    // Declared after m_root and therefore destroyed before it, so the subscriptions go while the
    // root still exists.
    ProviderSubscriptions m_subscriptions;
};

// Blocks until the save has finished, so a Start made on the next line finds the session.
void storeSession(SyncDevice &device, const SyncSession &session)
{
    QCoro::waitFor(SyncSessionStore(device.secure()).saveSyncSession(session));
}

// Expects a successful sign-in reply with both tokens and the user's id. The address is not taken
// from the reply, so this fits only sign-ins made for kOwner.
SyncSession sessionOf(const nlohmann::json &reply)
{
    return {QString::fromStdString(reply["access_token"].get<std::string>()),
            QString::fromStdString(reply["refresh_token"].get<std::string>()),
            QString::fromStdString(reply["user"]["id"].get<std::string>()), kOwner};
}

// Asks the registration store rather than the controller's state, which lets a test tell a stored
// registration from one that is merely shown. It is empty when there is none.
std::optional<SyncRegistration> registrationOfSyncResume(SyncDevice &device)
{
    return device.container().read(syncRegistrationStoreProvider).loadSyncRegistration();
}

TEST(SyncResume, WithoutAStoredSessionNothingRunsAtStart)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    Start start(device);
    // The condition can never hold, so this just runs the event loop until the limit of 50, giving
    // an unwanted resume the chance to show itself.
    spinUntil([] { return false; }, 50);
    EXPECT_FALSE(isBackendInitialized());
    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_FALSE(todaysLog().contains(QStringLiteral("resume-on-startup")));
    // Asks with exists because read would build the controller and so spoil the check.
    EXPECT_FALSE(device.container().exists(syncControllerProvider));
}

// No keyring (a machine without a desktop session): a start without sync, not an error.
TEST(SyncResume, AnUnreadableSecureStoreIsAStartWithoutSync)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    // Reading the session now fails, yet the resume must report it as no stored session, without
    // an error entry.
    device.secure().setFailure(QStringLiteral("Cannot autolaunch D-Bus without X11 $DISPLAY"));
    Start start(device);
    ASSERT_TRUE(start.waitForLog(QStringLiteral("sync resume-on-startup: no stored session")));
    const QString log = todaysLog();
    EXPECT_FALSE(log.contains(QStringLiteral("error:")));
    EXPECT_FALSE(log.contains(kSkipped));
    EXPECT_FALSE(isBackendInitialized());
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST(SyncResume, ARegisteredDeviceComesUpEnabledWithItsSessionRefreshed)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    const QString org = backend.openShopFor(kOwner);
    const SyncSession stored = sessionOf(backend.signIn(kOwner));
    storeSession(device, stored);
    // With a registration already on the device, the resume needs only the token exchange; the
    // checks below expect one such request and no registration call.
    SyncRegistrationStore([&] {
        return device.ensuredFolder();
    }).writeSyncRegistration({org, QStringLiteral("B")});
    Start start(device);
    ASSERT_TRUE(start.waitForLog(kStarted));
    EXPECT_TRUE(isBackendInitialized());
    EXPECT_EQ(backend.requestsTo(QStringLiteral("/auth/v1/token")).size(), 1);
    EXPECT_TRUE(backend.requestsTo(QStringLiteral("/functions/v1/register-sync-device")).isEmpty());
    const SyncState state = device.state();
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.orgId, org);
    EXPECT_EQ(state.series, QStringLiteral("B"));
    ASSERT_TRUE(state.session);
    // A different access token shows that the state holds the exchanged session and not the one
    // read from the store.
    EXPECT_NE(state.session->accessToken, stored.accessToken);
}

TEST(SyncResume, AnUnregisteredDeviceWhoseTokenNamesAShopIsRegisteredAgain)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    device.createProfile();
    // The shop is opened before the sign-in so that the token can name it; that claim is what the
    // resume registers the device with.
    const QString org = backend.openShopFor(kOwner);
    storeSession(device, sessionOf(backend.signIn(kOwner)));
    Start start(device);
    ASSERT_TRUE(start.waitForLog(kStarted));
    const auto calls = backend.requestsTo(QStringLiteral("/functions/v1/register-sync-device"));
    ASSERT_EQ(calls.size(), 1);
    const SyncState state = device.state();
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.relinkRequired);
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(state.orgId, org);
    EXPECT_EQ(registrationOfSyncResume(device), (SyncRegistration{org, QString()}));
    EXPECT_EQ(device.fileBytes(QStringLiteral("sync.enabled")), "1");
}

TEST(SyncResume, ASeriesConflictAsksForARelinkAndWritesNothing)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    device.createProfile();
    // This invoice was issued while the device had no series. The backend's later answer of series
    // "B" then conflicts with a number already in use.
    await(device.db().run([](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO invoices (uuid, created_at, updated_at, "
                                 "invoice_type, invoice_number, invoice_date) VALUES ('i', 1, 1, "
                                 "'sales', 'INV/2025-26/0001', 1750000000000)"));
    }));
    const QString org = backend.openShopFor(kOwner);
    // The backend answers 200, so the conflict has to be found on the device and not through a
    // refused request.
    backend.setCannedAnswer(
        QStringLiteral("/functions/v1/register-sync-device"), 200,
        QByteArray::fromStdString(
            nlohmann::json{{"orgId", org.toStdString()}, {"series", "B"}}.dump()));
    storeSession(device, sessionOf(backend.signIn(kOwner)));
    // A successful re-link leaves this flag at "1", so starting from "0" makes an unwanted write
    // visible.
    SyncKillSwitchStore([&] { return device.ensuredFolder(); }).writeKillSwitchFlag(false);
    Start start(device);
    ASSERT_TRUE(start.waitForLog(kStarted));
    const SyncState state = device.state();
    EXPECT_TRUE(state.relinkRequired);
    EXPECT_FALSE(state.enabled);
    EXPECT_TRUE(state.session);
    EXPECT_EQ(state.message, kRelinkText);
    EXPECT_FALSE(registrationOfSyncResume(device));
    EXPECT_EQ(device.fileBytes(QStringLiteral("sync.enabled")), "0");
    EXPECT_EQ(device.deviceSeries(), QString());
}

TEST(SyncResume, ATokenThatNamesNoShopIsNotRelinked)
{
    struct Case
    {
        const char *name;
        QString token;
    };
    // Each token yields no org id for its own reason: a missing third part, a number where text is
    // needed, or no claim at all.
    const Case cases[] = {
        {"two parts", QStringLiteral("eyJhbGciOiJub25lIn0.eyJvcmdfaWQiOiJvIn0")},
        {"numeric org_id", unsignedToken(R"({"sub":"u","org_id":42})")},
        {"no claim", unsignedToken(R"({"sub":"u"})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncAccountStandIn backend;
        SyncDevice device(backend);
        // The refresh token is empty, so there is nothing to exchange either. An empty request
        // list therefore proves that neither a refresh nor a registration was tried.
        const SyncSession stored{c.token, QString(), QStringLiteral("u"), kOwner};
        storeSession(device, stored);
        Start start(device);
        ASSERT_TRUE(start.waitForLog(kStarted));
        EXPECT_TRUE(backend.requests().isEmpty());
        EXPECT_EQ(device.state().session, stored);
        EXPECT_FALSE(device.state().enabled);
        EXPECT_FALSE(device.state().relinkRequired);
        EXPECT_FALSE(registrationOfSyncResume(device));
    }
}

TEST(SyncResume, ARelinkThatCannotReachTheBackendLeavesTheDeviceSignedInAndNotEnabled)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    device.createProfile();
    backend.openShopFor(kOwner);
    storeSession(device, sessionOf(backend.signIn(kOwner)));
    // The refusal hits only the registration call; the token exchange still works. The resume
    // treats it as no reason to stop: it logs its start, keeps the session and shows no message.
    backend.setCannedAnswer(QStringLiteral("/functions/v1/register-sync-device"), 403,
                            R"({"error":"no"})");
    Start start(device);
    ASSERT_TRUE(start.waitForLog(kStarted));
    EXPECT_TRUE(device.state().session);
    EXPECT_FALSE(device.state().enabled);
    EXPECT_FALSE(device.state().message);
    EXPECT_FALSE(registrationOfSyncResume(device));
}

TEST(SyncResume, ARootViewClosedBeforeTheRebuildStopsTheResumeQuietly)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    storeSession(device, sessionOf(backend.signIn(kOwner)));
    // The slowed read keeps the resume waiting for the session, which leaves time to close the
    // root before it continues.
    device.delaySecureReads();
    Start start(device);
    start.closeRoot();
    // Success here means the wait runs out: no request may arrive during the whole limit of 200.
    EXPECT_FALSE(spinUntil([&] { return !backend.requests().isEmpty(); }, 200));
    EXPECT_EQ(start.m_subscriptions.size(), 0u);
    EXPECT_FALSE(todaysLog().contains(QStringLiteral("resume-on-startup")));
}

TEST(SyncResume, AFailureAtStartIsLoggedAndGoesNoFurther)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    storeSession(device, sessionOf(backend.signIn(kOwner)));
    // The steps of Start are written out below without its useBackend call, so that the resume
    // meets these empty settings and fails when it initialises the client.
    setSyncBackendSettingsOverride(SyncAccountSettings{});
    auto root = std::make_unique<QObject>();
    ProviderSubscriptions subscriptions;
    resumeSyncOnStartup(device.container(), root.get(), subscriptions);
    ASSERT_TRUE(spinUntil([] { return todaysLog().contains(kSkipped); }));
    const QString log = todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("error: Cloud sync is not configured in this build.")));
    // The log must name the step that failed as well as the error, and the started line must be
    // absent.
    EXPECT_TRUE(log.contains(
        QStringLiteral("stack: resumeSyncOnStartup: initialising the backend client")));
    EXPECT_FALSE(log.contains(kStarted));
}

} // namespace
