#pragma once

#include "invoicing/invoice_editor_state.h"

#include <cstdint>
#include <optional>

namespace tarsin {

class Connection;

// Reads a saved purchase bill or pre-sale document back into the editor's terms. Run on the
// database worker; nothing when no live record has the id.
std::optional<InvoiceEditorState::LoadedRecord> loadPurchaseRecord(Connection &connection,
                                                                   std::int64_t purchaseId);
std::optional<InvoiceEditorState::LoadedRecord> loadPreSaleRecord(Connection &connection,
                                                                  std::int64_t documentId);

} // namespace tarsin
