#pragma once

#include "safety/auto_backup_settings.h"
#include "shared/providers/provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace tarsin {

class BackupService;
class ProviderContainer;

// Whether an automatic backup is due at `now` (UTC milliseconds).
bool isAutoBackupDue(const AutoBackupSettings &settings, std::int64_t now);

// Deletes all but the `keep` newest "auto-backup-" archives of the folder (at least one
// always stays); nothing else there is touched.
void pruneAutoBackups(const QString &folder, int keep);

// Takes one automatic backup into the settings' folder, prunes the folder and hands the
// archive over to the off-site upload.
class AutoBackupRunner final
{
public:
    // Gets the archive, the keep count and the moment; its failure is ignored.
    using Handover = std::function<QCoro::Task<>(QString archive, int keep, std::int64_t moment)>;

    AutoBackupRunner(BackupService &service, AutoBackupStore store, Handover handover = {});

    // The new archive's path; throws "Auto-backup folder is not configured." without a folder.
    QCoro::Task<QString> run(std::int64_t moment);

private:
    BackupService &m_service;
    AutoBackupStore m_store;
    Handover m_handover;
};

// Drives the automatic backups for the life of the main window: a check after the first
// frame, one every hour, and a backup when the window is closed, which waits for it. Work
// it starts by itself fails silently (to the log).
class AutoBackupHost final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoBackupHost)

public:
    // Watches `window` for its close request and lives as its child.
    AutoBackupHost(ProviderContainer &container, QObject *window);

    QCoro::Task<> startupCheck();
    QCoro::Task<> hourlyCheck();
    // The exit's one backup: the on-close automatic backup, else a safety copy.
    QCoro::Task<> exitWork();
    // For a program that ends without closing the window: no further check starts, and this
    // ends once the work under way has ended, so that no temporary copy is left behind.
    QCoro::Task<> stop();
    bool isExiting() const { return m_exiting; }
    // A check or the exit's backup is under way.
    bool isWorking() const { return m_running > 0; }

signals:
    // The exit's backup ended (or failed); the window is closed again after it.
    void exitWorkFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> runAndRefresh();
    QCoro::Task<> closeAfterExitWork();
    QCoro::Task<> untilIdle();

    ProviderContainer &m_container;
    QPointer<QObject> m_window;
    QTimer m_hourly;
    int m_running = 0;
    bool m_exiting = false;
    bool m_exitDone = false;
    bool m_stopped = false;
};

extern const Provider<AutoBackupRunner> autoBackupRunnerProvider;

} // namespace tarsin
