#include "platform/hosted_backend_client.h"

#include "sync_account_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Reads through a store of its own, so the result is what was really saved and not what the
// controller remembers. It is empty when no session is stored.
std::optional<SyncSession> storedSession(SyncDevice &device)
{
    SyncSessionStore store(device.secure());
    return QCoro::waitFor(store.readSyncSession());
}

TEST(SyncSignIn, ACodeSentByEmailSignsTheOwnerInAndTheSessionLivesOnlyInTheSecureStore)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    device.createProfile();
    SyncController &controller = device.openAccount();
    EXPECT_EQ(controller.currentSyncState(), SyncState{});

    ASSERT_TRUE(QCoro::waitFor(controller.sendSignInCode(kOwner)));
    const auto otp = backend.requestsTo(QStringLiteral("/auth/v1/otp"));
    ASSERT_EQ(otp.size(), 1);
    EXPECT_EQ(otp[0].headers.value("apikey"), SyncAccountStandIn::publishableKey());
    EXPECT_EQ(otp[0].json()["email"], kOwner.toStdString());
    EXPECT_EQ(otp[0].json()["create_user"], true);
    // Sending the code must not sign anyone in; the session appears only after the code is
    // verified.
    EXPECT_FALSE(device.state().session);
    EXPECT_FALSE(device.state().busy);

    // Blanks in the code and capitals in the address are the user's typing, not the code.
    const QString code = *backend.sentCode(kOwner);
    // A code of 123456 would be typed as "123", a blank, a tab and "456". The request must still
    // carry 123456, and the address must arrive trimmed and in lower case as kOwner.
    const QString typed = code.left(3) + QStringLiteral(" \t") + code.mid(3);
    ASSERT_TRUE(
        QCoro::waitFor(controller.verifySignInCode(typed, QStringLiteral("  Owner@Shop.TEST "))));
    const auto verify = backend.requestsTo(QStringLiteral("/auth/v1/verify"));
    ASSERT_EQ(verify.size(), 1);
    EXPECT_EQ(verify[0].json()["type"], "email");
    EXPECT_EQ(verify[0].json()["email"], kOwner.toStdString());
    EXPECT_EQ(verify[0].json()["token"], code.toStdString());

    const SyncState state = device.state();
    ASSERT_TRUE(state.session);
    EXPECT_TRUE(backend.isAccessTokenLive(state.session->accessToken));
    EXPECT_EQ(state.session->userId, backend.userIdOf(kOwner));
    EXPECT_EQ(state.session->email, kOwner);
    EXPECT_FALSE(state.enabled);
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(storedSession(device), state.session);
    // The session must be the only entry in the secure store, under its one key.
    EXPECT_EQ(device.secure().values().keys(), QStringList{kSyncSessionKey});

    // Nothing of the session reaches the log or any file of the device: the database, its
    // -wal file and the app folder's files.
    const QString token = state.session->accessToken;
    EXPECT_FALSE(todaysLog().contains(token));
    EXPECT_FALSE(todaysLog().contains(state.session->refreshToken));
    // The search below covers the -wal file too. Without this check it could pass simply because
    // that file did not exist.
    ASSERT_TRUE(QFile::exists(device.database().databasePath() + QStringLiteral("-wal")));
    EXPECT_EQ(device.filesHolding(token.toUtf8()), QStringList());
    EXPECT_EQ(device.filesHolding(state.session->refreshToken.toUtf8()), QStringList());
}

TEST(SyncSignIn, EachFailureOfTheCodeShowsItsOwnText)
{
    struct Case
    {
        const char *name;
        std::function<void(SyncAccountStandIn &)> fault;
        bool request; // the code request, else its verification
        QString message;
    };
    // A refusal with a readable message, such as the 429, shows the service's own words. A 503
    // with a plain body falls back to the same connection text as a service that is down. A
    // verification answered with 200 but without tokens still counts as failed.
    const Case cases[] = {
        {"request refused: the service's own words",
         [](SyncAccountStandIn &b) {
             b.setCannedAnswer(QStringLiteral("/auth/v1/otp"), 429,
                               R"({"code":429,"msg":"Email rate limit exceeded"})");
         },
         true, QStringLiteral("Email rate limit exceeded")},
        {"request, service down", [](SyncAccountStandIn &b) { b.setDown(true); }, true,
         QStringLiteral("Could not send the code. Check your connection and try again.")},
        {"request, service failing",
         [](SyncAccountStandIn &b) {
             b.setCannedAnswer(QStringLiteral("/auth/v1/otp"), 503, "upstream");
         },
         true, QStringLiteral("Could not send the code. Check your connection and try again.")},
        {"wrong code", [](SyncAccountStandIn &) {}, false,
         QStringLiteral("That code is invalid or has expired. Request a new one.")},
        {"verified without a session",
         [](SyncAccountStandIn &b) {
             b.setCannedAnswer(QStringLiteral("/auth/v1/verify"), 200, R"({"user":{"id":"u"}})");
         },
         false, QStringLiteral("That code is invalid or has expired.")},
        {"verify, service down", [](SyncAccountStandIn &b) { b.setDown(true); }, false,
         QStringLiteral("Could not verify the code. Try again.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncAccountStandIn backend;
        SyncDevice device(backend);
        SyncController &controller = device.openAccount();
        // The fault is set after the account has opened, so it can only affect the call under
        // test.
        c.fault(backend);
        // No code was requested in the verification cases, so "000000" is wrong even where the
        // fault does nothing.
        const bool ok =
            c.request
                ? QCoro::waitFor(controller.sendSignInCode(kOwner))
                : QCoro::waitFor(controller.verifySignInCode(QStringLiteral("000000"), kOwner));
        EXPECT_FALSE(ok);
        EXPECT_EQ(device.state().message, c.message);
        EXPECT_FALSE(device.state().busy);
        EXPECT_FALSE(device.state().session);
        // A failed attempt must leave nothing behind in the secure store.
        EXPECT_TRUE(device.secure().values().isEmpty());
    }
}

TEST(SyncSignIn, AVerifiedSessionThatCannotBeSavedIsNotASignIn)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    SyncController &controller = device.openAccount();
    ASSERT_TRUE(QCoro::waitFor(controller.sendSignInCode(kOwner)));
    // The store starts to fail only after the code was sent. The backend accepts the code, and the
    // sign-in fails at saving the session, with the same text as when the service is down.
    device.secure().setFailure(QStringLiteral("The collection is locked"));
    EXPECT_FALSE(QCoro::waitFor(controller.verifySignInCode(*backend.sentCode(kOwner), kOwner)));
    EXPECT_EQ(device.state().message, QStringLiteral("Could not verify the code. Try again."));
    EXPECT_FALSE(device.state().session);
}

TEST(SyncSignIn, TheRefreshPrefersTheLiveSessionThenTheStoredRefreshToken)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    device.signIn();
    // Copied by value, since it is compared with the sessions of controllers opened later.
    const SyncSession live = *device.state().session;

    // A stored session that differs loses to the client's live one, which overwrites it.
    SyncSessionStore store(device.secure());
    QCoro::waitFor(store.saveSyncSession(
        {QStringLiteral("old"), QStringLiteral("old-refresh"), QStringLiteral("u"), QString()}));
    // The client is kept and still holds its live session, so this must need no token request.
    SyncController &rebuilt = device.openAccount();
    EXPECT_EQ(rebuilt.currentSyncState().session, live);
    EXPECT_EQ(storedSession(device), live);
    EXPECT_TRUE(backend.requestsTo(QStringLiteral("/auth/v1/token")).isEmpty());

    // After a restart the stored refresh token makes a new session (refresh tokens turn over).
    device.useBackend();
    // The new client has no live session, which leaves the stored refresh token as the only way to
    // a session.
    SyncController &restarted = device.openAccount();
    const std::optional<SyncSession> renewed = restarted.currentSyncState().session;
    ASSERT_TRUE(renewed);
    EXPECT_NE(renewed->accessToken, live.accessToken);
    EXPECT_NE(renewed->refreshToken, live.refreshToken);
    EXPECT_EQ(renewed->userId, live.userId);
    EXPECT_EQ(storedSession(device), renewed);
    const auto token = backend.requestsTo(QStringLiteral("/auth/v1/token"));
    // One request in total: the rebuild above made none and the restart made exactly one.
    ASSERT_EQ(token.size(), 1);
    EXPECT_EQ(token[0].url.query(), QStringLiteral("grant_type=refresh_token"));
    // The token sent must be the live one. This also confirms that the rebuild had replaced
    // "old-refresh" in the store.
    EXPECT_EQ(token[0].json()["refresh_token"], live.refreshToken.toStdString());

    // A refused or unreachable exchange keeps the stored session as it is.
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "down" : "refused");
        // Each pass needs a new client, or a live session could be preferred to the stored one.
        // The first pass sends a refresh token the backend does not know, the second finds the
        // backend down.
        device.useBackend();
        QCoro::waitFor(store.saveSyncSession(
            {QStringLiteral("kept"), QStringLiteral("unknown"), QStringLiteral("u"), QString()}));
        backend.setDown(down);
        EXPECT_EQ(device.openAccount().currentSyncState().session,
                  (SyncSession{QStringLiteral("kept"), QStringLiteral("unknown"),
                               QStringLiteral("u"), QString()}));
        // Brought back up so that the setting does not outlast its own pass.
        backend.setDown(false);
    }
}

TEST(SyncSignIn, AStoredSessionWithoutARefreshTokenIsUsedAsItIs)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    // With an empty refresh token no exchange is possible, so the session is handed on unchanged
    // and the backend is not contacted, not even to test the access token.
    const SyncSession stored{QStringLiteral("access"), QString(), QStringLiteral("u"), QString()};
    QCoro::waitFor(SyncSessionStore(device.secure()).saveSyncSession(stored));
    EXPECT_EQ(device.openAccount().currentSyncState().session, stored);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST(SyncSignIn, ALiveSessionNearItsEndIsRenewedBeforeItIsHandedOut)
{
    SyncAccountStandIn backend;
    backend.setSessionLifetimeSeconds(30); // inside the margin at once
    SyncDevice device(backend);
    device.signIn();
    const SyncSession first = *device.state().session;
    // Calls the sign-in service directly. The live session would normally be returned as it is,
    // but its 30 seconds are too few, so it is exchanged first. The single token request below
    // also shows that signing in did not trigger a renewal.
    const std::optional<SyncSession> renewed =
        QCoro::waitFor(device.container().read(syncAuthProvider).refreshSyncSession());
    ASSERT_TRUE(renewed);
    EXPECT_NE(renewed->accessToken, first.accessToken);
    EXPECT_EQ(backend.requestsTo(QStringLiteral("/auth/v1/token")).size(), 1);
}

TEST(SyncSignIn, SigningOutWhileTheBackendIsDownStillEndsInTheEmptyState)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    device.signIn();
    // Gives the sign-out a registration to remove; otherwise the later check for its file would
    // prove nothing.
    SyncRegistrationStore([&] {
        return device.ensuredFolder();
    }).writeSyncRegistration({QStringLiteral("org-1"), QString()});
    // The backend cannot be told about the sign-out, yet the state, the stored session, the
    // registration and the client's own session must all be cleared.
    backend.setDown(true);
    QCoro::waitFor(device.controller().signOutOfSync());
    EXPECT_EQ(device.state(), SyncState{});
    EXPECT_TRUE(device.secure().values().isEmpty());
    EXPECT_FALSE(device.hasFile(QStringLiteral("sync.registration")));
    EXPECT_FALSE(initializedBackendClient().currentSession());
}

TEST(SyncSignIn, SigningOutEndsTheSessionAtTheBackendAndLeavesTheFlagAlone)
{
    SyncAccountStandIn backend;
    SyncDevice device(backend);
    device.signIn();
    // Signing out removes the registration but must not touch this flag, so it is set to "1"
    // beforehand and read back at the end.
    SyncKillSwitchStore([&] { return device.ensuredFolder(); }).writeKillSwitchFlag(true);
    // Taken before signing out, because the state holds no session afterwards.
    const QString token = device.state().session->accessToken;
    QCoro::waitFor(device.controller().signOutOfSync());
    const auto logout = backend.requestsTo(QStringLiteral("/auth/v1/logout"));
    ASSERT_EQ(logout.size(), 1);
    EXPECT_EQ(logout[0].headers.value("authorization"), "Bearer " + token.toUtf8());
    EXPECT_FALSE(backend.isAccessTokenLive(token));
    EXPECT_EQ(device.fileBytes(QStringLiteral("sync.enabled")), "1");
}

TEST(SyncBackendClient, OnlyHttpsOrLoopbackAndAConfiguredBuildMakeAClient)
{
    struct Case
    {
        QString url;
        QString key;
        bool made;
    };
    // Refused are missing settings, an address without a key, plain http to a remote host, and ftp
    // even on loopback. Accepted are https anywhere and http on 127.0.0.1.
    const Case cases[] = {
        {QString(), QString(), false},
        {QStringLiteral("https://shop.supabase.co"), QString(), false},
        {QStringLiteral("http://shop.supabase.co"), QStringLiteral("k"), false},
        {QStringLiteral("ftp://127.0.0.1"), QStringLiteral("k"), false},
        {QStringLiteral("https://shop.supabase.co"), QStringLiteral("k"), true},
        {QStringLiteral("http://127.0.0.1:9"), QStringLiteral("k"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // The address also fills the third setting, so the first case leaves all three empty.
        setSyncBackendSettingsOverride(SyncAccountSettings{c.url, c.key, c.url});
        bool threw = false;
        try {
            ensureBackendInitialized();
        } catch (const std::exception &) {
            threw = true;
        }
        EXPECT_EQ(isBackendInitialized(), c.made);
        EXPECT_EQ(threw, !c.made);
        // This container has no overrides, so it builds the real sign-in service. That is not
        // built until it is read, and the read must throw when no client could be made.
        ProviderContainer container;
        EXPECT_EQ(container.exists(syncAuthProvider), false);
        bool built = true;
        try {
            container.read(syncAuthProvider);
        } catch (const std::exception &) {
            built = false;
        }
        EXPECT_EQ(built, c.made);
    }
    // Removes the override so that later tests in the same process do not inherit the last case's
    // settings.
    setSyncBackendSettingsOverride(std::nullopt);
}

} // namespace
