#include "app/ui/app_root.h"

#include "app/ui/main_window.h"
#include "items/item_providers.h"
#include "platform/system_color_scheme.h"
#include "safety/auto_backup.h"
#include "safety/ui/restart_request.h"
#include "settings/settings_providers.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_fonts.h"
#include "shared/ui/app_theme.h"
#include "sync/sync_startup_resume.h"
#include "yearend/fy_closure_change_log.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>

namespace tarsin {

AppRoot::AppRoot(ProviderContainer &container, SystemColorScheme &system, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_system(system)
{
    registerAppFonts();
    // One style everywhere, so the generated stylesheet looks the same on every platform.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setFont(appFont(TextSlot::BodyMedium));

    auto &theme = container.read(themeModeControllerProvider);
    connect(&theme, &ThemeModeController::themeModeChanged, this, &AppRoot::retheme);
    connect(&system, &SystemColorScheme::changed, this, &AppRoot::retheme);
    retheme();
    m_window = std::make_unique<MainWindow>(container);
    // From the start, so a year closed or reopened elsewhere is logged as soon as it lands.
    container.read(fyClosureChangeLogProvider);
    // Closing the window waits for the exit's backup; the start-up check must not delay the
    // first frame.
    m_backupHost = new AutoBackupHost(container, m_window.get());
    connect(m_window.get(), &MainWindow::firstFramePainted, m_backupHost,
            [host = m_backupHost] { host->startupCheck(); });
    connect(m_window.get(), &MainWindow::firstFramePainted, this,
            [window = m_window.get()] { showRestoreUndoneNotice(window); });
    // Before any photo can be changed, and behind the first frame's reads.
    connect(
        m_window.get(), &MainWindow::firstFramePainted, this,
        [this] { repairItemPhotosAtStart(m_container); }, Qt::SingleShotConnection);
    // After the first frame: reading the secure store loads the keyring's libraries and asks
    // D-Bus, which the first frame must not wait for. Queued, and skipped once an exit has been
    // asked for, so a quit asked for at the first frame reads nothing; the resume only reads
    // until it has a session. Not awaited: it logs its own outcome and checks that this view
    // still exists.
    connect(
        m_window.get(), &MainWindow::firstFramePainted, this,
        [this] {
            QTimer::singleShot(0, this, [this] {
                if (!m_exitAsked)
                    resumeSyncOnStartup(m_container, this, m_subscriptions);
            });
        },
        Qt::SingleShotConnection);
}

AppRoot::~AppRoot() = default;

QCoro::Task<> AppRoot::exitWhenIdle(int exitCode)
{
    m_exitAsked = true;
    co_await m_backupHost->stop();
    QApplication::exit(exitCode);
}

bool AppRoot::resolvesToDark(ThemeMode mode, bool systemDark)
{
    switch (mode) {
    case ThemeMode::Light:
        return false;
    case ThemeMode::Dark:
        return true;
    case ThemeMode::System:
        break;
    }
    return systemDark;
}

void AppRoot::applyTheme(const AppTheme &theme)
{
    QApplication::setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());
}

void AppRoot::retheme()
{
    const ThemeMode mode = m_container.read(themeModeControllerProvider).themeMode();
    const bool dark = resolvesToDark(mode, m_system.isDark());
    if (m_applied && dark == m_dark)
        return;
    m_applied = true;
    m_dark = dark;
    applyTheme(dark ? darkAppTheme() : lightAppTheme());
}

} // namespace tarsin
