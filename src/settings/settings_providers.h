#pragma once

#include "settings/appearance_settings_store.h"
#include "settings/theme_mode_controller.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

namespace tarsin {

extern const Provider<AppearanceSettingsStore> appearanceSettingsStoreProvider;
// Starts from the stored mode only through the start-up override; light otherwise.
extern const Provider<ThemeModeController> themeModeControllerProvider;
ProviderOverride themeModeStartOverride(ThemeMode storedMode);

// The running program's version text.
extern const Provider<LiveValue<QString>> appVersionProvider;

} // namespace tarsin
