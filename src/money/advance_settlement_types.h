#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tarsin {

// An on-account payment with what has been allocated from it so far.
struct PartyAdvancePayment
{
    std::int64_t paymentId = 0;
    QString direction;
    std::int64_t amountPaise = 0;
    std::int64_t allocatedPaise = 0;
    std::int64_t paymentDate = 0;

    // Never below 0, even when allocations exceed the amount.
    std::int64_t unallocatedPaise() const
    {
        return amountPaise > allocatedPaise ? amountPaise - allocatedPaise : 0;
    }
    bool operator==(const PartyAdvancePayment &) const = default;
};

// An invoice that can still take money from an advance.
struct OpenInvoiceForSettlement
{
    std::int64_t invoiceId = 0;
    QString invoiceNumber;
    std::int64_t totalPaise = 0;
    std::int64_t paidPaise = 0;

    std::int64_t outstandingPaise() const { return totalPaise - paidPaise; }
    bool operator==(const OpenInvoiceForSettlement &) const = default;
};

// One entry of a settlement: how much of the advance goes to which invoice.
struct InvoiceAllocation
{
    std::int64_t invoiceId = 0;
    std::int64_t amountPaise = 0;
};
using InvoiceAllocations = std::vector<InvoiceAllocation>;

} // namespace tarsin
