#pragma once

#include <QString>

#include <optional>

namespace tarsin {

// Where this build's cloud sync goes: the backend's address, its publishable (public) client
// key and the sync service's endpoint. Build settings, empty unless the build was pointed at a
// hosted backend; nothing secret is built in.
struct SyncAccountSettings
{
    QString backendUrl;
    QString clientKey;
    QString syncEndpoint;

    // All three are set and the key is a public one; otherwise sync shows as not configured
    // and makes no request.
    bool isConfigured() const;
};

// Why a client key must never be built in, or none for a public key: a secret key
// ("sb_secret_...") or a JWT whose role is not "anon" (a service key) passes every row rule of
// every user. CMake makes the same check when the build is configured.
std::optional<QString> clientKeyRefusal(const QString &key);

// The values this build was configured with (CMake cache TARSIN_SYNC_BACKEND_URL,
// TARSIN_SYNC_CLIENT_KEY, TARSIN_SYNC_ENDPOINT).
SyncAccountSettings syncBuildSettings();

inline const QString kSyncNotConfiguredText =
    QStringLiteral("Cloud sync is not configured in this build.");

} // namespace tarsin
