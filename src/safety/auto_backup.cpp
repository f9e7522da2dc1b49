/*
 * Takes the automatic backups and holds the window open until the one at exit has ended.
 * AutoBackupHost's checks and exit work decide from the loaded settings whether to call
 * AutoBackupRunner or fall back to a safety copy. The runner makes the archive, records its
 * moment, prunes the folder and then hands the archive over. Work under way is counted in
 * m_running, which closing and stop() wait on. The host can be destroyed while one of its
 * coroutines is suspended, so a QPointer is tested before its members are used again.
 */
#include "safety/auto_backup.h"

#include "platform/file_ops.h"
#include "safety/backup_service.h"
#include "safety/backup_status.h"
#include "safety/drive_backup_service.h"
#include "shared/app_log.h"
#include "shared/clock.h"
#include "shared/providers/provider_container.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDir>

#include <chrono>

namespace tarsin {

namespace {

constexpr std::int64_t dayMillisAutoBackup = 86400000;

void logFailureAutoBackup(const char *what, const std::exception_ptr &failure)
{
    (void)appLog(QString::fromLatin1(what), failureMessage(failure));
}

// Counts a run of the host for as long as the host lives.
class RunningGuard final
{
public:
    RunningGuard(QPointer<AutoBackupHost> host, int &count)
        : m_host(std::move(host))
        , m_count(count)
    {
        ++m_count;
    }
    ~RunningGuard()
    {
        // The count is a member of the host, so after the host's destruction the reference dangles
        // and must not be written.
        if (m_host)
            --m_count;
    }
    // A copy would take the same run off the count twice, and untilIdle would end too early.
    RunningGuard(const RunningGuard &) = delete;
    RunningGuard &operator=(const RunningGuard &) = delete;

private:
    QPointer<AutoBackupHost> m_host;
    int &m_count;
};

} // namespace

bool isAutoBackupDue(const AutoBackupSettings &settings, std::int64_t now)
{
    if (!settings.enabled || !settings.hasFolder())
        return false;
    // On-close backups are not due by time; exitWork takes them.
    if (settings.frequency == AutoBackupFrequency::onClose)
        return false;
    if (!settings.lastBackupAtUtcMillis)
        return true;
    const std::int64_t interval = settings.frequency == AutoBackupFrequency::weekly
                                      ? 7 * dayMillisAutoBackup
                                      : dayMillisAutoBackup;
    // A backup exactly one interval old is due: weekly means 7 * 86400000 = 604800000 ms. A last
    // moment later than now gives a negative age and so is not due.
    return now - *settings.lastBackupAtUtcMillis >= interval;
}

void pruneAutoBackups(const QString &folder, int keep)
{
    pruneNewest(folder, keep, [](const QString &name) {
        return name.startsWith(QStringLiteral("auto-backup-")) &&
               (name.endsWith(QStringLiteral(".zip")) || name.endsWith(QStringLiteral(".sqlite")));
    });
}

AutoBackupRunner::AutoBackupRunner(BackupService &service, AutoBackupStore store, Handover handover)
    : m_service(service)
    , m_store(std::move(store))
    , m_handover(std::move(handover))
{
}

QCoro::Task<QString> AutoBackupRunner::run(std::int64_t moment)
{
    // Read from the file, not from the notifier, so the folder and keep count are those stored
    // now. A damaged file throws here, before an archive is made.
    const AutoBackupSettings settings = m_store.load();
    if (!settings.hasFolder())
        throw InvalidStateError(QStringLiteral("Auto-backup folder is not configured."));
    const QString folder = *settings.backupFolderPath;
    if (!QDir().mkpath(folder))
        throw FileOperationError(QStringLiteral("Could not create the folder %1").arg(folder));
    const QString target = co_await m_service.backupAndRecordStatus(
        QDir(folder).filePath(autoBackupName(moment)), moment);
    // The work captures copies, the store included, so it does not lean on the runner's members.
    // The moment is saved before the pruning, so an exception from the pruning still leaves this
    // backup recorded.
    QFuture<void> recorded =
        afterArchive([store = m_store, moment, folder, keep = settings.retentionN] {
            store.setLastBackupAt(moment);
            pruneAutoBackups(folder, keep);
        });
    co_await recorded;
    if (m_handover) {
        // The local archive is complete by now, so a failed hand-over is logged and the path still
        // returned; letting it out would make runAndRefresh skip its refreshes.
        try {
            co_await m_handover(target, settings.retentionN, moment);
        } catch (...) {
            logFailureAutoBackup("auto-backup hand-over", std::current_exception());
        }
    }
    co_return target;
}

AutoBackupHost::AutoBackupHost(ProviderContainer &container, QObject *window)
    : QObject(window)
    , m_container(container)
    , m_window(window)
{
    if (window)
        window->installEventFilter(this);
    m_hourly.setInterval(60 * 60 * 1000);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The check catches its own failures, as nobody awaits it.
    connect(&m_hourly, &QTimer::timeout, this, [this] { hourlyCheck(); });
    m_hourly.start();
}

QCoro::Task<> AutoBackupHost::runAndRefresh()
{
    QPointer<AutoBackupHost> self(this);
    ProviderContainer &container = m_container;
    co_await container.read(autoBackupRunnerProvider).run(nowUtcMillis());
    if (!self)
        co_return;
    // The runner wrote the new moment through the store, past the notifier. Without this reload
    // hourlyCheck would go on seeing the old moment and take a backup every hour.
    container.read(autoBackupSettingsProvider).refresh();
    container.read(backupStatusProvider).refresh();
}

QCoro::Task<> AutoBackupHost::startupCheck()
{
    if (m_stopped)
        co_return;
    QPointer<AutoBackupHost> self(this);
    const RunningGuard running(self, m_running);
    try {
        const std::optional<AutoBackupSettings> settings =
            m_container.read(autoBackupSettingsProvider).current();
        // Settings that failed to load count as switched off here, so a safety backup is asked for
        // instead. Enabled settings that are not due, on-close ones among them, start nothing.
        if (!settings || !settings->enabled || !settings->hasFolder()) {
            co_await m_container.read(backupStatusProvider).takeStartupSafetyBackup();
        } else if (isAutoBackupDue(*settings, nowUtcMillis())) {
            co_await runAndRefresh();
        }
    } catch (...) {
        logFailureAutoBackup("auto-backup start-up check", std::current_exception());
    }
}

QCoro::Task<> AutoBackupHost::hourlyCheck()
{
    if (m_stopped)
        co_return;
    const RunningGuard running(QPointer<AutoBackupHost>(this), m_running);
    try {
        const std::optional<AutoBackupSettings> settings =
            m_container.read(autoBackupSettingsProvider).current();
        // After a failed load there are no settings, and the hourly check does nothing until a
        // later refresh succeeds.
        if (settings && isAutoBackupDue(*settings, nowUtcMillis()))
            co_await runAndRefresh();
    } catch (...) {
        logFailureAutoBackup("auto-backup hourly check", std::current_exception());
    }
}

QCoro::Task<> AutoBackupHost::exitWork()
{
    const RunningGuard running(QPointer<AutoBackupHost>(this), m_running);
    try {
        const std::optional<AutoBackupSettings> settings =
            m_container.read(autoBackupSettingsProvider).current();
        // Daily and weekly settings get a safety copy at exit even when an automatic backup would
        // be due; so do disabled ones and those that failed to load.
        if (settings && settings->enabled && settings->hasFolder() &&
            settings->frequency == AutoBackupFrequency::onClose)
            co_await m_container.read(autoBackupRunnerProvider).run(nowUtcMillis());
        else
            co_await m_container.read(backupServiceProvider).takeSafetyBackup(nowUtcMillis());
    } catch (...) {
        logFailureAutoBackup("auto-backup at exit", std::current_exception());
    }
}

QCoro::Task<> AutoBackupHost::closeAfterExitWork()
{
    QPointer<AutoBackupHost> self(this);
    // exitWork's own guard is gone once this await ends, so the wait below is for start-up and
    // hourly checks and not for itself.
    co_await exitWork();
    if (!self)
        co_return;
    // A start-up or hourly backup still under way ends first: quitting in its middle would
    // leave its temporary copy behind.
    co_await untilIdle();
    if (!self)
        co_return;
    // Set before the close is queued: eventFilter lets a close through only with this flag, and
    // would otherwise swallow the new one too.
    m_exitDone = true;
    emit exitWorkFinished();
    // Queued: when the work ended at once this still runs inside the first close request,
    // which would drop a nested close and leave the program running.
    if (m_window)
        QMetaObject::invokeMethod(m_window.data(), "close", Qt::QueuedConnection);
}

QCoro::Task<> AutoBackupHost::stop()
{
    // The flag and the timer come before the wait, so that no new check can start during it and
    // prolong it.
    m_stopped = true;
    m_hourly.stop();
    co_await untilIdle();
}

QCoro::Task<> AutoBackupHost::untilIdle()
{
    QPointer<AutoBackupHost> self(this);
    // Polls every 20 ms; the sleep gives control back to the event loop, where the counted work
    // can move on. The host is tested again on each turn because it may be destroyed during a
    // sleep.
    while (self && m_running > 0) {
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(20));
        co_await std::move(pause);
    }
}

bool AutoBackupHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && !m_exitDone) {
        // The window stays until the exit's backup has ended; a second close waits too.
        event->ignore();
        // Later close requests are swallowed as well but start no second backup.
        if (!m_exiting) {
            m_exiting = true;
            m_hourly.stop();
            closeAfterExitWork();
        }
        // True keeps the event from the window itself, whose own close handling would otherwise
        // still run.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

const Provider<AutoBackupRunner> autoBackupRunnerProvider(
    QStringLiteral("autoBackupRunnerProvider"), [](ProviderContainer &container) {
        DriveBackupService &drive = container.read(driveBackupServiceProvider);
        return std::make_unique<AutoBackupRunner>(
            container.read(backupServiceProvider), container.read(autoBackupStoreProvider),
            [&drive](QString archive, int keep, std::int64_t moment) -> QCoro::Task<> {
                QCoro::Task<DriveUploadResult> upload = drive.uploadBackup(archive, keep, moment);
                // The upload's result is dropped; an exception passes through this await to run(),
                // which logs it.
                co_await std::move(upload);
            });
    });

} // namespace tarsin
