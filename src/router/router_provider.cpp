/*
 * Builds the router over two live values: whenever it asks for a redirect, the callback packs the
 * current company profile and passcode state into RedirectInputs for routerRedirect, and a change
 * of either value makes the router ask again.
 */
#include "router/router_provider.h"

#include "company/company_providers.h"
#include "passcode/passcode_providers.h"
#include "router/router_redirect.h"
#include "shared/providers/provider_container.h"

namespace tarsin {

namespace {

std::unique_ptr<AppRouter> makeRouter(ProviderContainer &c)
{
    auto &profile = c.read(companyProfileProvider);
    auto &passcode = c.read(passcodeControllerProvider);
    auto router = std::make_unique<AppRouter>([&profile, &passcode](const QString &path) {
        RedirectInputs inputs;
        // Absence has two levels here: no value yet leaves hasProfile unset, so the user stays
        // put, while a loaded value that holds no profile sets it to false, which leads to
        // onboarding.
        if (profile.value())
            inputs.hasProfile = profile.value()->has_value();
        if (const auto &state = passcode.state().value())
            inputs.lock = RedirectInputs::Lock{state->hasPasscode, state->isLocked};
        return routerRedirect(path, inputs);
    });
    AppRouter *r = router.get();
    // The router is the connections' context object, so Qt drops both when it is destroyed.
    QObject::connect(&profile, &LiveValueBase::changed, r, &AppRouter::refresh);
    QObject::connect(&passcode.state(), &LiveValueBase::changed, r, &AppRouter::refresh);
    return router;
}

} // namespace

const Provider<AppRouter> routerProvider(QStringLiteral("routerProvider"), makeRouter);

} // namespace tarsin
