#pragma once

#include <QString>

namespace tarsin {

// Where this build's cloud sync goes: the backend's address, its publishable (public) client
// key and the sync service's endpoint. Build settings, empty unless the build was pointed at a
// hosted backend; nothing secret is built in.
struct SyncAccountSettings
{
    QString backendUrl;
    QString clientKey;
    QString syncEndpoint;

    // All three are set; otherwise sync shows as not configured and makes no request.
    bool isConfigured() const;
};

// The values this build was configured with (CMake cache TARSIN_SYNC_BACKEND_URL,
// TARSIN_SYNC_CLIENT_KEY, TARSIN_SYNC_ENDPOINT).
SyncAccountSettings syncBuildSettings();

inline const QString kSyncNotConfiguredText =
    QStringLiteral("Cloud sync is not configured in this build.");

} // namespace tarsin
