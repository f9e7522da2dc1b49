#include "app/ui/page_factory.h"

#include "app/app_providers.h"
#include "app/providers/provider_container.h"
#include "app/router/router_provider.h"
#include "app/ui/lock_screen.h"
#include "app/ui/onboarding_screen.h"
#include "app/ui/placeholder_page.h"

namespace tarsin {

QWidget *buildPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent)
{
    AppRouter &router = container.read(routerProvider);
    if (!match.route)
        return new RouteErrorPage(match.location, router.errorText(), router, parent);
    const QString &pattern = match.route->pattern;
    if (pattern == QLatin1String("/onboarding"))
        return new OnboardingScreen(container, parent);
    if (pattern == QLatin1String("/lock"))
        return new LockScreen(container.read(passcodeControllerProvider),
                              int(PasscodeController::kLockoutMillis), parent);
    return new PlaceholderPage(match.route->title, !match.isShell(), router, parent);
}

} // namespace tarsin
