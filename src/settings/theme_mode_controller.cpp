/*
 * Keeps the current theme mode, announces real changes and passes each requested mode to the
 * store.
 */
#include "settings/theme_mode_controller.h"

#include "settings/appearance_settings_store.h"

namespace tarsin {

ThemeModeController::ThemeModeController(const AppearanceSettingsStore &store,
                                         std::optional<ThemeMode> initialMode, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_mode(initialMode.value_or(ThemeMode::Light))
{
}

void ThemeModeController::setThemeMode(ThemeMode mode)
{
    if (mode != m_mode) {
        // Set before the signal, so a slot that calls themeMode() reads the new mode.
        m_mode = mode;
        emit themeModeChanged(mode);
    }
    // Saved even when unchanged, since the light default may not have been stored yet.
    m_store.saveThemeMode(mode);
}

void ThemeModeController::toggleThemeMode()
{
    setThemeMode(m_mode == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark);
}

} // namespace tarsin
