/*
 * Moves saved bills into the recycle bin, back out of it, and out of the database. Deletion hides
 * the bill and its dependent rows under one instant and reverses its stock and serial movements;
 * restoring finds the rows by that instant and applies the movements again. Purging accepts only a
 * hidden bill and moves no stock, because the deletion has already done so. In both delete and
 * restore the checks that can refuse come before the first write. A bill whose type has no traits
 * skips the stock and serial steps, but its rows are still hidden and restored.
 */
#include "database/connection.h"
#include "database/table_ops.h"
#include "database/tables/party_tables.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoice_kind_traits.h"
#include "invoicing/invoice_line_effects.h"
#include "invoicing/invoices_dao.h"
#include "items/item_serials_dao.h"
#include "money/payments_dao.h"
#include "shared/clock.h"
#include "shared/user_facing_error.h"

namespace tarsin {

namespace {

// Credit and debit notes do not record which units they moved; undoing or redoing one moves
// the item's oldest units of the right status, one per whole unit of the line.
void moveOldestSerials(Connection &connection, const std::vector<InvoiceLine> &lines,
                       const QString &fromStatus, const QString &toStatus)
{
    ItemSerialsDao dao(connection);
    for (const InvoiceLine &line : lines) {
        // Quantities are in thousandths of a unit: 3000 moves three serials, while 2500 leaves a
        // remainder of 500 and moves none. Lines without an item are passed over too.
        const std::int64_t qty = lineStockQuantityMilli(line.baseQuantityMilli, line.quantityMilli);
        if (line.itemId && qty > 0 && qty % 1000 == 0)
            dao.setStatusOfOldest(static_cast<int>(qty / 1000), fromStatus, *line.itemId, toStatus);
    }
}

// The allocations of advances to the invoice come back only while the advance still has
// that much unallocated; one used up meanwhile by another bill stays deleted.
void restoreAllocations(Connection &connection, const QString &invoiceUuid, std::int64_t deletedAt,
                        std::int64_t now)
{
    PaymentsDao payments(connection);
    // The instant limits this to allocations hidden together with the bill. The join drops those
    // whose payment row no longer exists, so they stay deleted.
    const auto rows = connection.query(
        QStringLiteral("SELECT a.id AS id, a.amount_paise AS amount, a.payment_uuid AS payment, "
                       "p.amount_paise AS paid FROM payment_allocations a JOIN payments p ON "
                       "p.uuid = a.payment_uuid WHERE a.invoice_uuid = ? AND a.deleted_at = ? "
                       "ORDER BY a.id"),
        {invoiceUuid, deletedAt});
    for (const SqlRow &row : rows) {
        // With an advance of 10000 of which 7000 is now allocated, the room is 3000: an allocation
        // of 3000 returns and one of 4000 does not. The room is worked out afresh for each row
        // because an allocation restored earlier in the loop may draw on the same advance.
        const std::int64_t room =
            row.intValue(u"paid") - payments.allocatedSumOfPayment(row.text(u"payment"));
        if (row.intValue(u"amount") > room)
            continue;
        restore(connection, PaymentAllocationsTable::info(), row.intValue(u"id"), now);
    }
}

// While the bill was in the bin its number may have been issued again (a counter set back)
// and a purchase's serial numbers typed again; two live rows never share either.
void refuseTakenNumbers(Connection &connection, const Invoice &invoice,
                        const InvoiceKindTraits *traits)
{
    const QString word = traits ? traits->documentWord.toString() : QStringLiteral("invoice");
    // A number clashes only within the same invoice type, so a sale and a purchase may carry the
    // same one.
    if (connection.queryOne(QStringLiteral("SELECT id FROM invoices WHERE invoice_number = ? AND "
                                           "invoice_type = ? AND deleted_at IS NULL LIMIT 1"),
                            {invoice.invoiceNumber, invoice.invoiceType})) {
        throw InvalidStateError(QStringLiteral("Cannot restore this ") + word +
                                QStringLiteral(" — its number ") + invoice.invoiceNumber +
                                QStringLiteral(" is now used by another ") + word +
                                QLatin1Char('.'));
    }
    // Only a purchase brings serial rows of its own back from the bin, so the other kinds have
    // nothing more to compare.
    if (!traits || traits->kind != InvoiceKind::Purchase)
        return;
    // Looks for a serial hidden with this purchase that has a live twin, meaning the same item and
    // the same serial number. The first one found is enough to refuse the restore and to name it
    // in the message.
    const auto taken = connection.queryOne(
        QStringLiteral("SELECT s.serial_no AS number, i.name AS name FROM item_serials s JOIN "
                       "items i ON i.id = s.item_id WHERE s.source_purchase_uuid = ? AND "
                       "s.deleted_at = ? AND EXISTS (SELECT 1 FROM item_serials t WHERE "
                       "t.item_id = s.item_id AND t.serial_no = s.serial_no AND t.deleted_at IS "
                       "NULL) ORDER BY s.id LIMIT 1"),
        {invoice.uuid, invoice.deletedAt});
    if (taken) {
        throw SerialStockException(QStringLiteral("Cannot restore this purchase — serial \"") +
                                   taken->text(u"number") + QStringLiteral("\" of \"") +
                                   taken->text(u"name") +
                                   QStringLiteral("\" has been entered again on another bill."));
    }
}

} // namespace

bool InvoicesDao::deleteInvoice(std::int64_t id)
{
    return connection().transaction([&] {
        // This one reading is stamped on the bill, lines, purchase serials, payments, charges and
        // allocations. restoreInvoice matches on it exactly, so a second clock reading here would
        // leave rows behind.
        const std::int64_t now = nowUtcMillis();
        const auto invoice = getLiveInvoice(id);
        if (!invoice)
            return false;
        const InvoiceKindTraits *traits = invoiceKindTraitsForType(invoice->invoiceType);
        // Must be read before the lines are stamped below. liveLinesOf skips deleted rows, so a
        // later call would return none and the stock would not be reversed.
        const std::vector<InvoiceLine> lines = liveLinesOf(id);
        ItemSerialsDao serials(connection());

        if (traits && traits->kind == InvoiceKind::Purchase) {
            // Units that have left stock are tied to later documents, so their purchase cannot be
            // withdrawn beneath them. The exception is thrown before anything is written.
            const auto gone = serials.serialsOfPurchaseNotInStock(invoice->uuid);
            if (!gone.empty()) {
                throw PurchaseSerialsInUseException(
                    QStringLiteral("Cannot delete this purchase — ") +
                    QString::number(gone.size()) +
                    QStringLiteral(" of its serial(s) have already been sold or returned. Void "
                                   "those documents first."));
            }
        }
        if (traits)
            checkSerialsFollowStock(*invoice, *traits, lines, SavedBillChange::Delete);

        softDelete(connection(), InvoicesTable::info(), id, now);
        softDeleteRowsOf(connection(), InvoiceLinesTable::info(), "invoice_id", id, now);

        if (traits) {
            // The sign is negated to undo the save: where stockSign is -1, the lines are moved by
            // +1 and the quantity taken out comes back.
            InvoiceLineEffects effects(connection(), *traits, id, invoice->uuid);
            for (const InvoiceLine &line : lines)
                effects.moveSavedLineStock(line, -traits->stockSign);
            // Sales and purchases find their serials by the bill's uuid; the two return kinds have
            // no such link and go by quantity. restoreInvoice has the matching switch with each
            // step reversed, so a change here needs its counterpart there.
            switch (traits->kind) {
            case InvoiceKind::Sale:
                serials.releaseSerialsOfSale(invoice->uuid);
                break;
            case InvoiceKind::Purchase:
                // The serials take the shared instant as well, because restoreSerialsOfPurchase is
                // later given it to find them.
                serials.softDeleteSerialsOfPurchase(invoice->uuid, now);
                break;
            // The return had brought sold units back into stock, so undoing it marks as many of
            // them sold again.
            case InvoiceKind::SalesReturn:
                moveOldestSerials(connection(), lines, ItemSerialsDao::kInStock,
                                  ItemSerialsDao::kSold);
                break;
            case InvoiceKind::PurchaseReturn:
                moveOldestSerials(connection(), lines, ItemSerialsDao::kReturned,
                                  ItemSerialsDao::kInStock);
                break;
            }
        }

        softDeleteRowsOf(connection(), PaymentsTable::info(), "invoice_id", id, now);
        softDeleteRowsOf(connection(), InvoiceChargesTable::info(), "invoice_id", id, now);
        // An advance settled against this bill is free again while the bill is in the bin.
        softDeleteRowsOf(connection(), PaymentAllocationsTable::info(), "invoice_uuid",
                         invoice->uuid, now);
        return true;
    });
}

InvoiceRestoreResult InvoicesDao::restoreInvoice(std::int64_t id, bool restoreParty)
{
    // The return type is spelled out because the braced returns below give the compiler nothing to
    // deduce it from.
    return connection().transaction([&]() -> InvoiceRestoreResult {
        const auto hidden = fetchHidden<InvoicesTable>(connection(), id);
        // An empty result carries the default outcome, NotFound. A bill that is still live ends
        // here as well.
        if (!hidden)
            return {};
        const Invoice &invoice = *hidden;
        // Kept from the row as it was read while hidden; the later steps still need the value
        // after the bill itself has been restored.
        const std::int64_t deletedAt = *invoice.deletedAt;
        const std::int64_t now = nowUtcMillis();

        bool partyHidden = false;
        // A purged party blocks the restore for good, since the bill would point at no row. A
        // party that is only deleted is reported with its id and name, and the caller can try
        // again with restoreParty set. Neither case has written anything yet.
        if (invoice.partyId) {
            const auto party = fetchIncludingHidden<PartiesTable>(connection(), *invoice.partyId);
            if (!party)
                return {InvoiceRestoreOutcome::PartyPurged, std::nullopt, std::nullopt,
                        std::nullopt};
            partyHidden = party->deletedAt.has_value();
            if (partyHidden && !restoreParty) {
                return {InvoiceRestoreOutcome::PartyDeleted, std::nullopt, invoice.partyId,
                        party->name};
            }
        }

        const InvoiceKindTraits *traits = invoiceKindTraitsForType(invoice.invoiceType);
        // Lines are chosen by the bill's own deletion instant, not merely by being deleted. Lines
        // stamped at some other time stay hidden and move no stock.
        const std::vector<InvoiceLine> lines = connection().select<InvoiceLinesTable>(
            QStringLiteral("SELECT * FROM invoice_lines WHERE invoice_id = ? AND deleted_at = ? "
                           "ORDER BY id ASC"),
            {id, deletedAt});
        if (traits)
            checkSerialsFollowStock(invoice, *traits, lines, SavedBillChange::Restore);
        // Has to run while the bill is still hidden; once restored, its own row would match the
        // search for a live bill with its number.
        refuseTakenNumbers(connection(), invoice, traits);

        // Reached with a hidden party only when restoreParty was set, as the other case has
        // returned above.
        if (partyHidden)
            restore(connection(), PartiesTable::info(), *invoice.partyId, now);
        restore(connection(), InvoicesTable::info(), id, now);
        restoreRowsDeletedWith(connection(), InvoiceLinesTable::info(), "invoice_id", id, deletedAt,
                               now);
        restoreRowsDeletedWith(connection(), InvoiceChargesTable::info(), "invoice_id", id,
                               deletedAt, now);

        if (traits) {
            // The sign is used as it stands, which repeats the movement of the original save and
            // cancels the one made by deleteInvoice.
            InvoiceLineEffects effects(connection(), *traits, id, invoice.uuid);
            for (const InvoiceLine &line : lines)
                effects.moveSavedLineStock(line, traits->stockSign);
            ItemSerialsDao serials(connection());
            // Mirrors the switch in deleteInvoice with the statuses swapped: a sales return went
            // from in stock to sold on deletion and goes from sold to in stock here.
            switch (traits->kind) {
            case InvoiceKind::Sale:
                serials.remarkSerialsOfSale(invoice.uuid);
                break;
            case InvoiceKind::Purchase:
                serials.restoreSerialsOfPurchase(invoice.uuid, deletedAt);
                break;
            case InvoiceKind::SalesReturn:
                moveOldestSerials(connection(), lines, ItemSerialsDao::kSold,
                                  ItemSerialsDao::kInStock);
                break;
            case InvoiceKind::PurchaseReturn:
                moveOldestSerials(connection(), lines, ItemSerialsDao::kInStock,
                                  ItemSerialsDao::kReturned);
                break;
            }
        }

        restoreRowsDeletedWith(connection(), PaymentsTable::info(), "invoice_id", id, deletedAt,
                               now);
        restoreAllocations(connection(), invoice.uuid, deletedAt, now);
        // Comes last so that the status is worked out from the payments and allocations that
        // really came back. An allocation whose advance was used up meanwhile is missing by now,
        // so the status before deletion cannot simply be reused.
        Invoice restored = PaymentsDao(connection()).refreshInvoicePaymentStatus(id);
        return {InvoiceRestoreOutcome::Restored, std::move(restored), std::nullopt, std::nullopt};
    });
}

InvoiceRestoreResult InvoicesDao::restoreInvoiceInTransaction(std::int64_t id, bool restoreParty)
{
    return restoreInvoice(id, restoreParty);
}

bool InvoicesDao::purgeInvoice(std::int64_t id)
{
    return connection().transaction([&] {
        // A live bill is refused, which matters because nothing below reverses stock or serials;
        // that has to have happened in deleteInvoice.
        const auto hidden = fetchHidden<InvoicesTable>(connection(), id);
        if (!hidden)
            return false;
        // An allocation outliving its bill would keep the advance used up for good.
        connection().execute(QStringLiteral("DELETE FROM payment_allocations WHERE invoice_uuid "
                                            "= ?"),
                             {hidden->uuid});
        // These deletes go by invoice id without looking at deleted_at, so rows hidden at other
        // times are removed too. The bill's own row goes last, after the rows that refer to it.
        connection().execute(QStringLiteral("DELETE FROM payments WHERE invoice_id = ?"), {id});
        connection().execute(QStringLiteral("DELETE FROM invoice_charges WHERE invoice_id = ?"),
                             {id});
        connection().execute(QStringLiteral("DELETE FROM invoice_lines WHERE invoice_id = ?"),
                             {id});
        connection().execute(QStringLiteral("DELETE FROM invoices WHERE id = ?"), {id});
        return true;
    });
}

bool InvoicesDao::purgeInvoiceInTransaction(std::int64_t id)
{
    return purgeInvoice(id);
}

} // namespace tarsin
