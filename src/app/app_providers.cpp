#include "app/app_providers.h"

#include "app/company_profile_dao.h"
#include "app/providers/live_provider.h"

namespace tarsin {

const Provider<LiveValue<std::optional<CompanyProfileData>>> companyProfileProvider =
    liveProvider<std::optional<CompanyProfileData>>(
        QStringLiteral("companyProfileProvider"),
        [](Connection &c) { return CompanyProfileDao(c).getCompanyProfile(); });

const Provider<CompanyRepository> companyRepositoryProvider(
    QStringLiteral("companyRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<CompanyRepository>(c.read(appDatabaseProvider));
    });

const Provider<PasscodeStore> passcodeStoreProvider(
    QStringLiteral("passcodeStoreProvider"),
    [](ProviderContainer &) { return std::make_unique<PasscodeStore>(); });

const Provider<PasscodeService> passcodeServiceProvider(
    QStringLiteral("passcodeServiceProvider"),
    [](ProviderContainer &) { return std::make_unique<PasscodeService>(); });

const Provider<PasscodeController> passcodeControllerProvider(
    QStringLiteral("passcodeControllerProvider"), [](ProviderContainer &c) {
        return std::make_unique<PasscodeController>(c.read(passcodeStoreProvider),
                                                    c.read(passcodeServiceProvider));
    });

const Provider<AppearanceSettingsStore> appearanceSettingsStoreProvider(
    QStringLiteral("appearanceSettingsStoreProvider"),
    [](ProviderContainer &) { return std::make_unique<AppearanceSettingsStore>(); });

const Provider<ThemeModeController> themeModeControllerProvider(
    QStringLiteral("themeModeControllerProvider"), [](ProviderContainer &c) {
        return std::make_unique<ThemeModeController>(c.read(appearanceSettingsStoreProvider),
                                                     std::nullopt);
    });

ProviderOverride themeModeStartOverride(ThemeMode storedMode)
{
    return themeModeControllerProvider.overrideWith([storedMode](ProviderContainer &c) {
        return std::make_unique<ThemeModeController>(c.read(appearanceSettingsStoreProvider),
                                                     storedMode);
    });
}

const Provider<LiveValue<bool>> sidebarCollapsedProvider(
    QStringLiteral("sidebarCollapsedProvider"), [](ProviderContainer &) {
        auto collapsed = std::make_unique<LiveValue<bool>>();
        collapsed->setValue(false);
        return collapsed;
    });

} // namespace tarsin
