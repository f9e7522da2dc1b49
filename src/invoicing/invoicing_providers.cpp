/*
 * Sets up the repositories on the shared app database and the values that screens read through
 * them. The document and template lists query a DAO directly through a connection, while the
 * document detail and the due list go through a repository obtained from the container. Those last
 * two are read once and show later changes only after being invalidated.
 */
#include "invoicing/invoicing_providers.h"

#include "database/live_provider.h"
#include "invoicing/invoice_templates_dao.h"
#include "shared/clock.h"

namespace tarsin {

const Provider<InvoiceRepository> invoiceRepositoryProvider(
    QStringLiteral("invoiceRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<InvoiceRepository>(c.read(appDatabaseProvider));
    });

const Provider<DocumentsRepository> documentsRepositoryProvider(
    QStringLiteral("documentsRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<DocumentsRepository>(c.read(appDatabaseProvider));
    });

// The document type is the family key, so each type has a list of its own.
const FamilyProvider<LiveValue<std::vector<Document>>, PreSaleDocType> documentListProvider =
    liveFamilyProvider<std::vector<Document>, PreSaleDocType>(
        QStringLiteral("documentListProvider"),
        [](Connection &c, PreSaleDocType type) { return DocumentsDao(c).documentsOfType(type); });

// Keyed by document id. The value is handed back at once and bindFuture fills it in from the
// repository's future, so a reader can meet it before the document has arrived.
const FamilyProvider<LiveValue<std::optional<DocumentWithLines>>, qint64> documentDetailProvider(
    QStringLiteral("documentDetailProvider"), [](ProviderContainer &c, const qint64 &id) {
        auto value = std::make_unique<LiveValue<std::optional<DocumentWithLines>>>();
        bindFuture(*value, c.read(documentsRepositoryProvider).getDocumentWithLines(id));
        return value;
    });

const Provider<RecurringRepository> recurringRepositoryProvider(
    QStringLiteral("recurringRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<RecurringRepository>(c.read(appDatabaseProvider));
    });

// The current time is taken when the provider is built, so a template that falls due later is
// missing until the list is invalidated and read again.
const Provider<LiveValue<std::vector<RecurringDue>>> recurringDueProvider =
    futureProvider<std::vector<RecurringDue>>(
        QStringLiteral("recurringDueProvider"), [](ProviderContainer &c) {
            return c.read(recurringRepositoryProvider).dueTemplates(nowUtcMillis());
        });

const Provider<LiveValue<std::vector<InvoiceTemplate>>> liveTemplatesProvider =
    liveProvider<std::vector<InvoiceTemplate>>(
        QStringLiteral("liveTemplatesProvider"),
        [](Connection &c) { return InvoiceTemplatesDao(c).liveTemplates(); });

} // namespace tarsin
