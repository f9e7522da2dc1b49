/*
 * Holds the one backend client of the process and the settings it is made from.
 * ensureBackendInitialized checks the settings and makes the client, and initializedBackendClient
 * hands it out only after that. Changing the override deletes the client, so initialisation has to
 * be called again before the next use.
 */
#include "sync/sync_backend.h"

#include "platform/hosted_backend_client.h"
#include "shared/providers/provider_container.h"
#include "shared/user_facing_error.h"
#include "sync/sync_auth.h"
#include "sync/sync_controller.h"
#include "sync/sync_upload_connector.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

namespace tarsin {

namespace {

// Process-wide, as the hosted client library's own instance is; UI thread only.
std::optional<SyncAccountSettings> &settingsOverride()
{
    static std::optional<SyncAccountSettings> settings;
    return settings;
}

// Owned by the application object, so it goes before Qt's networking does at exit.
QPointer<HostedBackendClient> &backendClient()
{
    static QPointer<HostedBackendClient> client;
    return client;
}

void dropBackendClient()
{
    // The pointer may already be null, because the application object can delete the client first;
    // deleting null does nothing.
    delete backendClient().data();
    backendClient() = nullptr;
}

} // namespace

SyncAccountSettings syncBackendSettings()
{
    // An override replaces all three values together; a blank field in it is not filled from the
    // build's settings.
    return settingsOverride().value_or(syncBuildSettings());
}

void setSyncBackendSettingsOverride(std::optional<SyncAccountSettings> settings)
{
    settingsOverride() = std::move(settings);
    dropBackendClient();
}

void ensureBackendInitialized()
{
    if (backendClient())
        return;
    const SyncAccountSettings settings = syncBackendSettings();
    // Only the two values the client is made from are checked here; the sync endpoint plays no
    // part.
    if (settings.backendUrl.trimmed().isEmpty() || settings.clientKey.trimmed().isEmpty())
        throw InvalidStateError(kSyncNotConfiguredText);
    if (const std::optional<QString> refusal = clientKeyRefusal(settings.clientKey))
        throw InvalidStateError(*refusal);
    const QUrl backend(settings.backendUrl.trimmed());
    checkSyncEndpointUrl(backend, QStringLiteral("Backend"));
    backendClient() = new HostedBackendClient(backend, settings.clientKey.trimmed(),
                                              QCoreApplication::instance());
}

bool isBackendInitialized()
{
    return backendClient() != nullptr;
}

HostedBackendClient &initializedBackendClient()
{
    if (!backendClient())
        throw InvalidStateError(QStringLiteral("The sync backend is not initialised."));
    return *backendClient();
}

void reloadSyncAccount(ProviderContainer &container)
{
    // Comes first because syncAuthProvider cannot be built without the client. If it throws,
    // neither provider is invalidated.
    ensureBackendInitialized();
    container.invalidate(syncAuthProvider);
    // The controller keeps a pointer to the SyncAuth it read, so it has to be rebuilt along with
    // it.
    container.invalidate(syncControllerProvider);
}

} // namespace tarsin
