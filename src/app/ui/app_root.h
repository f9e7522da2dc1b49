#pragma once

#include "settings/theme_mode.h"
#include "shared/providers/provider_subscriptions.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

namespace tarsin {

class AutoBackupHost;
class MainWindow;
class ProviderContainer;
class SystemColorScheme;
struct AppTheme;

// The root view: registers the fonts, themes the whole application by the theme mode (the
// operating system's setting for "system") and owns the window with its automatic backups.
class AppRoot final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRoot)

public:
    // `system` must have been made before any palette was set; it may be shared.
    AppRoot(ProviderContainer &container, SystemColorScheme &system, QObject *parent = nullptr);
    ~AppRoot() override;

    MainWindow &window() const { return *m_window; }
    AutoBackupHost &backupHost() const { return *m_backupHost; }
    bool isDark() const { return m_dark; }
    // Ends the event loop with `exitCode` without closing the window (no exit backup), once a
    // start-up or hourly backup under way has ended. The sync resume not yet begun is skipped.
    QCoro::Task<> exitWhenIdle(int exitCode);

    // Light or dark for a mode, given the operating system's answer.
    static bool resolvesToDark(ThemeMode mode, bool systemDark);
    static void applyTheme(const AppTheme &theme);

private:
    void retheme();

    ProviderContainer &m_container;
    SystemColorScheme &m_system;
    // What the root view keeps alive while it lives (the sync engine and mirror), closed with
    // it.
    ProviderSubscriptions m_subscriptions;
    std::unique_ptr<MainWindow> m_window;
    AutoBackupHost *m_backupHost = nullptr; // a child of the window
    bool m_dark = false;
    bool m_applied = false;
    bool m_exitAsked = false;
};

} // namespace tarsin
