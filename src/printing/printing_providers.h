#pragma once

#include "printing/invoice_document.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <optional>

namespace tarsin {

// One read of an invoice's print data (none without the profile or the live invoice); it
// does not follow later writes, so a screen that needs fresh data invalidates its member.
extern const FamilyProvider<LiveValue<std::optional<InvoiceDocument>>, qint64>
    invoiceDocumentProvider;

} // namespace tarsin
