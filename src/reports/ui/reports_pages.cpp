/*
 * Creates the reports screen under the given parent when the matched route's pattern is exactly
 * "/reports".
 */
#include "reports/ui/reports_pages.h"

#include "reports/ui/reports_screen.h"

namespace tarsin {

QWidget *buildReportsPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent)
{
    if (match.route->pattern != QLatin1StringView("/reports"))
        return nullptr;
    return new ReportsScreen(container, parent);
}

} // namespace tarsin
