/*
 * Chooses a page by the matched route's pattern and connects it to what it cannot reach itself:
 * the import screen gets a way back through the router, the items screen a label printer. The new
 * page belongs to the given parent.
 */
#include "import/ui/import_pages.h"

#include "items/ui/items_screen.h"
#include "printing/ui/label_printing.h"
#include "router/router_provider.h"
#include "shared/providers/provider_container.h"

#include <QTimer>

#include "import/ui/import_screen.h"

namespace tarsin {

QWidget *buildImportPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent)
{
    const QString &pattern = match.route->pattern;
    if (pattern == QLatin1String("/import/items") || pattern == QLatin1String("/import/parties")) {
        // The callback below keeps a reference to the router, so the router must outlive the
        // screen.
        AppRouter &router = container.read(routerProvider);
        // Deferred: the screen asks from its own handlers, and popping deletes it.
        auto back = [&router] { QTimer::singleShot(0, &router, [&router] { router.pop(); }); };
        return new ImportScreen(container,
                                pattern.endsWith(QLatin1String("items")) ? ImportKind::items
                                                                         : ImportKind::parties,
                                std::move(back), parent);
    }
    if (pattern == QLatin1String("/items")) {
        auto *items = new ItemsScreen(container, match.extra.toString(), parent);
        // The container is captured by reference and read at each print, so it must outlive the
        // items screen.
        items->setLabelPrinter([&container](QWidget *screen, Item item) {
            return printItemLabels(screen, container, std::move(item));
        });
        return items;
    }
    return nullptr;
}

} // namespace tarsin
