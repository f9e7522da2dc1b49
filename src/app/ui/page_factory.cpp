#include "app/ui/page_factory.h"

#include "app/nav_destinations.h"
#include "app/ui/dashboard_screen.h"
#include "app/ui/onboarding_screen.h"
#include "app/ui/party_screen_wiring.h"
#include "app/ui/placeholder_page.h"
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

#include <QShortcut>
#include <QTimer>

#include "import/ui/import_pages.h"

namespace tarsin {

namespace {

// A destination's own label ("Estimates" at "/documents/estimate"), else the route's title.
QString placeholderTitle(const RouteMatch &match)
{
    for (const NavDestination &destination : navDestinations()) {
        if (destination.path == match.path)
            return destination.label;
    }
    return match.route->title;
}

// Where Ctrl+N leads from the dashboard and the bill lists, which stand as placeholders until
// their screens are built; the way to the editor must not wait for them.
std::optional<QString> newEntryLocation(const RouteMatch &match)
{
    const QString &pattern = match.route->pattern;
    if (pattern == QLatin1String("/home") || pattern == QLatin1String("/invoices"))
        return QStringLiteral("/invoices/new");
    if (pattern == QLatin1String("/purchases"))
        return QStringLiteral("/purchases/new");
    if (pattern == QLatin1String("/documents/:docType"))
        return QStringLiteral("/documents/") + match.params.value(QStringLiteral("docType")) +
               QStringLiteral("/new");
    return std::nullopt;
}

} // namespace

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
    if (pattern == QLatin1String("/settings")) {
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
                QTimer::singleShot(0, &router, [&router, route] {
                    router.pop();
                    router.push(route);
                });
            }};
        return new InvoiceEditorScreen(
            container, editor->mode, editor->idIsPurchase ? match.id() : std::nullopt,
            editor->idIsDocument ? match.id() : std::nullopt, std::move(navigation), parent);
    }
    auto *page = new PlaceholderPage(placeholderTitle(match), !match.isShell(), router, parent);
    if (const auto target = newEntryLocation(match)) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), page);
        QObject::connect(shortcut, &QShortcut::activated, page,
                         [&router, location = *target] { router.push(location); });
    }
    return page;
}

} // namespace tarsin
