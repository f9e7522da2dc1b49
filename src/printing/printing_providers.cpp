#include "printing/printing_providers.h"

#include "database/live_provider.h"

namespace tarsin {

const FamilyProvider<LiveValue<std::optional<InvoiceDocument>>, qint64> invoiceDocumentProvider(
    QStringLiteral("invoiceDocumentProvider"), [](ProviderContainer &c, const qint64 &id) {
        auto value = std::make_unique<LiveValue<std::optional<InvoiceDocument>>>();
        bindFuture(*value, loadInvoiceDocument(c.read(appDatabaseProvider), id));
        return value;
    });

const Provider<LiveValue<InvoiceFonts>>
    invoiceFontsProvider(QStringLiteral("invoiceFontsProvider"), [](ProviderContainer &) {
        auto value = std::make_unique<LiveValue<InvoiceFonts>>();
        try {
            value->setValue(loadInvoiceFonts());
        } catch (...) {
            value->setError(std::current_exception());
        }
        return value;
    });

} // namespace tarsin
