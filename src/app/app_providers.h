#pragma once

#include "app/company_repository.h"
#include "app/passcode_controller.h"
#include "app/passcode_service.h"
#include "app/passcode_store.h"
#include "app/appearance_settings_store.h"
#include "app/providers/live_value.h"
#include "app/providers/provider.h"
#include "app/theme_mode_controller.h"
#include "database/tables/party_tables.h"

#include <optional>

namespace tarsin {

// The live company profile row, or nothing before onboarding.
extern const Provider<LiveValue<std::optional<CompanyProfileData>>> companyProfileProvider;
extern const Provider<CompanyRepository> companyRepositoryProvider;

extern const Provider<PasscodeStore> passcodeStoreProvider;
extern const Provider<PasscodeService> passcodeServiceProvider;
extern const Provider<PasscodeController> passcodeControllerProvider;

extern const Provider<AppearanceSettingsStore> appearanceSettingsStoreProvider;
// Starts from the stored mode only through the start-up override; light otherwise.
extern const Provider<ThemeModeController> themeModeControllerProvider;
ProviderOverride themeModeStartOverride(ThemeMode storedMode);

// The sidebar's collapsed flag; in memory only, so every start shows it expanded.
extern const Provider<LiveValue<bool>> sidebarCollapsedProvider;

} // namespace tarsin
