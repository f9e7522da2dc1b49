/*
 * Builds the texts of the invoice payment form from amounts in paise.
 */
#include "money/invoice_payment_form.h"

#include "money/money_input.h"
#include "shared/money_format.h"

#include <cstdlib>

namespace tarsin {

QString outstandingAmountText(const Invoice &invoice)
{
    return plainRupees(invoice.totalPaise - invoice.paidPaise);
}

RemainingLine remainingLine(std::int64_t outstandingPaise, std::optional<std::int64_t> entered)
{
    // Nothing entered counts as 0. With 118050 outstanding and 120000 entered, the rest is -1950,
    // which is shown without its sign as the excess.
    const std::int64_t remaining = outstandingPaise - entered.value_or(0);
    if (remaining > 0)
        return {formatMoney(remaining) + QStringLiteral(" will remain due"), false};
    if (remaining == 0)
        return {QStringLiteral("Settles the invoice in full"), false};
    return {formatMoney(-remaining) + QStringLiteral(" over the balance"), true};
}

QString invoicePaymentTitle(const QString &direction, const QString &invoiceNumber)
{
    // Any direction other than "out" is titled as a payment received.
    return (direction == QLatin1StringView("out") ? QStringLiteral("Make")
                                                  : QStringLiteral("Record")) +
           QStringLiteral(" payment · ") + invoiceNumber;
}

} // namespace tarsin
