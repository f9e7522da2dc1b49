/*
 * Turns a status snapshot into what the user sees: the chip, the dialog's icon, its rows and its
 * error text, plus the signed-in e-mail. The functions keep no state and work from their arguments
 * alone. Chip, icon and rows each map the phase on their own, so a new phase needs a case in all
 * three; until then it would show as an error.
 */
#include "sync/sync_status_texts.h"

#include <QLocale>

namespace tarsin {

std::optional<SyncStatusChip> syncStatusChipFor(const SyncStatusSnapshot &snapshot)
{
    // Set-aside changes never go up by themselves: the user must look, whatever else runs.
    if (snapshot.phase != SyncPhase::disabled && snapshot.setAside > 0)
        return SyncStatusChip{
            QStringLiteral("error"),
            QStringLiteral("Needs attention (") + QString::number(snapshot.setAside) +
                QLatin1Char(')'),
            SyncTone::error,
            QString::number(snapshot.setAside) +
                QStringLiteral(" change(s) set aside: the server refused them. Tap for details. "
                               "Your data is safe on this device.")};
    // From here on setAside is zero, or the phase is disabled and the chip is hidden whatever the
    // counts say.
    switch (snapshot.phase) {
    case SyncPhase::disabled:
        return std::nullopt;
    case SyncPhase::synced:
        return SyncStatusChip{QStringLiteral("cloudDone"), QStringLiteral("Synced"),
                              SyncTone::primary, QStringLiteral("Cloud sync up to date")};
    // With pending 3 the tooltip reads "3 change(s) to upload"; with pending 0, as while only
    // downloading, it names no number.
    case SyncPhase::syncing:
        return SyncStatusChip{QStringLiteral("cloudSync"), QStringLiteral("Syncing\u2026"),
                              SyncTone::primary,
                              snapshot.pending == 0 ? QStringLiteral("Syncing\u2026")
                                                    : QStringLiteral("Syncing \u2014 ") +
                                                          QString::number(snapshot.pending) +
                                                          QStringLiteral(" change(s) to upload")};
    case SyncPhase::offline:
        return SyncStatusChip{
            QStringLiteral("cloudOff"), QStringLiteral("Offline"), SyncTone::muted,
            QStringLiteral("Offline \u2014 changes will sync when you reconnect")};
    case SyncPhase::error:
        // Leaves the switch for the shared return below, which also gives a value outside the enum
        // the error look.
        break;
    }
    return SyncStatusChip{
        QStringLiteral("cloudOff"), QStringLiteral("Sync error"), SyncTone::error,
        QStringLiteral("Sync error \u2014 tap for details. Your data is safe on this device.")};
}

SyncStatusIcon syncStatusHeaderIcon(SyncPhase phase)
{
    switch (phase) {
    case SyncPhase::disabled:
        return {QStringLiteral("cloud"), SyncTone::muted};
    case SyncPhase::synced:
        return {QStringLiteral("cloudDone"), SyncTone::primary};
    case SyncPhase::syncing:
        return {QStringLiteral("cloudSync"), SyncTone::primary};
    case SyncPhase::offline:
        return {QStringLiteral("cloudOff"), SyncTone::muted};
    case SyncPhase::error:
        break;
    }
    return {QStringLiteral("error"), SyncTone::error};
}

namespace {

QString statusWord(SyncPhase phase)
{
    switch (phase) {
    case SyncPhase::disabled:
        return QStringLiteral("Off");
    case SyncPhase::synced:
        return QStringLiteral("Up to date");
    case SyncPhase::syncing:
        return QStringLiteral("Syncing");
    case SyncPhase::offline:
        return QStringLiteral("Offline (queued)");
    case SyncPhase::error:
        break;
    }
    return QStringLiteral("Error");
}

} // namespace

std::vector<SyncStatusRow> syncStatusRows(const SyncStatusSnapshot &snapshot,
                                          const std::optional<SyncGateDecision> &gate)
{
    // The Status row must stay first: the set-aside case below rewrites it through front().
    std::vector<SyncStatusRow> rows{
        {QStringLiteral("Status"), statusWord(snapshot.phase), QStringLiteral("syncStatusValue")},
        {QStringLiteral("Last synced"),
         snapshot.lastSynced ? formatSyncTimeIst(*snapshot.lastSynced) : QStringLiteral("Never"),
         QStringLiteral("syncLastSyncedValue")},
        {QStringLiteral("Pending upload"),
         snapshot.pending != 0 ? QString::number(snapshot.pending) + QStringLiteral(" change(s)")
                               : QStringLiteral("None"),
         QStringLiteral("sync_pending_count")},
    };
    if (snapshot.setAside > 0) {
        // Only the claim of being up to date is corrected: synced with setAside 2 reads "Not in
        // step", while offline or error keep their own word and just gain the extra row.
        if (snapshot.phase == SyncPhase::synced)
            rows.front().value = QStringLiteral("Not in step");
        rows.push_back({QStringLiteral("Set aside"),
                        QString::number(snapshot.setAside) +
                            QStringLiteral(" change(s) the server refused; see the log"),
                        QStringLiteral("sync_set_aside_count")});
    }
    // A gate that is unknown, open, or closed without a reason adds no row, so the dialog never
    // shows an empty explanation.
    if (gate && !gate->allowed && !gate->reason.isEmpty())
        rows.push_back(
            {QStringLiteral("Sync is off"), gate->reason, QStringLiteral("syncGateReasonValue")});
    return rows;
}

std::optional<QString> syncStatusLastError(const SyncStatusSnapshot &snapshot)
{
    // A leftover error text in another phase is ignored, and phase error without a text gives none
    // rather than an empty string.
    if (snapshot.phase != SyncPhase::error || !snapshot.error)
        return std::nullopt;
    return snapshot.error;
}

QString formatSyncTimeIst(const QDateTime &time)
{
    // A fixed offset, not the machine's zone: India keeps no daylight saving.
    const QDateTime ist = time.toUTC().addSecs(5 * 3600 + 30 * 60);
    // The C locale keeps the AM and PM marks the same whatever language the machine uses.
    return QLocale::c().toString(ist, QStringLiteral("dd/MM/yyyy, hh:mm AP")) +
           QStringLiteral(" IST");
}

std::optional<QString> syncIdentityNotice(const SyncState &state)
{
    // Both are needed: a session kept while sync is switched off is not shown as an identity.
    if (!state.enabled || !state.session)
        return std::nullopt;
    const QString email = state.session->email.trimmed();
    if (email.isEmpty())
        return std::nullopt;
    return email;
}

} // namespace tarsin
