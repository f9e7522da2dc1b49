/*
 * Turns a matched preview route into its screen, giving it the record id and a back action, or
 * declines with nullptr.
 */
#include "printing/ui/printing_pages.h"

#include "printing/ui/document_preview_screen.h"
#include "printing/ui/invoice_view_screen.h"
#include "router/router_provider.h"
#include "shared/providers/provider_container.h"

namespace tarsin {

QWidget *buildPrintingPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent)
{
    const QString &pattern = match.route->pattern;
    const bool invoice = pattern == QLatin1StringView("/invoices/:id/preview");
    const bool document = pattern.startsWith(QLatin1StringView("/documents/")) &&
                          pattern.endsWith(QLatin1StringView("/:id/preview"));
    const std::optional<qint64> id = match.id();
    // A fitting pattern is still declined when the match yields no id.
    if ((!invoice && !document) || !id)
        return nullptr;
    AppRouter &router = container.read(routerProvider);
    // Holds the router by reference, so the router must outlive the screen; when pop() returns
    // false, home opens instead.
    const auto back = [&router] {
        if (!router.pop())
            router.go(QStringLiteral("/home"));
    };
    if (invoice)
        return new InvoiceViewScreen(container, *id, back, parent);
    return new DocumentPreviewScreen(container, *id, back, parent);
}

} // namespace tarsin
