#pragma once

#include "sync/sync_account_settings.h"

#include <optional>

namespace tarsin {

class HostedBackendClient;
class ProviderContainer;

// The settings the backend client is made with: this build's, unless a test pointed it
// elsewhere.
SyncAccountSettings syncBackendSettings();

// Tests point the backend at a loopback stand-in; none restores the build's settings. Either
// way the client made before is dropped with its live session, so the next
// ensureBackendInitialized makes a new one.
void setSyncBackendSettingsOverride(std::optional<SyncAccountSettings> settings);

// Makes the process's backend client once; later calls return at once. Fails, leaving it
// unmade, when the build has no backend (kSyncNotConfiguredText) or its address is not https
// (http only on loopback).
void ensureBackendInitialized();

bool isBackendInitialized();

// The client made by ensureBackendInitialized; fails with an InvalidStateError before.
HostedBackendClient &initializedBackendClient();

// What the sync screens do before they show the account: make the backend client, then
// rebuild the account's state from the stored session and the registration.
void reloadSyncAccount(ProviderContainer &container);

} // namespace tarsin
