/*
 * Compares paid with the size of the total: 300 against -500 is "partial", 500 is "paid".
 */
#include "money/payment_status.h"

namespace tarsin {

QString invoicePaymentStatus(std::int64_t paidPaise, std::int64_t totalPaise)
{
    const std::int64_t owed = totalPaise < 0 ? -totalPaise : totalPaise;
    if (paidPaise >= owed)
        return QStringLiteral("paid");
    return paidPaise <= 0 ? QStringLiteral("unpaid") : QStringLiteral("partial");
}

} // namespace tarsin
