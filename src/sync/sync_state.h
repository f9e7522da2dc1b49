#pragma once

#include "sync/sync_session.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// Counters reported while sync is being set up on this device; the set-up view only asks
// whether progress is present.
struct BootstrapProgress
{
    std::int64_t tablesDone = 0;
    std::int64_t tablesTotal = 0;
    std::int64_t rowsDone = 0;
    std::int64_t rowsTotal = 0;

    bool operator==(const BootstrapProgress &) const = default;
};

// What happens to the cloud copy when sync is turned off.
enum class ServerCopyRetention { keep30Days, deleteNow };

// "ServerCopyRetention.keep30Days"
QString serverCopyRetentionText(ServerCopyRetention retention);
// "keep_30_days" / "delete_now"
QString serverCopyRetentionWireName(ServerCopyRetention retention);

// The one sync state every screen and the gate read. Rebuilt from the stored session and the
// registration file at every (re)build of the controller; busy, message, relinkRequired and
// bootstrapProgress live only in memory.
struct SyncState
{
    std::optional<SyncSession> session;
    std::optional<QString> orgId;
    std::optional<QString> series;
    bool enabled = false;
    bool relinkRequired = false;
    bool busy = false;
    std::optional<QString> message;
    std::optional<BootstrapProgress> bootstrapProgress;

    bool operator==(const SyncState &) const = default;
};

// The fields copySyncState replaces; absent ones keep their value. The clear switches win over
// a new value given alongside them.
struct SyncStateChanges
{
    std::optional<std::optional<SyncSession>> session;
    std::optional<std::optional<QString>> orgId;
    std::optional<std::optional<QString>> series;
    std::optional<bool> enabled;
    std::optional<bool> relinkRequired;
    std::optional<bool> busy;
    std::optional<QString> message;
    std::optional<BootstrapProgress> bootstrapProgress;
    bool clearMessage = false;
    bool clearProgress = false;
};

SyncState copySyncState(const SyncState &state, const SyncStateChanges &changes);

} // namespace tarsin
