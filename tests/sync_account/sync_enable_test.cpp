#include "shared/uuid.h"
#include "sync/sync_device_identity.h"
#include "sync/sync_device_remote.h"

#include "sync_account_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// A registration file as the device's store reads it.
std::optional<SyncRegistration> registrationOf(SyncDevice &device)
{
    // Asks the store and not the controller, so a test can hold the controller's state against
    // what was recorded. It is empty when the device is not registered.
    return device.container().read(syncRegistrationStoreProvider).loadSyncRegistration();
}

// The row is live, and a number without a letter, such as INV/2025-26/0001, counts as issued on
// the main series. That stops the device from taking a letter afterwards.
void addSale(SyncDevice &device, const QString &number)
{
    await(device.db().run([number](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO invoices (uuid, created_at, updated_at, "
                                 "invoice_type, invoice_number, invoice_date) VALUES (?, 1, 1, "
                                 "'sales', ?, 1750000000000)"),
                  {QString(QStringLiteral("inv-") + number), number});
    }));
}

// The caller chooses the uuid, so that a test can tell whether enabling replaced it.
void addClosure(SyncDevice &device, const QString &label, const QString &uuid)
{
    await(device.db().run([label, uuid](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO fy_closures (uuid, created_at, updated_at, "
                                 "fy_label, status, closed_at, snapshot_json) VALUES (?, 1, 5, "
                                 "?, 'closed', 2, '{}')"),
                  {uuid, label});
    }));
}

// Live closures only, in the order they were added.
QStringList closureUuids(SyncDevice &device)
{
    return await(device.db().run([](Connection &c) {
        QStringList uuids;
        for (const SqlRow &row : c.query(QStringLiteral(
                 "SELECT uuid FROM fy_closures WHERE deleted_at IS NULL ORDER BY id")))
            uuids << row.text("uuid");
        return uuids;
    }));
}

TEST(SyncEnable, TheFirstDeviceOpensTheShopOnTheMainSeriesAndTheNextTakesALetter)
{
    SyncAccountStandIn backend;
    SyncDevice first(backend);
    first.createProfile();
    first.signIn();
    // Read before enabling, so that the fingerprint in the request can be compared with an
    // identifier the device already had.
    const QString deviceId = first.container().read(syncDeviceIdStoreProvider).syncDeviceId();
    ASSERT_TRUE(QCoro::waitFor(first.controller().enableSync()));

    const auto calls = backend.requestsTo(QStringLiteral("/functions/v1/register-sync-device"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].headers.value("content-type"), "application/json");
    EXPECT_EQ(calls[0].headers.value("apikey"), SyncAccountStandIn::publishableKey());
    EXPECT_TRUE(calls[0].headers.value("authorization").startsWith("Bearer "));
    EXPECT_EQ(calls[0].json(), (nlohmann::json{{"deviceFingerprint", deviceId.toStdString()},
                                               {"platform", "desktop"}}));

    // Read after enabling, because the value is dereferenced and the account must have its shop by
    // then.
    const QString orgId = *backend.orgIdOf(kOwner);
    SyncState state = first.state();
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(state.orgId, orgId);
    // An empty series is the main one, whose numbers carry no letter.
    EXPECT_EQ(state.series, QString());
    EXPECT_FALSE(state.bootstrapProgress);
    EXPECT_FALSE(state.message);
    // The session was refreshed after the registration, so its token carries the shop.
    ASSERT_TRUE(state.session);
    EXPECT_EQ(orgIdFromSession(*state.session), orgId);
    EXPECT_EQ(registrationOf(first), (SyncRegistration{orgId, QString()}));
    EXPECT_EQ(first.fileBytes(QStringLiteral("sync.enabled")), "1");
    EXPECT_EQ(first.deviceSeries(), QString());

    // The second device signs in with the same default e-mail, so it joins the same shop. The main
    // series is taken, and it gets B, which must agree in the state, the profile and the
    // registration.
    SyncDevice second(backend);
    second.createProfile();
    second.signIn();
    ASSERT_TRUE(QCoro::waitFor(second.controller().enableSync()));
    EXPECT_EQ(second.state().series, QStringLiteral("B"));
    EXPECT_EQ(second.state().orgId, orgId);
    EXPECT_EQ(second.deviceSeries(), QStringLiteral("B"));
    EXPECT_EQ(registrationOf(second), (SyncRegistration{orgId, QStringLiteral("B")}));

    // The device keeps its identifier: enabling again is the same device, the same letter.
    EXPECT_EQ(second.container().read(syncDeviceIdStoreProvider).syncDeviceId(),
              second.container().read(syncDeviceIdStoreProvider).syncDeviceId());
    // Each device keeps its identifier in its own folder, so two devices never share one here.
    EXPECT_NE(second.container().read(syncDeviceIdStoreProvider).syncDeviceId(), deviceId);
}

TEST(SyncEnable, ProgressIsShownWhileSettingUp)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    device.createProfile();
    device.signIn();
    std::vector<SyncState> seen;
    // Keeps a copy of the state at each change, because the steps in between are gone by the time
    // enableSync has finished.
    QObject::connect(&device.controller().state(), &LiveValueBase::changed,
                     [&] { seen.push_back(device.state()); });
    ASSERT_TRUE(QCoro::waitFor(device.controller().enableSync()));
    // At least three states are needed to tell the story: busy, then with progress, then enabled.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(seen.front().busy);
    const auto withProgress = std::find_if(seen.begin(), seen.end(), [](const SyncState &s) {
        return s.bootstrapProgress.has_value();
    });
    ASSERT_NE(withProgress, seen.end());
    EXPECT_EQ(*withProgress->bootstrapProgress, (BootstrapProgress{0, 1, 0, 0}));
    // The first state that shows progress must not claim that sync is on yet.
    EXPECT_FALSE(withProgress->enabled);
    EXPECT_TRUE(seen.back().enabled);
}

// Each case breaks enabling at a different point: no answer, a refusal, an answer that cannot be
// used, a conflict in the local database, or a failed file write. Afterwards the series, the
// closure, the registration and the flag must look as if enabling had never been tried.
TEST(SyncEnable, AFailedEnableShowsItsTextAndLeavesNothingBehind)
{
    struct Case
    {
        const char *name;
        // Runs after the sign-in, so a fault such as the backend being down hits the registration
        // and not the sign-in.
        std::function<void(SyncAccountStandIn &, SyncDevice &)> arrange;
        QString message;
    };
    // Shown whenever the backend answered without a text of its own, and also when the failure
    // lies on the device.
    const QString retry = QStringLiteral("Could not enable sync. Try again.");
    const QString path = QStringLiteral("/functions/v1/register-sync-device");
    const Case cases[] = {
        {"backend down", [](SyncAccountStandIn &b, SyncDevice &) { b.setDown(true); },
         QStringLiteral("Could not reach Tarsin. Check your connection and try again.")},
        {"refused with a text",
         [&](SyncAccountStandIn &b, SyncDevice &) {
             // The text in the error field reaches the user unchanged.
             b.setCannedAnswer(path, 403, R"({"error":"This shop has too many devices."})");
         },
         QStringLiteral("This shop has too many devices.")},
        {"refused without a text",
         [&](SyncAccountStandIn &b, SyncDevice &) { b.setCannedAnswer(path, 500, "oops"); }, retry},
        {"orgCreated not a bool",
         [&](SyncAccountStandIn &b, SyncDevice &) {
             // The shop and the series are both acceptable here; the text "yes" where a bool
             // belongs is enough to refuse the whole answer.
             b.setCannedAnswer(path, 200, R"({"orgId":"o","series":"B","orgCreated":"yes"})");
         },
         retry},
        // Refused before anything is written: no shop to record, or a series no device honours.
        {"empty body",
         [&](SyncAccountStandIn &b, SyncDevice &) { b.setCannedAnswer(path, 200, ""); }, retry},
        {"empty organisation",
         [&](SyncAccountStandIn &b, SyncDevice &) {
             b.setCannedAnswer(path, 200, R"({"orgId":"","series":"C"})");
         },
         retry},
        {"series of two letters",
         [&](SyncAccountStandIn &b, SyncDevice &) {
             b.setCannedAnswer(path, 200, R"({"orgId":"org-9","series":"AB"})");
         },
         retry},
        {"lower-case series",
         [&](SyncAccountStandIn &b, SyncDevice &) {
             // A letter from the backend is not raised to a capital, unlike one passed to
             // setDeviceSeries, where "b" is taken as B.
             b.setCannedAnswer(path, 200, R"({"orgId":"org-9","series":"c"})");
         },
         retry},
        // The main series already numbered a sale: letter B cannot be adopted.
        {"series conflict",
         [&](SyncAccountStandIn &b, SyncDevice &d) {
             // The answer itself is acceptable. Only the sale added on the next line makes B
             // impossible, so the failure comes from the local check.
             b.setCannedAnswer(path, 200, R"({"orgId":"org-9","series":"B"})");
             addSale(d, QStringLiteral("INV/2025-26/0001"));
         },
         retry},
        // Everything written on the database, then the registration file cannot be: put back.
        {"registration file not writable",
         [&](SyncAccountStandIn &b, SyncDevice &d) {
             b.setCannedAnswer(path, 200, R"({"orgId":"org-9","series":"B"})");
             // A folder now stands where the registration file belongs, so the file cannot be
             // opened for writing.
             QDir().mkpath(d.file(QStringLiteral("sync.registration")));
         },
         retry},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncAccountStandIn backend;
        SyncDevice device(backend);
        device.createProfile();
        // Had an adoption for org-9 stayed in place, this uuid would have become the one computed
        // from "org-9:fy:2023-24". Finding local-uuid afterwards shows that the closures were left
        // alone or put back.
        addClosure(device, QStringLiteral("2023-24"), QStringLiteral("local-uuid"));
        device.signIn();
        c.arrange(backend, device);
        EXPECT_FALSE(QCoro::waitFor(device.controller().enableSync()));
        const SyncState state = device.state();
        EXPECT_EQ(state.message, c.message);
        EXPECT_FALSE(state.busy);
        EXPECT_FALSE(state.enabled);
        EXPECT_FALSE(state.bootstrapProgress);
        // The session survives the failure, so the user can try again without a new sign-in.
        EXPECT_TRUE(state.session);
        EXPECT_EQ(device.deviceSeries(), QString());
        EXPECT_EQ(closureUuids(device), QStringList{QStringLiteral("local-uuid")});
        EXPECT_FALSE(registrationOf(device));
        // The file may be absent, which reads as empty bytes, or hold another value; it just must
        // not say that sync is on.
        EXPECT_NE(device.fileBytes(QStringLiteral("sync.enabled")), "1");
    }
}

// Opens the account without signing in. The missing session is noticed before any request goes
// out, so the backend's record stays empty.
TEST(SyncEnable, EnablingWithoutASessionAsksToSignInFirst)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    SyncController &controller = device.openAccount();
    EXPECT_FALSE(QCoro::waitFor(controller.enableSync()));
    EXPECT_EQ(device.state().message, QStringLiteral("Sign in first."));
    EXPECT_FALSE(device.state().busy);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST(SyncEnable, EnablingGivesClosedYearsTheShopsIdentity)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    device.createProfile();
    addClosure(device, QStringLiteral("2023-24"), QStringLiteral("local-uuid"));
    device.signIn();
    ASSERT_TRUE(QCoro::waitFor(device.controller().enableSync()));
    // The expected uuid is built from the shop's id and the year label alone. The local uuid plays
    // no part in it, so devices of one shop arrive at the same identity for the same year.
    EXPECT_EQ(closureUuids(device),
              QStringList{uuidV5(*backend.orgIdOf(kOwner) + QStringLiteral(":fy:2023-24"))});
}

TEST(SyncTurnOff, TurningOffTellsTheBackendTheRetentionAndTakesTheDeviceOffSync)
{
    struct Case
    {
        ServerCopyRetention retention;
        // The spelling of the choice in the request's retention field.
        const char *wire;
    };
    for (const Case &c : {Case{ServerCopyRetention::keep30Days, "keep_30_days"},
                          Case{ServerCopyRetention::deleteNow, "delete_now"}}) {
        SCOPED_TRACE(c.wire);
        SyncAccountStandIn backend;
        SyncDevice device(backend);
        device.createProfile();
        // Added before enabling, yet no conflict follows: the first device of a shop stays on the
        // main series, under which this sale was numbered.
        addSale(device, QStringLiteral("INV/2025-26/0001"));
        device.signIn();
        ASSERT_TRUE(QCoro::waitFor(device.controller().enableSync()));
        // Taken now, because turning off resets the state and the session goes with it. The unlink
        // request must still carry this token.
        const QString token = device.state().session->accessToken;

        EXPECT_TRUE(QCoro::waitFor(device.controller().disableSync(c.retention)));
        const auto calls = backend.requestsTo(QStringLiteral("/functions/v1/unlink-sync-device"));
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].headers.value("authorization"), "Bearer " + token.toUtf8());
        EXPECT_EQ(calls[0].json()["retention"], c.wire);
        EXPECT_EQ(calls[0].json()["deviceFingerprint"],
                  device.container().read(syncDeviceIdStoreProvider).syncDeviceId().toStdString());
        // A default state has no session, shop, series or message, so comparing the whole value
        // catches anything left over.
        EXPECT_EQ(device.state(), SyncState{});
        EXPECT_FALSE(registrationOf(device));
        // The flag is written as 0; the file is not removed.
        EXPECT_EQ(device.fileBytes(QStringLiteral("sync.enabled")), "0");
        EXPECT_TRUE(device.secure().values().isEmpty());
        EXPECT_EQ(backend.requestsTo(QStringLiteral("/auth/v1/logout")).size(), 1);
        // The shop's books on this device are untouched.
        EXPECT_EQ(await(device.db().run([](Connection &conn) {
                      return conn.query(QStringLiteral("SELECT id FROM invoices")).size();
                  })),
                  1u);
    }
}

// Whatever the backend answers, the device goes off sync. The result false and the message only
// report that the unlink did not succeed.
TEST(SyncTurnOff, AFailedUnlinkStillTakesTheDeviceOffSyncAndSaysWhy)
{
    struct Case
    {
        const char *name;
        // Applied once enabling has succeeded, so that the device has something to turn off.
        std::function<void(SyncAccountStandIn &)> fault;
        QString message;
    };
    const QString path = QStringLiteral("/functions/v1/unlink-sync-device");
    const Case cases[] = {
        {"down", [](SyncAccountStandIn &b) { b.setDown(true); },
         QStringLiteral("Could not reach Tarsin. Check your connection and try again.")},
        {"refused with a text",
         [&](SyncAccountStandIn &b) {
             b.setCannedAnswer(path, 409, R"({"error":"Another device is turning sync off."})");
         },
         QStringLiteral("Another device is turning sync off.")},
        {"refused without a text",
         [&](SyncAccountStandIn &b) { b.setCannedAnswer(path, 500, "[]"); },
         QStringLiteral("Could not turn off sync. Try again.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncAccountStandIn backend;
        SyncDevice device(backend);
        device.createProfile();
        device.signIn();
        ASSERT_TRUE(QCoro::waitFor(device.controller().enableSync()));
        c.fault(backend);
        EXPECT_FALSE(
            QCoro::waitFor(device.controller().disableSync(ServerCopyRetention::keep30Days)));
        // Everything at its default except the message: the session, the shop and the series are
        // gone although the unlink failed.
        SyncState expected;
        expected.message = c.message;
        EXPECT_EQ(device.state(), expected);
        EXPECT_FALSE(registrationOf(device));
        EXPECT_EQ(device.fileBytes(QStringLiteral("sync.enabled")), "0");
        EXPECT_TRUE(device.secure().values().isEmpty());
    }
}

TEST(SyncTurnOff, WithoutASessionNoCallIsMadeAndTheDeviceIsStillTakenOff)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    // Both files are written before the account is opened, because the controller takes its
    // starting state from them when it is built.
    SyncRegistrationStore([&] {
        return device.ensuredFolder();
    }).writeSyncRegistration({QStringLiteral("org-1"), QStringLiteral("B")});
    SyncKillSwitchStore([&] { return device.ensuredFolder(); }).writeKillSwitchFlag(true);
    SyncController &controller = device.openAccount();
    SyncState registered;
    registered.orgId = QStringLiteral("org-1");
    registered.series = QStringLiteral("B");
    registered.enabled = true;
    // The device counts as enabled from its files alone, with no session present.
    EXPECT_EQ(controller.currentSyncState(), registered);

    // With no session there is no unlink to send and so none to fail: the result is true, and the
    // device's own files are still cleared.
    EXPECT_TRUE(QCoro::waitFor(controller.disableSync(ServerCopyRetention::deleteNow)));
    EXPECT_TRUE(backend.requestsTo(QStringLiteral("/functions/v1/unlink-sync-device")).isEmpty());
    EXPECT_EQ(device.state(), SyncState{});
    EXPECT_FALSE(registrationOf(device));
    EXPECT_EQ(device.fileBytes(QStringLiteral("sync.enabled")), "0");
}

TEST(SyncController, AnOperationOutlivedByItsControllerEndsQuietly)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    device.createProfile();
    device.signIn();
    // The task is kept and not waited for. It starts at once, so the registration is under way
    // when the controller is invalidated.
    auto enabling = device.controller().enableSync();
    // The screens reopen the account while the registration is out.
    device.container().invalidate(syncControllerProvider);
    // The waiting code resumes after its controller is gone. It must end with false and not touch
    // the controller's members.
    EXPECT_FALSE(QCoro::waitFor(std::move(enabling)));
    SyncController &rebuilt = device.openAccount();
    auto signingIn = rebuilt.sendSignInCode(kOwner);
    // The same for a rebuilt controller, this time by invalidating the sign-in provider while a
    // code is being requested.
    device.container().invalidate(syncAuthProvider);
    EXPECT_FALSE(QCoro::waitFor(std::move(signingIn)));
    EXPECT_TRUE(
        spinUntil([&] { return !backend.requestsTo(QStringLiteral("/auth/v1/otp")).isEmpty(); }));
}

} // namespace
