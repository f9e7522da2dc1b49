/*
 * Replaces the contents of a saved purchase bill while keeping its row, id and number. Old stock
 * is moved back, the old lines, serials and charges are soft-deleted, and the new ones are written
 * through one effects object. The order matters: the saved serials are checked before anything
 * changes, and the newly typed numbers only after the old ones are gone. Some refusals are thrown
 * after rows have already changed, so the work depends on running inside a single transaction.
 */
#include "database/change_set_writer.h"
#include "database/connection.h"
#include "database/table_ops.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoice_kind_traits.h"
#include "invoicing/invoice_line_effects.h"
#include "invoicing/invoices_dao.h"
#include "items/item_serials_dao.h"
#include "money/payments_dao.h"
#include "shared/clock.h"

namespace tarsin {

std::optional<Invoice>
InvoicesDao::rewritePurchase(std::int64_t purchaseId, const InvoicesCompanion &header,
                             const std::vector<InvoiceLinesCompanion> &lines,
                             const std::vector<InvoiceChargesCompanion> &charges,
                             const std::vector<std::optional<LineBatchSelection>> &batches,
                             const std::vector<std::optional<LineSerialSelection>> &serials)
{
    return connection().transaction([&]() -> std::optional<Invoice> {
        const auto found = selectOne<InvoicesTable>(
            connection(),
            QStringLiteral("SELECT * FROM invoices WHERE id = ? AND deleted_at IS NULL AND "
                           "invoice_type = 'purchase'"),
            {purchaseId});
        // A missing, deleted or non-purchase id ends here with nullopt, before anything is
        // written.
        if (!found)
            return std::nullopt;
        const Invoice &bill = *found;
        const std::int64_t now = nowUtcMillis();
        const InvoiceKindTraits &traits = invoiceKindTraits(InvoiceKind::Purchase);
        ItemSerialsDao serialsDao(connection());

        // The edit drops the bill's serials and captures them afresh, which cannot be done to a
        // unit another document has already moved on.
        const auto gone = serialsDao.serialsOfPurchaseNotInStock(bill.uuid);
        if (!gone.empty()) {
            throw PurchaseSerialsInUseException(
                QStringLiteral("Cannot edit this purchase — ") + QString::number(gone.size()) +
                QStringLiteral(" of its serial(s) have already been sold or returned. Void "
                               "those documents first."));
        }
        const std::vector<InvoiceLine> oldLines = liveLinesOf(bill.id);
        checkSerialsFollowStock(bill, traits, oldLines, SavedBillChange::Edit);

        // Each revision leaves its pair of movements (the undo and the new quantity) behind,
        // so the item's history shows every edit.
        InvoiceLineEffects effects(connection(), traits, bill.id, bill.uuid);
        // The negated sign reverses what saving the line did to stock: where saving added 5 units,
        // this takes 5 away.
        for (const InvoiceLine &line : oldLines)
            effects.moveSavedLineStock(line, -traits.stockSign);
        softDeleteRowsOf(connection(), InvoiceLinesTable::info(), "invoice_id", bill.id, now);
        serialsDao.softDeleteSerialsOfPurchase(bill.uuid, now);

        // The bill's own numbers are gone now, so they can be typed again.
        validateSerialCapture(QStringLiteral("purchase"), lines, serials);

        InvoicesCompanion row = header;
        // Fields set to absent stay out of the update, so the row keeps its identity, number and
        // creation time whatever the header carries.
        row.createdAt = Value<std::int64_t>::absent();
        row.deletedAt = Value<std::optional<std::int64_t>>::absent();
        row.uuid = Value<QString>::absent();
        row.id = Value<std::int64_t>::absent();
        row.invoiceNumber = Value<QString>::absent();
        row.invoiceType = QStringLiteral("purchase");
        row.paidPaise = Value<std::int64_t>::absent();
        row.status = Value<QString>::absent();
        // The party's uuid is derived from partyId, so a uuid supplied in the header is not used.
        if (header.partyId.isPresent())
            row.partyUuid = partyUuidOf(header.partyId);
        else
            row.partyUuid = Value<std::optional<QString>>::absent();
        row.updatedAt = now;
        update(connection(), row, QStringLiteral("id = ?"), {bill.id});
        // Paid amount and status were left out of the update; this runs after it so that it sees
        // the new header.
        PaymentsDao(connection()).refreshInvoicePaymentStatus(bill.id);

        // Batches and serials are matched to lines by position, so index j must mean the same line
        // in each vector.
        for (std::size_t j = 0; j < lines.size(); ++j)
            effects.writeLine(lines[j], sideInputAt(batches, j), sideInputAt(serials, j));
        // Charges are replaced as a whole, like the lines, rather than matched one by one.
        softDeleteRowsOf(connection(), InvoiceChargesTable::info(), "invoice_id", bill.id, now);
        for (const InvoiceChargesCompanion &charge : charges)
            effects.writeCharge(charge);

        return fetchIncludingHidden<InvoicesTable>(connection(), bill.id);
    });
}

} // namespace tarsin
