/*
 * Picks the widget for a parties route by the route's pattern and gives the ledger page its way
 * back.
 */
#include "parties/ui/parties_pages.h"

#include "parties/ui/parties_screen.h"
#include "parties/ui/party_ledger_page.h"
#include "router/router_provider.h"
#include "shared/providers/provider_container.h"

namespace tarsin {

QWidget *buildPartiesPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent)
{
    const QString &pattern = match.route->pattern;
    if (pattern == QLatin1StringView("/parties"))
        return new PartiesScreen(container, parent);
    if (pattern != QLatin1StringView("/parties/:id/ledger") || !match.id())
        return nullptr;
    AppRouter &router = container.read(routerProvider);
    const auto back = [&router] {
        // When pop() reports that it did not go back, the parties list is opened instead, so back
        // still leads somewhere.
        if (!router.pop())
            router.go(QStringLiteral("/parties"));
    };
    return new PartyLedgerPage(container, *match.id(), back, parent);
}

} // namespace tarsin
