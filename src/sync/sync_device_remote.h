#pragma once

#include "shared/providers/provider.h"
#include "shared/user_facing_error.h"
#include "sync/sync_network.h"
#include "sync/sync_state.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

namespace tarsin {

struct RegisterSyncDeviceResult
{
    QString orgId;  // as the backend sent it
    QString series; // as the backend sent it

    bool operator==(const RegisterSyncDeviceResult &) const = default;
};

struct UnlinkSyncDeviceResult
{
};

// The user's text of a registration the backend could not make or refused.
class RegisterSyncDeviceException final : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

class UnlinkSyncDeviceException final : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

inline const QString kCouldNotReachTarsin =
    QStringLiteral("Could not reach Tarsin. Check your connection and try again.");
inline const QString kCouldNotEnableSync = QStringLiteral("Could not enable sync. Try again.");
inline const QString kCouldNotTurnOffSync = QStringLiteral("Could not turn off sync. Try again.");

// The backend function "register-sync-device".
class RegisterSyncDeviceRemote
{
public:
    virtual ~RegisterSyncDeviceRemote() = default;
    virtual QCoro::Task<RegisterSyncDeviceResult>
    registerSyncDevice(QString accessToken, QString deviceId, QString platform) = 0;
};

// The backend function "unlink-sync-device".
class UnlinkSyncDeviceRemote
{
public:
    virtual ~UnlinkSyncDeviceRemote() = default;
    virtual QCoro::Task<UnlinkSyncDeviceResult>
    unlinkSyncDevice(QString accessToken, QString deviceId, ServerCopyRetention retention) = 0;
};

// A POST of a JSON body to one backend function with the session's bearer token and the
// publishable key; the address must be https (http only on loopback).
class BackendFunctionCaller final
{
public:
    BackendFunctionCaller(QUrl functionUrl, QString clientKey);
    ~BackendFunctionCaller();

    struct Reply
    {
        int status = 0;
        QByteArray body;
    };

    // Fails with `unreachable` when no reply arrives.
    QCoro::Task<Reply> call(QString accessToken, QByteArray body, QString unreachable);

private:
    QUrl m_url;
    QString m_key;
    SyncRequests m_requests;
};

class HttpRegisterSyncDeviceRemote final : public RegisterSyncDeviceRemote
{
public:
    // backend: the backend's address; the function is under /functions/v1/.
    HttpRegisterSyncDeviceRemote(const QUrl &backend, QString clientKey);

    QCoro::Task<RegisterSyncDeviceResult> registerSyncDevice(QString accessToken, QString deviceId,
                                                             QString platform) override;

private:
    std::shared_ptr<BackendFunctionCaller> m_caller;
};

class HttpUnlinkSyncDeviceRemote final : public UnlinkSyncDeviceRemote
{
public:
    HttpUnlinkSyncDeviceRemote(const QUrl &backend, QString clientKey);

    QCoro::Task<UnlinkSyncDeviceResult> unlinkSyncDevice(QString accessToken, QString deviceId,
                                                         ServerCopyRetention retention) override;

private:
    std::shared_ptr<BackendFunctionCaller> m_caller;
};

// The function's address under the backend's.
QUrl backendFunctionUrl(const QUrl &backend, const QString &function);

// Both over the initialised backend client's address and key.
extern const Provider<RegisterSyncDeviceRemote> registerSyncDeviceRemoteProvider;
extern const Provider<UnlinkSyncDeviceRemote> unlinkSyncDeviceRemoteProvider;

} // namespace tarsin
