#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

enum class SyncPhase { disabled, synced, syncing, offline, error };

QString syncPhaseName(SyncPhase phase);

// The one status value the screens and the mirror follow.
struct SyncStatusSnapshot
{
    SyncPhase phase = SyncPhase::disabled;
    std::optional<QDateTime> lastSynced;
    std::int64_t pending = 0;
    // Changes the backend refused for good and received rows the book could not take; while
    // there are any the books are not in step, whatever the phase says.
    std::int64_t setAside = 0;
    std::optional<QString> error;

    static SyncStatusSnapshot disabledSnapshot() { return {}; }
    QString toString() const;
    bool operator==(const SyncStatusSnapshot &) const = default;
};

// A copy of what the sync client reports.
struct SyncLibraryStatus
{
    bool connected = false;
    bool connecting = false;
    bool downloading = false;
    bool uploading = false;
    bool hasSynced = false;
    std::optional<QDateTime> lastSyncedAt;
    std::optional<QString> downloadError;
    std::optional<QString> uploadError;

    // The download error when there is one, else the upload error.
    std::optional<QString> error() const { return downloadError ? downloadError : uploadError; }
    bool operator==(const SyncLibraryStatus &) const = default;
};

SyncStatusSnapshot syncStatusFromLibrary(const SyncLibraryStatus &status, std::int64_t pending,
                                         std::int64_t setAside = 0);
SyncStatusSnapshot copySyncStatusAsError(const SyncStatusSnapshot &snapshot,
                                         const QString &message);

} // namespace tarsin
