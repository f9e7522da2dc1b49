#include "app/error_hooks.h"
#include "app/ui/already_running_screen.h"
#include "app/ui/app_root.h"
#include "app/ui/main_window.h"
#include "app/ui/tarsin_application.h"
#include "company/company_providers.h"
#include "platform/last_folders.h"
#include "platform/single_instance_lock.h"
#include "platform/system_color_scheme.h"
#include "safety/ui/restart_request.h"
#include "settings/settings_providers.h"
#include "shared/app_log.h"
#include "shared/app_support_directory.h"
#include "shared/providers/provider_container.h"
#include "sync/sync_account_settings.h"
#include "sync/sync_core_library.h"
#include "sync/sync_database.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <optional>

using namespace tarsin;

namespace {

// A second instance with --quit-after-start ends with this code after its notice showed.
constexpr int kAlreadyRunningExit = 3;
// A build that carries a secret backend key, or cannot load its sync client core.
constexpr int kRefusedBuildExit = 4;

bool acquireSingleInstance(std::unique_ptr<SingleInstanceLock> &lock)
{
    try {
        lock = std::make_unique<SingleInstanceLock>(ensureAppSupportDirectory());
        return lock->acquire();
    } catch (...) {
        return true; // a failing guard lets the program start
    }
}

bool loadsSyncCore()
{
    const QString path = syncCoreLibraryPath();
    try {
        const QString version = SyncDatabase::probeCore();
        appLog(QStringLiteral("sync client core ") + version + QStringLiteral(" loaded from ") +
               path)
            .waitForFinished();
        return true;
    } catch (const std::exception &failure) {
        appLog(QStringLiteral("sync client core not loaded from ") + path, failure)
            .waitForFinished();
        return false;
    }
}

bool restartedItself()
{
    try {
        return startAgain(ensureAppSupportDirectory());
    } catch (const std::exception &) {
        return false;
    }
}

int runSecondInstance(bool quitAfterStart)
{
    AlreadyRunningScreen screen;
    screen.show();
    if (quitAfterStart)
        QTimer::singleShot(0, qApp, [] { QApplication::exit(kAlreadyRunningExit); });
    return QApplication::exec();
}

// `coreCheck` (with quitAfterStart only) answers whether the sync core loaded; the exit waits
// for it.
int runOwner(SystemColorScheme &system, bool quitAfterStart, const QString &screenshot,
             const QFuture<bool> &coreCheck)
{
    std::vector<ProviderOverride> overrides;
    if (const std::optional<ThemeMode> stored = AppearanceSettingsStore().loadThemeMode())
        overrides.push_back(themeModeStartOverride(*stored));
    ProviderContainer container(std::move(overrides));
    int exitCode = 0;
    {
        AppRoot root(container, system);
        MainWindow &window = root.window();
        auto &profile = container.read(companyProfileProvider);
        bool painted = false;
        bool shotTaken = false;
        QFutureWatcher<bool> coreWatch;
        // The first statement opens (and on a first start creates) the database file.
        const auto settle = [&] {
            if (profile.isLoading())
                return;
            if (profile.hasError() && !profile.value()) {
                exitCode = 1;
                appLog(QStringLiteral("The books could not be opened"), profile.errorText());
                if (!quitAfterStart)
                    QMessageBox::critical(&window, QStringLiteral("Tarsin"),
                                          QStringLiteral("Could not open the books: ") +
                                              profile.errorText());
            }
            if (quitAfterStart && painted && coreCheck.isFinished()) {
                if (!coreCheck.result())
                    exitCode = kRefusedBuildExit;
                // At once, so the sync resume queued behind the first frame is skipped.
                root.exitWhenIdle(exitCode);
            }
            if (!screenshot.isEmpty() && painted && window.shell() && !shotTaken) {
                shotTaken = true;
                // Long enough for the redirect's page and the sidebar to settle.
                QTimer::singleShot(500, &window, [&root, &window, &exitCode, screenshot] {
                    if (!window.grab().save(screenshot, "PNG"))
                        exitCode = 1;
                    root.exitWhenIdle(exitCode);
                });
            }
        };
        QObject::connect(&profile, &LiveValueBase::changed, &window, settle);
        if (quitAfterStart) {
            QObject::connect(&coreWatch, &QFutureWatcherBase::finished, &window, settle);
            coreWatch.setFuture(coreCheck);
        }
        QObject::connect(&window, &MainWindow::firstFramePainted, &window, [&] {
            painted = true;
            // The window manager's frame is known only now: fitted again with it, the framed
            // window never reaches past the screen's free area.
            window.fitToScreen();
            settle();
        });
        const bool maximised = window.restoreSavedSize();
        window.fitToScreen();
        if (maximised)
            window.showMaximized();
        else
            window.show();
        const int rc = QApplication::exec();
        if (rc != 0)
            exitCode = rc;
    }
    container.disposeAll(); // closes the database before the application goes
    return exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    TarsinApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarsin"));
    QApplication::setOrganizationName(QStringLiteral("Tarsin"));
    QApplication::setApplicationVersion(QStringLiteral(TARSIN_VERSION));
    // Lets Wayland desktops match the window to the installed tarsin.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tarsin"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption quitAfterStart(
        QStringLiteral("quit-after-start"),
        QStringLiteral("Start, open the database, show the first frame and exit."));
    parser.addOption(quitAfterStart);
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save the main layout's first frame as a PNG file and exit."),
        QStringLiteral("file"));
    parser.addOption(screenshot);
    parser.process(app);
    const bool quit = parser.isSet(quitAfterStart);

    // A secret key built in would let every user past every row rule of the backend.
    if (const std::optional<QString> refusal = clientKeyRefusal(syncBuildSettings().clientKey)) {
        appLog(QStringLiteral("This build carries a key it must not"), *refusal).waitForFinished();
        if (!quit)
            QMessageBox::critical(nullptr, QStringLiteral("Tarsin"),
                                  QStringLiteral("This copy of Tarsin was built wrongly and "
                                                 "will not start: ") +
                                      *refusal);
        return kRefusedBuildExit;
    }

    pruneOldLogs(); // runs alongside start-up; nothing waits for it
    installToolkitErrorHook();
    SystemColorScheme system; // before any palette of ours is set

    // The start-up check of an installed copy: sync needs its core, found beside the program.
    // Loading it and logging the outcome (which waits for the disk) go beside the making of
    // the window, whose first frame does not depend on it; the exit waits for the answer.
    QFuture<bool> coreCheck;
    if (quit)
        coreCheck = QtConcurrent::run(loadsSyncCore);

    std::unique_ptr<SingleInstanceLock> lock;
    if (!acquireSingleInstance(lock))
        return runSecondInstance(quit);
    try {
        lastFolders::setStoreFile(
            QDir(ensureAppSupportDirectory()).filePath(QStringLiteral("last_folders.json")));
    } catch (const std::exception &error) {
        // Without an application folder the dialogs remember their folders for this run only.
        appLog(QStringLiteral("file dialogs will not remember their folders"), error);
    }
    const int exitCode = runOwner(system, quit, parser.value(screenshot), coreCheck);
    // "Restart now": the new instance must find the books closed and the lock let go. It is
    // started detached while this one still runs, and counts as started once it holds the
    // lock; otherwise the user is asked to start Tarsin.
    lock.reset();
    if (isRestartRequested() && !restartedItself()) {
        appLog(QStringLiteral("Tarsin could not start itself again")).waitForFinished();
        if (!quit)
            QMessageBox::warning(nullptr, QStringLiteral("Tarsin"),
                                 QString::fromUtf8(restartFailedText));
    }
    return exitCode;
}
