#pragma once

#include <QString>

#include <cstdint>

namespace tarsin {

// The stored payment status of a bill: "paid" once what was paid covers what is owed (so a
// bill owing nothing is paid), "unpaid" with nothing paid, "partial" in between. Credit and
// debit notes carry negative totals while their refunds are positive, so the comparison is
// with the amount owed. The one rule for a save and for every refresh after a payment.
QString invoicePaymentStatus(std::int64_t paidPaise, std::int64_t totalPaise);

} // namespace tarsin
