/*
 * Loads one bill with everything its page needs. The stored invoice type decides which side of the
 * books the bill belongs to, and a bill asked for from the wrong side reads as not found.
 */
#include "invoicing/bill_detail.h"

#include "database/connection.h"
#include "invoicing/invoices_dao.h"
#include "parties/parties_dao.h"

namespace tarsin {

bool isReturnType(const QString &invoiceType)
{
    return invoiceType == QLatin1StringView("sales_return") ||
           invoiceType == QLatin1StringView("purchase_return");
}

std::optional<BillDetail> readBillDetail(Connection &connection, std::int64_t id, BillSide side)
{
    std::optional<InvoiceWithLines> read = InvoicesDao(connection).getInvoiceWithLines(id);
    if (!read)
        return std::nullopt;
    // A reference into the invoice that is moved away below, so it may be used only before detail
    // is built.
    const QString &type = read->invoice.invoiceType;
    const bool purchaseSide =
        type == QLatin1StringView("purchase") || type == QLatin1StringView("purchase_return");
    if (purchaseSide != (side == BillSide::Purchases))
        return std::nullopt;
    // Payments and party start empty here and are filled by the two reads that follow, which need
    // the moved invoice.
    BillDetail detail{std::move(read->invoice),
                      std::move(read->lines),
                      std::move(read->charges),
                      {},
                      std::nullopt};
    detail.payments = connection.select<PaymentsTable>(
        QStringLiteral("SELECT * FROM payments WHERE invoice_id = ? AND deleted_at IS NULL "
                       "ORDER BY payment_date, id"),
        {id});
    if (detail.invoice.partyId)
        detail.party = PartiesDao(connection).getPartyById(*detail.invoice.partyId);
    return detail;
}

} // namespace tarsin
