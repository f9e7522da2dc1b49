#pragma once

#include "safety/drive_backup_state.h"
#include "shared/providers/provider.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarsin {

class SecureStore;

enum class DriveConnectResult { connected, declined, expired, failed };
enum class DriveUploadResult { skipped, uploaded, failed };

// What the user types on another device to approve the sign-in.
struct DriveDeviceCode
{
    QString userCode;
    QString verificationUrl;
};

// The addresses of the sign-in and of the Drive files; https only, except on this machine.
struct DriveEndpoints
{
    QUrl deviceCode;
    QUrl token;
    QUrl upload;
    QUrl files;

    static DriveEndpoints google();
};

// The Google refresh token, only ever in the platform's secure store.
class DriveTokenStore final
{
public:
    explicit DriveTokenStore(SecureStore &store);

    static const QString key; // "tarsin.drive.refresh_token.v1"
    QCoro::Task<std::optional<QString>> read();
    QCoro::Task<> write(QString token);
    QCoro::Task<> remove();

private:
    SecureStore &m_store;
};

// The device-code sign-in and the upload of archives into the hidden application folder of
// the user's Drive. Expected outcomes are results; the state file records the last problem.
class DriveBackupService final
{
public:
    using Wait = std::function<QCoro::Task<>(int millis)>;

    DriveBackupService(DriveBackupConfig config, DriveEndpoints endpoints, DriveTokenStore tokens,
                       DriveBackupStore store, Wait wait);

    QCoro::Task<DriveConnectResult> connect(std::function<void(DriveDeviceCode)> onDeviceCode);
    // Keeps the `keep` newest automatic archives there (at least one).
    QCoro::Task<DriveUploadResult> uploadBackup(QString archive, int keep, std::int64_t moment);
    QCoro::Task<> disconnect();

private:
    QCoro::Task<std::optional<QString>> accessToken();
    void recordError(const QString &message);

    DriveBackupConfig m_config;
    DriveEndpoints m_endpoints;
    DriveTokenStore m_tokens;
    DriveBackupStore m_store;
    Wait m_wait;
    std::optional<QString> m_accessToken;
};

extern const Provider<DriveBackupService> driveBackupServiceProvider;

} // namespace tarsin
