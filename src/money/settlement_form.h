#pragma once

#include "money/advance_settlement_types.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tarsin {

// The amount texts the settle dialog starts with, one per invoice: the advance's unallocated
// amount poured oldest first into what each invoice still owes ("30.00"), empty where
// nothing is left for it.
std::vector<QString> prefillSettlementTexts(std::int64_t unallocatedPaise,
                                            const std::vector<OpenInvoiceForSettlement> &invoices);

// What the typed amounts allocate. Unreadable text counts as 0; no row may take more than its
// invoice owes or less than 0, and the total must be above 0 and within the advance.
struct SettlementCheck
{
    std::int64_t totalPaise = 0;
    // Unallocated amount minus the total: "Left to allocate" when 0 or more, else "Over by".
    std::int64_t leftPaise = 0;
    bool isValid = false;
    // The rows of at least 1 paisa, in list order.
    InvoiceAllocations allocations;
};
SettlementCheck checkSettlement(std::int64_t unallocatedPaise,
                                const std::vector<OpenInvoiceForSettlement> &invoices,
                                const std::vector<QString> &texts);

} // namespace tarsin
