#pragma once

#include "sync/sync_gate.h"
#include "sync/sync_state.h"
#include "sync/sync_status.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tarsin {

// Which theme colour a sync view is drawn in.
enum class SyncTone { primary, muted, error };

// The status chip of one snapshot.
struct SyncStatusChip
{
    QString icon;
    QString label;
    SyncTone tone;
    QString toolTip;

    bool operator==(const SyncStatusChip &) const = default;
};

// None in phase disabled: the chip then takes no space.
std::optional<SyncStatusChip> syncStatusChipFor(const SyncStatusSnapshot &snapshot);

// The status dialog's large icon for a phase.
struct SyncStatusIcon
{
    QString icon;
    SyncTone tone;
};
SyncStatusIcon syncStatusHeaderIcon(SyncPhase phase);

// One label and value row of the status dialog; objectName names the value.
struct SyncStatusRow
{
    QString label;
    QString value;
    QString objectName;

    bool operator==(const SyncStatusRow &) const = default;
};

// Status, last synced, pending upload, and why sync is off when the gate is closed for a
// reason. gate: none while it is unknown.
std::vector<SyncStatusRow> syncStatusRows(const SyncStatusSnapshot &snapshot,
                                          const std::optional<SyncGateDecision> &gate);

// The error text the dialog shows under "Last error": only in phase error.
std::optional<QString> syncStatusLastError(const SyncStatusSnapshot &snapshot);

// The moment in India Standard Time: "dd/MM/yyyy, hh:mm AM IST", whatever the machine's zone.
QString formatSyncTimeIst(const QDateTime &time);

// The e-mail to show as the signed-in identity: the session's, trimmed, while sync is
// enabled; none otherwise.
std::optional<QString> syncIdentityNotice(const SyncState &state);

} // namespace tarsin
