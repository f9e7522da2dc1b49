#pragma once

#include "database/tables/invoice_tables.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// The amount field's first text: what is outstanding, two decimals, no grouping ("1180.50").
QString outstandingAmountText(const Invoice &invoice);

// The line under the amount: what will remain due, "Settles the invoice in full", or the
// excess " over the balance" (an excess still records).
struct RemainingLine
{
    QString text;
    bool isExcess = false;
};
RemainingLine remainingLine(std::int64_t outstandingPaise, std::optional<std::int64_t> entered);

// "Make payment · " (out) or "Record payment · " (in) and the invoice number.
QString invoicePaymentTitle(const QString &direction, const QString &invoiceNumber);

} // namespace tarsin
