#pragma once

#include "database/tables/invoice_tables.h"
#include "database/tables/party_tables.h"
#include "items/item_custom_fields_dao.h"

#include <QFuture>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;
class Connection;

// The custom fields printed under the lines of each item, by item id.
using ItemFieldValues = std::map<std::int64_t, std::vector<ItemFieldLabelValue>>;

// Everything one printed invoice shows, read together; never changed once built.
struct InvoiceDocument
{
    CompanyProfileData company;
    Invoice invoice;
    std::vector<InvoiceLine> lines;     // by id: the printed order
    std::vector<InvoiceCharge> charges; // by sort_order
    std::optional<Party> party;
    ItemFieldValues itemFieldValues;
};

// The print data of a live invoice; nothing without a company profile or that invoice.
std::optional<InvoiceDocument> loadInvoiceDocument(Connection &connection, std::int64_t invoiceId);
QFuture<std::optional<InvoiceDocument>> loadInvoiceDocument(AppDatabase &db,
                                                            std::int64_t invoiceId);

// The party a saved bill names, hidden since or not: a bill keeps printing its customer.
// Nothing without a party id or when the row is gone.
std::optional<Party> printedParty(Connection &connection, std::optional<std::int64_t> partyId);

} // namespace tarsin
