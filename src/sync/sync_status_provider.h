#pragma once

#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"
#include "sync/sync_status.h"

namespace tarsin {

// The engine's latest status, or phase disabled with nothing pending while it has produced
// none. Watching it keeps the engine and the mirror running.
extern const Provider<LiveValue<SyncStatusSnapshot>> syncStatusProvider;

// The engine controller's snapshot, or the disabled snapshot while it has none.
SyncStatusSnapshot readSyncStatus(const LiveValue<SyncStatusSnapshot> &engineStatus);

} // namespace tarsin
