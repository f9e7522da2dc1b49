/*
 * Takes a safety backup when the last recorded one is a day old or missing, and publishes the
 * recorded time. The notifier reads that time from the service at construction and again after the
 * start-up attempt, whether the attempt succeeded or threw.
 */
#include "safety/backup_status.h"

#include "safety/backup_service.h"
#include "shared/app_log.h"
#include "shared/clock.h"
#include "shared/providers/provider_container.h"
#include "shared/user_facing_error.h"

#include <QPointer>

namespace tarsin {

QCoro::Task<> takeSafetyBackupIfStale(BackupService &service, std::int64_t moment)
{
    constexpr std::int64_t dayMillis = 86400000;
    const std::optional<std::int64_t> last = service.readLastBackupTime();
    // A backup exactly 86400000 ms old already counts as stale, and so does having no recorded
    // backup.
    if (last && moment - *last < dayMillis)
        co_return;
    co_await service.takeSafetyBackup(moment);
}

BackupStatusNotifier::BackupStatusNotifier(BackupService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
    refresh();
}

void BackupStatusNotifier::refresh()
{
    m_lastBackup.setValue(m_service.readLastBackupTime());
}

QCoro::Task<> BackupStatusNotifier::takeStartupSafetyBackup()
{
    // The notifier may be destroyed while the backup is awaited, so this pointer decides whether
    // refresh can still be called.
    QPointer<BackupStatusNotifier> self(this);
    try {
        co_await takeSafetyBackupIfStale(m_service, nowUtcMillis());
    } catch (...) {
        (void)appLog(QStringLiteral("start-up safety backup"),
                     failureMessage(std::current_exception()));
    }
    if (self)
        refresh();
}

const Provider<BackupStatusNotifier>
    backupStatusProvider(QStringLiteral("backupStatusProvider"), [](ProviderContainer &container) {
        return std::make_unique<BackupStatusNotifier>(container.read(backupServiceProvider));
    });

} // namespace tarsin
