/*
 * Defines how the settings' shared objects are built: the appearance store, the theme controller
 * that saves through it, and the version text. Both ways of building the controller read the same
 * store provider and differ only in the starting mode.
 */
#include "settings/settings_providers.h"

#include "shared/providers/provider_container.h"

#include <QCoreApplication>

namespace tarsin {

const Provider<AppearanceSettingsStore> appearanceSettingsStoreProvider(
    QStringLiteral("appearanceSettingsStoreProvider"),
    [](ProviderContainer &) { return std::make_unique<AppearanceSettingsStore>(); });

const Provider<ThemeModeController> themeModeControllerProvider(
    QStringLiteral("themeModeControllerProvider"), [](ProviderContainer &c) {
        return std::make_unique<ThemeModeController>(c.read(appearanceSettingsStoreProvider),
                                                     std::nullopt);
    });

// The stored mode is captured by value, so it outlives this call and is there when the controller
// is built.
ProviderOverride themeModeStartOverride(ThemeMode storedMode)
{
    return themeModeControllerProvider.overrideWith([storedMode](ProviderContainer &c) {
        return std::make_unique<ThemeModeController>(c.read(appearanceSettingsStoreProvider),
                                                     storedMode);
    });
}

// The version is read when the value is built, so the application must have it set by then.
const Provider<LiveValue<QString>>
    appVersionProvider(QStringLiteral("appVersionProvider"), [](ProviderContainer &) {
        auto version = std::make_unique<LiveValue<QString>>();
        version->setValue(QCoreApplication::applicationVersion());
        return version;
    });

} // namespace tarsin
