#include "sync/sync_account_settings.h"

namespace tarsin {

bool SyncAccountSettings::isConfigured() const
{
    return !backendUrl.trimmed().isEmpty() && !clientKey.trimmed().isEmpty() &&
           !syncEndpoint.trimmed().isEmpty();
}

SyncAccountSettings syncBuildSettings()
{
    return {QStringLiteral(TARSIN_SYNC_BACKEND_URL), QStringLiteral(TARSIN_SYNC_CLIENT_KEY),
            QStringLiteral(TARSIN_SYNC_ENDPOINT)};
}

} // namespace tarsin
