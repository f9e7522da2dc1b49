/*
 * Turns the retention choice into its two text forms, and derives a new sync state from an old one
 * and a set of changes, leaving the old one untouched.
 */
#include "sync/sync_state.h"

namespace tarsin {

QString serverCopyRetentionText(ServerCopyRetention retention)
{
    switch (retention) {
    case ServerCopyRetention::keep30Days:
        return QStringLiteral("ServerCopyRetention.keep30Days");
    case ServerCopyRetention::deleteNow:
        return QStringLiteral("ServerCopyRetention.deleteNow");
    }
    // Reached only by a value outside the enumerators, which gives an empty string.
    return {};
}

QString serverCopyRetentionWireName(ServerCopyRetention retention)
{
    switch (retention) {
    case ServerCopyRetention::keep30Days:
        return QStringLiteral("keep_30_days");
    case ServerCopyRetention::deleteNow:
        return QStringLiteral("delete_now");
    }
    return {};
}

SyncState copySyncState(const SyncState &state, const SyncStateChanges &changes)
{
    SyncState next = state;
    // Session, orgId and series are doubly optional: an absent outer value keeps the field, while
    // a present outer value holding none empties it.
    if (changes.session)
        next.session = *changes.session;
    if (changes.orgId)
        next.orgId = *changes.orgId;
    if (changes.series)
        next.series = *changes.series;
    if (changes.enabled)
        next.enabled = *changes.enabled;
    if (changes.relinkRequired)
        next.relinkRequired = *changes.relinkRequired;
    if (changes.busy)
        next.busy = *changes.busy;
    if (changes.message)
        next.message = changes.message;
    if (changes.bootstrapProgress)
        next.bootstrapProgress = changes.bootstrapProgress;
    // Message and progress have a single optional, which cannot say "empty this", hence the
    // switches. They run after the assignments, so a new message given with clearMessage still
    // ends as none.
    if (changes.clearMessage)
        next.message.reset();
    if (changes.clearProgress)
        next.bootstrapProgress.reset();
    return next;
}

} // namespace tarsin
