#pragma once

#include "shared/providers/provider.h"
#include "sync/sync_session.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <variant>

namespace tarsin {

struct SyncAuthSuccess
{
    std::optional<SyncSession> session; // none after a code request
};

struct SyncAuthFailure
{
    QString message; // the user's text
};

using SyncAuthResult = std::variant<SyncAuthSuccess, SyncAuthFailure>;

// The account side of sync: the e-mailed one-time code, the session refresh and sign-out.
class SyncAuth
{
public:
    virtual ~SyncAuth() = default;

    virtual QCoro::Task<SyncAuthResult> requestEmailOtp(QString email) = 0;
    virtual QCoro::Task<SyncAuthResult> verifyEmailOtp(QString code, QString email) = 0;
    // The live session, else one made from the stored refresh token, else the stored one.
    virtual QCoro::Task<std::optional<SyncSession>> refreshSyncSession() = 0;
    // A session issued now, so that its token carries what changed at the backend (the
    // shop's claim after a registration); refreshSyncSession's answer when none can be had.
    virtual QCoro::Task<std::optional<SyncSession>> renewSyncSession()
    {
        return refreshSyncSession();
    }
    virtual QCoro::Task<> signOutBackend() = 0;
};

class HostedBackendClient;
struct HostedAuthSession;

// SyncAuth over the hosted backend's authentication service, keeping the session in the
// secure store. Safe to destroy while an operation waits: the operation then ends without
// touching it.
class BackendSyncAuth final : public QObject, public SyncAuth
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackendSyncAuth)

public:
    BackendSyncAuth(HostedBackendClient &client, SyncSessionStore sessions,
                    QObject *parent = nullptr);
    ~BackendSyncAuth() override;

    QCoro::Task<SyncAuthResult> requestEmailOtp(QString email) override;
    // The address is trimmed and lower-cased, every white space is taken out of the code.
    QCoro::Task<SyncAuthResult> verifyEmailOtp(QString code, QString email) override;
    QCoro::Task<std::optional<SyncSession>> refreshSyncSession() override;
    QCoro::Task<std::optional<SyncSession>> renewSyncSession() override;
    // The stored session is deleted whatever the service answered; only a failure of the
    // secure store reaches the caller.
    QCoro::Task<> signOutBackend() override;

private:
    // The live session's refresh token, else the stored one's, exchanged; none when that
    // fails or there is no refresh token.
    QCoro::Task<std::optional<SyncSession>> exchangeRefreshToken(QString liveRefreshToken);

    QPointer<HostedBackendClient> m_client;
    SyncSessionStore m_sessions;
};

// The session as SyncSession keeps it.
SyncSession syncSessionFromAuth(const HostedAuthSession &session);

// Over secureStoreProvider.
extern const Provider<SyncSessionStore> syncSessionStoreProvider;

// BackendSyncAuth over the initialised backend client; building it fails while the client
// has not been initialised (ensureBackendInitialized).
extern const Provider<SyncAuth> syncAuthProvider;

} // namespace tarsin
