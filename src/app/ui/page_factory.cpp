/*
 * Turns a matched route into the widget that shows it. An unmatched location gets the error page,
 * and a few patterns are handled directly. The rest are offered to the feature builders in turn,
 * where a null result means the route is not theirs and the first page returned wins. The invoice
 * editor comes after them, and a route nobody claims ends in a warning and the error page.
 */
#include "app/ui/page_factory.h"

#include "app/ui/dashboard_screen.h"
#include "app/ui/onboarding_screen.h"
#include "app/ui/party_screen_wiring.h"
#include "app/ui/route_error_page.h"
#include "invoicing/invoice_editor_mode.h"
#include "invoicing/ui/invoice_editor_screen.h"
#include "invoicing/ui/invoicing_pages.h"
#include "money/ui/money_pages.h"
#include "parties/ui/parties_pages.h"
#include "passcode/passcode_providers.h"
#include "passcode/ui/lock_screen.h"
#include "printing/ui/printing_pages.h"
#include "reports/ui/reports_pages.h"
#include "router/router_provider.h"
#include "settings/ui/settings_screen.h"
#include "shared/providers/provider_container.h"
#include "yearend/ui/yearend_pages.h"

#include <QTimer>

#include "import/ui/import_pages.h"

namespace tarsin {

QWidget *buildPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent)
{
    // The editor's callbacks and the error pages keep this reference, so the router must outlive
    // the pages built here.
    AppRouter &router = container.read(routerProvider);
    if (!match.route)
        return new RouteErrorPage(match.location, router.errorText(), router, parent);
    const QString &pattern = match.route->pattern;
    if (pattern == QLatin1String("/onboarding"))
        return new OnboardingScreen(container, parent);
    if (pattern == QLatin1String("/lock"))
        return new LockScreen(container.read(passcodeControllerProvider),
                              int(PasscodeController::kLockoutMillis), parent);
    if (pattern == QLatin1String("/settings")) {
        // A missing category is passed on as an empty optional, which keeps it apart from a
        // category that is present but blank.
        const auto category = match.query.find(QStringLiteral("category"));
        return new SettingsScreen(
            container, category == match.query.end() ? std::nullopt : std::optional(*category),
            parent);
    }
    if (QWidget *home = buildHomePage(match, container, parent))
        return home;
    if (QWidget *money = buildMoneyPage(match, container, parent))
        return money;
    if (QWidget *page = buildInvoicingPage(match, container, parent))
        return page;
    // The hooks are filled as part of this argument, so they are in place before a party page can
    // be built.
    if (QWidget *page = buildPartiesPage(match, withPartyScreenHooks(container), parent))
        return page;
    if (QWidget *printing = buildPrintingPage(match, container, parent))
        return printing;
    if (QWidget *catalogue = buildImportPage(match, container, parent))
        return catalogue;
    if (QWidget *reports = buildReportsPage(match, container, parent))
        return reports;
    if (QWidget *yearEnd = buildYearEndPage(match, container, parent))
        return yearEnd;
    if (const auto editor = editorRouteFor(pattern)) {
        // Deferred: the editor calls these from its own handlers.
        EditorNavigation navigation{
            [&router] { QTimer::singleShot(0, &router, [&router] { router.pop(); }); },
            [&router](const QString &route) {
                // The route is captured by copy because the reference is gone when the timer
                // fires. Pop and push share one timer so the editor's page is removed before the
                // new one goes on top. With the router as context, the call is dropped if the
                // router is destroyed first.
                QTimer::singleShot(0, &router, [&router, route] {
                    router.pop();
                    router.push(route);
                });
            }};
        // The route has a single id, and the flags tell which argument it belongs to; an argument
        // whose flag is off stays empty.
        return new InvoiceEditorScreen(
            container, editor->mode, editor->idIsPurchase ? match.id() : std::nullopt,
            editor->idIsDocument ? match.id() : std::nullopt, std::move(navigation), parent);
    }
    // Every route of the table has its screen above; this is only a net for a new route.
    qWarning("no screen is built for the route %s", qPrintable(pattern));
    // With an empty error text the page shows the location instead, which names the route that has
    // no screen.
    return new RouteErrorPage(match.location, QString(), router, parent);
}

} // namespace tarsin
