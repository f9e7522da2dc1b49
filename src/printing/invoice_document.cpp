#include "printing/invoice_document.h"

#include "company/company_profile_dao.h"
#include "database/app_database.h"
#include "database/table_ops.h"
#include "invoicing/invoices_dao.h"

#include <algorithm>

namespace tarsin {

std::optional<Party> printedParty(Connection &connection, std::optional<std::int64_t> partyId)
{
    if (!partyId)
        return std::nullopt;
    return fetchIncludingHidden<PartiesTable>(connection, *partyId);
}

std::optional<InvoiceDocument> loadInvoiceDocument(Connection &connection, std::int64_t invoiceId)
{
    auto company = CompanyProfileDao(connection).getCompanyProfile();
    auto bill = InvoicesDao(connection).getInvoiceWithLines(invoiceId);
    if (!company || !bill)
        return std::nullopt;
    InvoiceDocument document{std::move(*company),    std::move(bill->invoice),
                             std::move(bill->lines), std::move(bill->charges),
                             std::nullopt,           {}};
    document.party = printedParty(connection, document.invoice.partyId);
    std::vector<std::int64_t> itemIds;
    for (const InvoiceLine &line : document.lines) {
        if (line.itemId && std::find(itemIds.begin(), itemIds.end(), *line.itemId) == itemIds.end())
            itemIds.push_back(*line.itemId);
    }
    if (!itemIds.empty())
        document.itemFieldValues = ItemCustomFieldsDao(connection).invoiceFieldsForItems(itemIds);
    return document;
}

QFuture<std::optional<InvoiceDocument>> loadInvoiceDocument(AppDatabase &db, std::int64_t invoiceId)
{
    return db.run(
        [invoiceId](Connection &connection) { return loadInvoiceDocument(connection, invoiceId); });
}

} // namespace tarsin
