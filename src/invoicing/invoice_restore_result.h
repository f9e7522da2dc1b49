#pragma once

#include "database/tables/invoice_tables.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

enum class InvoiceRestoreOutcome {
    Restored,
    NotFound,
    PartyDeleted,
    PartyPurged,
};

// What a recycle-bin restore of an invoice did. A soft-deleted party is named so that the
// caller can ask the user whether to bring it back too.
struct InvoiceRestoreResult
{
    InvoiceRestoreOutcome outcome = InvoiceRestoreOutcome::NotFound;
    std::optional<Invoice> invoice;      // Restored only
    std::optional<std::int64_t> partyId; // PartyDeleted only
    std::optional<QString> partyName;    // PartyDeleted only
};

} // namespace tarsin
