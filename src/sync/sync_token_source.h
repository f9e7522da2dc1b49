#pragma once

#include "shared/providers/provider.h"
#include "sync/sync_session.h"
#include "sync/sync_upload_connector.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarsin {

// The engine's credentials taken from the signed-in session of SyncState, with the account
// side's refresh. A refreshed session is used while the state still holds the session it
// replaced; a new session in the state (sign-in, sign-out, the controller's own refresh) wins.
class SessionSyncTokenSource final : public SyncTokenSource
{
public:
    using SessionReader = std::function<std::optional<SyncSession>()>;
    // None when no refresh is possible; may throw, which counts the same.
    using SessionRefresher = std::function<QCoro::Task<std::optional<SyncSession>>()>;

    SessionSyncTokenSource(SessionReader current, SessionRefresher refresh);

    std::optional<QString> currentSyncAccessToken() override;
    std::optional<QString> currentSyncUserId() override;
    // True only for a session with a new, non-empty access token.
    QCoro::Task<bool> refreshSyncSession() override;

private:
    std::optional<SyncSession> session();

    SessionReader m_current;
    SessionRefresher m_refresh;
    std::optional<SyncSession> m_refreshed;
    QString m_refreshedFrom; // the state's access token that m_refreshed replaced
};

// Over syncControllerProvider's current state and syncAuthProvider's refresh, both read
// when asked, so that the token source outlives their rebuilds.
extern const Provider<SyncTokenSource> syncTokenSourceProvider;

} // namespace tarsin
