#pragma once

#include "database/tables/invoice_tables.h"
#include "database/tables/party_tables.h"
#include "items/item_custom_fields_dao.h"

#include <QFuture>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;
class Connection;

// The custom fields printed under the lines of each item, by item id.
using ItemFieldValues = std::map<std::int64_t, std::vector<ItemFieldLabelValue>>;

// What a line's stock tracking prints under it: the batch it came from with its expiry, and
// the serial numbers (IMEI) of the pieces.
struct PrintedLineTracking
{
    QString batchNo;
    std::optional<std::int64_t> expiryDate;
    QStringList serials;
};

// The bill a credit or debit note corrects. A debit note cites the supplier's own bill, by
// the supplier's number and date, when the purchase it returns against recorded them.
struct PrintedOriginalBill
{
    QString number;
    std::optional<std::int64_t> date;
    QString supplierNumber = {};
    std::optional<std::int64_t> supplierDate = std::nullopt;
};

// The line naming the corrected bill: "Against bill MWD/2025/00981 dated 01/06/2025" for a
// debit note citing the supplier's bill, else the note's own "Against invoice INV-7" with the
// bill's date when it was found.
QString printedAgainstLine(const QString &notes, const std::optional<PrintedOriginalBill> &bill);

// Everything one printed invoice shows, read together; never changed once built.
struct InvoiceDocument
{
    CompanyProfileData company;
    Invoice invoice;
    std::vector<InvoiceLine> lines;     // by id: the printed order
    std::vector<InvoiceCharge> charges; // by sort_order
    std::optional<Party> party;
    ItemFieldValues itemFieldValues;
    std::map<std::int64_t, PrintedLineTracking> lineTracking = {}; // by line id
    std::optional<PrintedOriginalBill> originalBill = std::nullopt;
};

// "Batch B12 · Exp 03/2027" and "S/N: …" for the line, as the lines printed under it.
QStringList printedTrackingTexts(const InvoiceDocument &document, const InvoiceLine &line);

// The print data of a live invoice; nothing without a company profile or that invoice.
std::optional<InvoiceDocument> loadInvoiceDocument(Connection &connection, std::int64_t invoiceId);
QFuture<std::optional<InvoiceDocument>> loadInvoiceDocument(AppDatabase &db,
                                                            std::int64_t invoiceId);

// The party a saved bill names, hidden since or not: a bill keeps printing its customer.
// Nothing without a party id or when the row is gone.
std::optional<Party> printedParty(Connection &connection, std::optional<std::int64_t> partyId);

} // namespace tarsin
