#pragma once

#include "shared/providers/provider.h"
#include "sync/sync_session.h"

#include <QCoro/QCoroTask>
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
    virtual QCoro::Task<> signOutBackend() = 0;
};

// Building it fails while the backend client has not been initialised.
extern const Provider<SyncAuth> syncAuthProvider;

} // namespace tarsin
