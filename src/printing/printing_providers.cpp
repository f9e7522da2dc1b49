#include "printing/printing_providers.h"

#include "database/live_provider.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"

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

const Provider<UrlLauncher> urlLauncherProvider(QStringLiteral("urlLauncherProvider"),
                                                [](ProviderContainer &) {
                                                    return std::make_unique<DesktopUrlLauncher>();
                                                });

const Provider<Clipboard> clipboardProvider(QStringLiteral("clipboardProvider"),
                                            [](ProviderContainer &) {
                                                return std::make_unique<SystemClipboard>();
                                            });

const Provider<InvoiceShareService> invoiceShareServiceProvider(
    QStringLiteral("invoiceShareServiceProvider"), [](ProviderContainer &c) {
        return std::make_unique<InvoiceShareService>(c.read(urlLauncherProvider),
                                                     c.read(clipboardProvider));
    });

} // namespace tarsin
