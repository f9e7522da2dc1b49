/*
 * Carries out sign-in, session renewal and sign-out against the hosted client and keeps the secure
 * store in step with the result. A session obtained from the client is saved before it is
 * returned, so a later start can go on from the stored refresh token. Both renewal paths meet in
 * exchangeRefreshToken, which answers with none instead of throwing. Members are touched after a
 * wait only once a QPointer shows that the object is still there.
 */
#include "sync/sync_auth.h"

#include "platform/hosted_backend_client.h"
#include "shared/clock.h"
#include "shared/providers/provider_container.h"
#include "shared/secure_store_provider.h"
#include "sync/sync_backend.h"

#include <QRegularExpression>

namespace tarsin {

namespace {

const QString kCodeNotSent =
    QStringLiteral("Could not send the code. Check your connection and try again.");
const QString kNoSession = QStringLiteral("That code is invalid or has expired.");
const QString kCodeRefused =
    QStringLiteral("That code is invalid or has expired. Request a new one.");
const QString kNotVerified = QStringLiteral("Could not verify the code. Try again.");

} // namespace

SyncSession syncSessionFromAuth(const HostedAuthSession &session)
{
    return {session.accessToken, session.refreshToken, session.userId, session.email};
}

// The client is not owned. setSyncBackendSettingsOverride deletes it, after which m_client reads
// as null, so it is tested before each use.
BackendSyncAuth::BackendSyncAuth(HostedBackendClient &client, SyncSessionStore sessions,
                                 QObject *parent)
    : QObject(parent)
    , m_client(&client)
    , m_sessions(sessions)
{
}

BackendSyncAuth::~BackendSyncAuth() = default;

QCoro::Task<SyncAuthResult> BackendSyncAuth::requestEmailOtp(QString email)
{
    try {
        if (!m_client)
            co_return SyncAuthFailure{kCodeNotSent};
        const QString address = email.trimmed();
        auto requesting = m_client->requestEmailOtp(address);
        co_await requesting;
        co_return SyncAuthSuccess{};
    } catch (const HostedAuthError &refused) {
        // Here the service's own words reach the user, whereas verifyEmailOtp puts a fixed text in
        // place of a HostedAuthError.
        co_return SyncAuthFailure{QString::fromUtf8(refused.what())};
    } catch (...) {
        co_return SyncAuthFailure{kCodeNotSent};
    }
}

QCoro::Task<SyncAuthResult> BackendSyncAuth::verifyEmailOtp(QString code, QString email)
{
    QPointer<BackendSyncAuth> self(this);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString address = email.trimmed().toLower();
    // Changes the by-value parameter, not the caller's string: "123 456" becomes "123456".
    const QString token = code.remove(blanks);
    std::optional<HostedAuthSession> verified;
    try {
        if (!m_client)
            co_return SyncAuthFailure{kNotVerified};
        auto verifying = m_client->verifyEmailOtp(address, token);
        verified = co_await verifying;
    } catch (const HostedAuthError &) {
        co_return SyncAuthFailure{kCodeRefused};
    } catch (...) {
        co_return SyncAuthFailure{kNotVerified};
    }
    if (!self)
        co_return SyncAuthFailure{kNotVerified};
    // The client can also answer without a session and without throwing, which counts as a refused
    // code.
    if (!verified)
        co_return SyncAuthFailure{kNoSession};
    const SyncSession session = syncSessionFromAuth(*verified);
    // An accepted code is reported as unverified when its session cannot be saved, so success
    // implies that the store holds the session.
    try {
        auto saving = m_sessions.saveSyncSession(session);
        co_await saving;
    } catch (...) {
        co_return SyncAuthFailure{kNotVerified};
    }
    co_return SyncAuthSuccess{session};
}

QCoro::Task<std::optional<SyncSession>> BackendSyncAuth::refreshSyncSession()
{
    QPointer<BackendSyncAuth> self(this);
    // A live session that is about to expire is renewed below with its own refresh token.
    QString liveRefreshToken;
    if (m_client && m_client->currentSession()) {
        const HostedAuthSession live = *m_client->currentSession();
        // A session that is still good needs no exchange. It is written again so that the store
        // matches the live tokens, and a failure of that write goes to the caller.
        if (!live.expiresBy(nowUtcMillis())) {
            const SyncSession session = syncSessionFromAuth(live);
            auto saving = m_sessions.saveSyncSession(session);
            co_await saving;
            co_return session;
        }
        liveRefreshToken = live.refreshToken;
    }
    auto reading = m_sessions.readSyncSession();
    const std::optional<SyncSession> stored = co_await reading;
    if (!self)
        co_return stored;
    // With no live token and no stored one there is nothing to exchange, so the stored session, or
    // none, is the answer. An expiring live session gets past this test even when the store is
    // empty.
    if (liveRefreshToken.isEmpty() && (!stored || stored->refreshToken.isEmpty()))
        co_return stored;
    auto exchanging = exchangeRefreshToken(liveRefreshToken);
    const std::optional<SyncSession> renewed = co_await exchanging;
    // A failed exchange falls back on what was stored, which may be an expired session or none.
    co_return renewed ? renewed : stored;
}

QCoro::Task<std::optional<SyncSession>> BackendSyncAuth::renewSyncSession()
{
    QPointer<BackendSyncAuth> self(this);
    // Unlike refreshSyncSession, this does not ask whether the live session is still good: its
    // token is exchanged at once. An empty string makes exchangeRefreshToken look in the store.
    const QString live = m_client && m_client->currentSession()
                             ? m_client->currentSession()->refreshToken
                             : QString();
    auto exchanging = exchangeRefreshToken(live);
    const std::optional<SyncSession> renewed = co_await exchanging;
    // With the object gone, refreshSyncSession can no longer be called. Otherwise a failed
    // exchange falls back on it, so a live session that has not expired is still returned.
    if (renewed || !self)
        co_return renewed;
    auto refreshing = refreshSyncSession();
    const std::optional<SyncSession> refreshed = co_await refreshing;
    co_return refreshed;
}

QCoro::Task<std::optional<SyncSession>>
BackendSyncAuth::exchangeRefreshToken(QString liveRefreshToken)
{
    QPointer<BackendSyncAuth> self(this);
    try {
        QString refreshToken = liveRefreshToken;
        // The store is read only when there is no live token, so a live token wins over a stored
        // one that differs.
        if (refreshToken.isEmpty()) {
            auto reading = m_sessions.readSyncSession();
            const std::optional<SyncSession> stored = co_await reading;
            if (!self || !stored)
                co_return std::nullopt;
            refreshToken = stored->refreshToken;
        }
        // Tested after the read because the client may have been deleted during that wait.
        if (refreshToken.isEmpty() || !m_client)
            co_return std::nullopt;
        auto exchanging = m_client->refreshSession(refreshToken);
        const std::optional<HostedAuthSession> renewed = co_await exchanging;
        if (!self || !renewed)
            co_return std::nullopt;
        const SyncSession session = syncSessionFromAuth(*renewed);
        auto saving = m_sessions.saveSyncSession(session);
        co_await saving;
        co_return session;
    } catch (...) {
        // A refused or unreachable exchange keeps what there was; the next call tries again.
        co_return std::nullopt;
    }
}

QCoro::Task<> BackendSyncAuth::signOutBackend()
{
    QPointer<BackendSyncAuth> self(this);
    try {
        if (m_client) {
            auto signingOut = m_client->signOut();
            co_await signingOut;
        }
    } catch (...) {
        // Signed out here whatever the service answered: the client forgot its session.
    }
    // The session store is a member and went with the object, so the deletion below cannot be
    // reached.
    if (!self)
        co_return;
    auto deleting = m_sessions.deleteSyncSession();
    co_await deleting;
}

const Provider<SyncSessionStore>
    syncSessionStoreProvider(QStringLiteral("syncSessionStoreProvider"), [](ProviderContainer &c) {
        return std::make_unique<SyncSessionStore>(c.read(secureStoreProvider));
    });

const Provider<SyncAuth> syncAuthProvider(
    QStringLiteral("syncAuthProvider"), [](ProviderContainer &c) -> std::unique_ptr<SyncAuth> {
        // Throws while the client is not initialised, so the failure comes when the provider is
        // built and not at the first sign-in.
        HostedBackendClient &client = initializedBackendClient();
        return std::make_unique<BackendSyncAuth>(client, c.read(syncSessionStoreProvider));
    });

} // namespace tarsin
