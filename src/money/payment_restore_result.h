#pragma once

#include "database/tables/invoice_tables.h"

#include <optional>

namespace tarsin {

enum class PaymentRestoreOutcome {
    restored,
    notFound,       // no deleted payment has that id
    invoiceDeleted, // its invoice is itself deleted; it comes back with the invoice
};

struct PaymentRestoreResult
{
    PaymentRestoreOutcome outcome = PaymentRestoreOutcome::notFound;
    std::optional<Invoice> invoice; // the refreshed invoice of a restored invoice payment
};

} // namespace tarsin
