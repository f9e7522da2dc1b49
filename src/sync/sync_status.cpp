/*
 * Reduces the sync client's raw flags and two counts to one comparable snapshot, and renders
 * snapshots as text. A snapshot is built from the client's report or copied from an earlier one as
 * an error; the copy keeps the earlier time and counts, and neither way changes its input.
 */
#include "sync/sync_status.h"

namespace tarsin {

QString syncPhaseName(SyncPhase phase)
{
    switch (phase) {
    case SyncPhase::disabled:
        return QStringLiteral("disabled");
    case SyncPhase::synced:
        return QStringLiteral("synced");
    case SyncPhase::syncing:
        return QStringLiteral("syncing");
    case SyncPhase::offline:
        return QStringLiteral("offline");
    case SyncPhase::error:
        return QStringLiteral("error");
    }
    return {};
}

QString SyncStatusSnapshot::toString() const
{
    const QString time =
        lastSynced ? lastSynced->toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("null");
    return QStringLiteral("SyncStatusSnapshot(SyncPhase.") + syncPhaseName(phase) +
           QStringLiteral(", lastSynced=") + time + QStringLiteral(", pending=") +
           QString::number(pending) + QStringLiteral(", setAside=") + QString::number(setAside) +
           QStringLiteral(", error=") + error.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

SyncStatusSnapshot syncStatusFromLibrary(const SyncLibraryStatus &status, std::int64_t pending,
                                         std::int64_t setAside)
{
    SyncStatusSnapshot snapshot;
    snapshot.lastSynced = status.lastSyncedAt;
    snapshot.pending = pending;
    snapshot.setAside = setAside;
    // The first match decides: an error wins over a lost connection, and a lost connection over
    // work in progress. A connected, idle client that has synced counts as syncing with pending 2
    // and as synced with pending 0. setAside has no say in the phase.
    if (const auto error = status.error()) {
        snapshot.phase = SyncPhase::error;
        snapshot.error = error;
    } else if (!status.connected) {
        snapshot.phase = SyncPhase::offline;
    } else if (status.downloading || status.uploading || pending > 0) {
        snapshot.phase = SyncPhase::syncing;
    } else if (status.hasSynced) {
        snapshot.phase = SyncPhase::synced;
    } else {
        // Connected and idle, but no sync has completed yet, so there is nothing to call synced.
        snapshot.phase = SyncPhase::offline;
    }
    return snapshot;
}

SyncStatusSnapshot copySyncStatusAsError(const SyncStatusSnapshot &snapshot, const QString &message)
{
    SyncStatusSnapshot copy = snapshot;
    copy.phase = SyncPhase::error;
    copy.error = message;
    return copy;
}

} // namespace tarsin
