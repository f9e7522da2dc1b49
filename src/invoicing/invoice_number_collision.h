#pragma once

#include <exception>

namespace tarsin {

// Whether a save failed because another writer stored the same live invoice number first
// (the unique index on the live number per type); the editor then saves once more with a
// fresh number.
bool isInvoiceNumberCollision(const std::exception &error);

} // namespace tarsin
