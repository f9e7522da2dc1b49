#pragma once

#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"
#include "sync/sync_state.h"

#include <QString>

#include <optional>

namespace tarsin {

// Whether the sync engine and the mirror may run, and why not.
struct SyncGateDecision
{
    bool allowed = false;
    QString reason;

    bool operator==(const SyncGateDecision &) const = default;
};

inline const QString kSyncGateNotEnabled = QStringLiteral("not enabled");
inline const QString kSyncGateKillSwitch = QStringLiteral("kill-switch (server)");

// state: the controller's loaded state, none while it loads or after its build failed.
// flagAllows: the flag's loaded value, none while unknown (counts as not allowed).
SyncGateDecision decideSyncGate(const std::optional<SyncState> &state,
                                std::optional<bool> flagAllows);

// The flag file read again on every change of SyncState; true only for "1".
extern const Provider<LiveValue<bool>> syncKillSwitchEnabledProvider;
// Changes only when the decision does; the engine and the mirror follow it.
extern const Provider<LiveValue<SyncGateDecision>> syncGateProvider;

} // namespace tarsin
