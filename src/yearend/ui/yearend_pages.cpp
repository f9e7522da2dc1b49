/*
 * Builds the recycle bin only on an exact, case-sensitive match of the route pattern; a non-null
 * parent owns it.
 */
#include "yearend/ui/yearend_pages.h"

#include "yearend/ui/recycle_bin_screen.h"

namespace tarsin {

QWidget *buildYearEndPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent)
{
    if (match.route->pattern != QLatin1StringView("/recycle-bin"))
        return nullptr;
    return new RecycleBinScreen(container, parent);
}

} // namespace tarsin
