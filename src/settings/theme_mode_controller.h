#pragma once

#include "settings/theme_mode.h"

#include <QObject>

#include <optional>

namespace tarsin {

class AppearanceSettingsStore;

// Holds the current theme mode for the root view; the Appearance settings and the sidebar's
// light / dark button both change it here, so they always agree.
class ThemeModeController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeModeController)

public:
    // Starts in the initial mode, or light when there is none.
    ThemeModeController(const AppearanceSettingsStore &store, std::optional<ThemeMode> initialMode,
                        QObject *parent = nullptr);

    ThemeMode themeMode() const { return m_mode; }

    // Takes effect at once, then is stored.
    void setThemeMode(ThemeMode mode);
    // Dark becomes light; light and system become dark.
    void toggleThemeMode();

signals:
    void themeModeChanged(tarsin::ThemeMode mode);

private:
    const AppearanceSettingsStore &m_store;
    ThemeMode m_mode;
};

} // namespace tarsin
