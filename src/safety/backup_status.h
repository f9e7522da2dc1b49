#pragma once

#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <cstdint>
#include <optional>

namespace tarsin {

class BackupService;

// A safety copy at `moment` unless a backup was recorded in the 24 hours before it.
// Errors are the caller's.
QCoro::Task<> takeSafetyBackupIfStale(BackupService &service, std::int64_t moment);

// The moment of the last backup of any kind, as "backup_status.json" records it.
class BackupStatusNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackupStatusNotifier)

public:
    explicit BackupStatusNotifier(BackupService &service, QObject *parent = nullptr);

    LiveValue<std::optional<std::int64_t>> &lastBackup() { return m_lastBackup; }
    void refresh();
    // Once per start when automatic backups are not set up; never fails.
    QCoro::Task<> takeStartupSafetyBackup();

private:
    BackupService &m_service;
    LiveValue<std::optional<std::int64_t>> m_lastBackup;
};

extern const Provider<BackupStatusNotifier> backupStatusProvider;

} // namespace tarsin
