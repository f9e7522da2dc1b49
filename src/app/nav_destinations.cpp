/*
 * Holds the fixed tables of navigation entries and decides which entry a location belongs to. A
 * location is first cut down to its path and then compared by whole path segments. The title
 * lookup reuses that test over the main table, then on Settings, and last asks the route table.
 */
#include "app/nav_destinations.h"

#include "router/route_table.h"

namespace tarsin {

const QList<NavDestination> &navDestinations()
{
    // Built on the first call and shared by reference from then on. The order matters twice: it is
    // the order of display, and topBarTitleFor takes the first entry that matches.
    static const QList<NavDestination> table = {
        {QStringLiteral("Dashboard"), QStringLiteral("dashboard"), QStringLiteral("/home")},
        {QStringLiteral("Invoices"), QStringLiteral("receipt"), QStringLiteral("/invoices")},
        {QStringLiteral("Estimates"), QStringLiteral("quote"),
         QStringLiteral("/documents/estimate")},
        {QStringLiteral("Proforma Invoices"), QStringLiteral("document"),
         QStringLiteral("/documents/proforma")},
        {QStringLiteral("Delivery Challans"), QStringLiteral("truck"),
         QStringLiteral("/documents/delivery_challan")},
        {QStringLiteral("Sale Orders"), QStringLiteral("assignment"),
         QStringLiteral("/documents/sale_order")},
        {QStringLiteral("Purchase Orders"), QStringLiteral("assignmentReturn"),
         QStringLiteral("/documents/purchase_order")},
        {QStringLiteral("Purchases"), QStringLiteral("cart"), QStringLiteral("/purchases")},
        {QStringLiteral("Items"), QStringLiteral("inventory"), QStringLiteral("/items")},
        {QStringLiteral("Parties"), QStringLiteral("people"), QStringLiteral("/parties")},
        {QStringLiteral("Expenses"), QStringLiteral("payments"), QStringLiteral("/expenses")},
        {QStringLiteral("Other Income"), QStringLiteral("savings"),
         QStringLiteral("/other-income")},
        {QStringLiteral("Reports"), QStringLiteral("barChart"), QStringLiteral("/reports")},
        {QStringLiteral("Cash & Bank"), QStringLiteral("bank"), QStringLiteral("/cash-bank")},
        {QStringLiteral("Cheques"), QStringLiteral("quote"), QStringLiteral("/cheques")},
        {QStringLiteral("Recurring"), QStringLiteral("repeat"), QStringLiteral("/recurring")},
    };
    return table;
}

const NavDestination &settingsDestination()
{
    static const NavDestination settings{QStringLiteral("Settings"), QStringLiteral("gear"),
                                         QStringLiteral("/settings")};
    return settings;
}

bool isDestinationActive(const QString &location, const QString &path)
{
    const QString at = locationPath(location);
    // The added slash keeps the match on a segment boundary: "/items/12" is active for "/items",
    // but "/items-old" is not.
    return at == path || at.startsWith(path + QLatin1Char('/'));
}

QString topBarTitleFor(const QString &location)
{
    // The destination the sidebar marks, else the page's own title (the recycle bin).
    for (const NavDestination &d : navDestinations()) {
        if (isDestinationActive(location, d.path))
            return d.label;
    }
    if (isDestinationActive(location, settingsDestination().path))
        return settingsDestination().label;
    const RouteMatch match = matchRoute(locationPath(location));
    // A location that matches no route still gets a title, so the bar is not left blank.
    return match.route ? match.route->title : QStringLiteral("Dashboard");
}

} // namespace tarsin
