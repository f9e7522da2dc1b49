#pragma once

#include <QString>

namespace tarsin::paymentSql {

// A bounced cheque counts in no paid amount and no party balance; every other payment does,
// a cheque without a status included. Written over the alias p.
inline QString notBounced()
{
    return QStringLiteral("NOT (p.method = 'cheque' AND COALESCE(p.cheque_status, '') = "
                          "'bounced')");
}

// The direction that pays an invoice of the given type.
inline QString payingDirection(const QString &invoiceType)
{
    return invoiceType == QLatin1StringView("purchase") ||
                   invoiceType == QLatin1StringView("purchase_return")
               ? QStringLiteral("out")
               : QStringLiteral("in");
}

} // namespace tarsin::paymentSql
