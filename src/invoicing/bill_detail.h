#pragma once

#include "database/tables/invoice_tables.h"
#include "database/tables/money_tables.h"
#include "database/tables/party_tables.h"
#include "invoicing/bill_list.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

// What a bill's own page shows: the live bill with its live lines (by id) and charges (by
// sort order), the live payments made against it directly (oldest first), and its party.
struct BillDetail
{
    Invoice invoice;
    std::vector<InvoiceLine> lines;
    std::vector<InvoiceCharge> charges;
    std::vector<Payment> payments;
    std::optional<Party> party; // none without a party or when it was deleted
};

// The bill with that id when it is live and of that side of the books (a sales invoice or
// credit note for Sales, a purchase bill or debit note for Purchases); none otherwise.
std::optional<BillDetail> readBillDetail(Connection &connection, std::int64_t id, BillSide side);

bool isReturnType(const QString &invoiceType);

} // namespace tarsin
