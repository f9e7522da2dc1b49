/*
 * Turns a matched route into the widget that shows it, by comparing the route's pattern,
 * placeholders included, and not the path the user went to. The first equal pattern wins, and the
 * new screen is handed the caller's parent. A null result tells the caller that no page was built
 * here.
 */
#include "invoicing/ui/invoicing_pages.h"

#include "invoicing/pre_sale_doc_type.h"
#include "invoicing/ui/bill_detail_screen.h"
#include "invoicing/ui/bill_list_screen.h"
#include "invoicing/ui/document_detail_screen.h"
#include "invoicing/ui/documents_screen.h"
#include "invoicing/ui/recurring_queue_screen.h"
#include "invoicing/ui/recurring_template_editor_screen.h"
#include "invoicing/ui/recurring_templates_screen.h"

namespace tarsin {

QWidget *buildInvoicingPage(const RouteMatch &match, ProviderContainer &container, QWidget *parent)
{
    const QString &pattern = match.route->pattern;
    if (pattern == QLatin1String("/invoices"))
        return new BillListScreen(container, BillSide::Sales, parent);
    if (pattern == QLatin1String("/purchases"))
        return new BillListScreen(container, BillSide::Purchases, parent);
    // The id test is part of the match: a detail pattern without an id falls through the later
    // tests to the null return, so the dereference only runs on an id that is there.
    if (pattern == QLatin1String("/invoices/:id") && match.id())
        return new BillDetailScreen(container, BillSide::Sales, *match.id(), parent);
    if (pattern == QLatin1String("/purchases/:id") && match.id())
        return new BillDetailScreen(container, BillSide::Purchases, *match.id(), parent);
    if (pattern == QLatin1String("/documents/:docType")) {
        // The route table admits only the five kinds.
        const PreSaleDocType type =
            preSaleDocTypeFromWire(match.params.value(QStringLiteral("docType")));
        return new DocumentsScreen(container, type, parent);
    }
    if (pattern == QLatin1String("/documents/:docType/:id") && match.id())
        return new DocumentDetailScreen(container, *match.id(), parent);
    if (pattern == QLatin1String("/recurring"))
        return new RecurringTemplatesScreen(container, parent);
    if (pattern == QLatin1String("/recurring/queue"))
        return new RecurringQueueScreen(container, parent);
    // No id opens the editor on a new template; the edit route below passes the optional on as it
    // is, already tested to hold one.
    if (pattern == QLatin1String("/recurring/new"))
        return new RecurringTemplateEditorScreen(container, std::nullopt, parent);
    if (pattern == QLatin1String("/recurring/:id/edit") && match.id())
        return new RecurringTemplateEditorScreen(container, match.id(), parent);
    return nullptr;
}

} // namespace tarsin
