/*
 * Supplies the access token and user id for sync requests from the signed-in session, and swaps in
 * a refreshed session when one has been fetched. Every read goes through session(), which compares
 * the stored token with the one the refresh replaced and drops the refreshed session once they
 * differ. The provider wires this to the controller's state and the account side's refresh,
 * looking both up at each call.
 */
#include "sync/sync_token_source.h"

#include "shared/providers/provider_container.h"
#include "sync/sync_auth.h"
#include "sync/sync_controller.h"

#include <QPointer>

namespace tarsin {

SessionSyncTokenSource::SessionSyncTokenSource(SessionReader current, SessionRefresher refresh)
    : m_current(std::move(current))
    , m_refresh(std::move(refresh))
{
}

std::optional<SyncSession> SessionSyncTokenSource::session()
{
    std::optional<SyncSession> stored = m_current ? m_current() : std::nullopt;
    if (!stored || stored->accessToken.isEmpty()) {
        m_refreshed.reset();
        return std::nullopt;
    }
    // If the state holds token A and a refresh gave B, B is returned while the state still says A.
    // Once the state says C, B is forgotten and C is used.
    if (m_refreshed && stored->accessToken == m_refreshedFrom)
        return m_refreshed;
    m_refreshed.reset();
    return stored;
}

std::optional<QString> SessionSyncTokenSource::currentSyncAccessToken()
{
    if (auto current = session())
        return current->accessToken;
    return std::nullopt;
}

std::optional<QString> SessionSyncTokenSource::currentSyncUserId()
{
    if (auto current = session(); current && !current->userId.isEmpty())
        return current->userId;
    return std::nullopt;
}

QCoro::Task<bool> SessionSyncTokenSource::refreshSyncSession()
{
    // stored is what the state holds, before is what is in use, perhaps an earlier refresh. The
    // first detects a changed sign-in after the wait, the second tells whether the new token is
    // really new.
    const std::optional<SyncSession> stored = m_current ? m_current() : std::nullopt;
    const std::optional<SyncSession> before = session();
    if (!stored || !before || !m_refresh)
        co_return false;
    std::optional<SyncSession> next;
    try {
        auto refresh = m_refresh();
        next = co_await refresh;
    } catch (const std::exception &) {
        co_return false; // the account side cannot refresh now: the same as no refresh
    }
    if (!next || next->accessToken.isEmpty() || next->accessToken == before->accessToken)
        co_return false;
    // Signed out or in again meanwhile: the state's session stands.
    const std::optional<SyncSession> now = m_current ? m_current() : std::nullopt;
    if (!now || now->accessToken != stored->accessToken)
        co_return false;
    // Records the state's token, not the one last in use: after A became B and then C, the state
    // still holds A, and session() compares with that.
    m_refreshedFrom = stored->accessToken;
    m_refreshed = std::move(next);
    co_return true;
}

namespace {

QCoro::Task<std::optional<SyncSession>> refreshThroughAuth(QPointer<ProviderContainer> container)
{
    // The guarded pointer is null once the container is gone; that counts as no refresh.
    if (!container)
        co_return std::nullopt;
    // Fails while the backend client is not initialised.
    SyncAuth &auth = container->read(syncAuthProvider);
    // An exception from here or from the read above surfaces at the co_await in
    // refreshSyncSession(), which turns it into false.
    auto step = auth.refreshSyncSession();
    co_return co_await step;
}

} // namespace

const Provider<SyncTokenSource> syncTokenSourceProvider(
    QStringLiteral("syncTokenSourceProvider"),
    [](ProviderContainer &c) -> std::unique_ptr<SyncTokenSource> {
        QPointer<ProviderContainer> container(&c);
        auto current = [container]() -> std::optional<SyncSession> {
            if (!container)
                return std::nullopt;
            return container->read(syncControllerProvider).currentSyncState().session;
        };
        auto refresh = [container] { return refreshThroughAuth(container); };
        return std::make_unique<SessionSyncTokenSource>(std::move(current), std::move(refresh));
    });

} // namespace tarsin
