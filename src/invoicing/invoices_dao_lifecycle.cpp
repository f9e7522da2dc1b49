#include "database/connection.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoice_kind_traits.h"
#include "invoicing/invoice_line_effects.h"
#include "invoicing/invoices_dao.h"
#include "items/item_serials_dao.h"
#include "money/payments_dao.h"
#include "shared/clock.h"

namespace tarsin {

namespace {

// Credit and debit notes do not record which units they moved; undoing or redoing one moves
// the item's oldest units of the right status, one per whole unit of the line.
void moveOldestSerials(Connection &connection, const std::vector<InvoiceLine> &lines,
                       const QString &fromStatus, const QString &toStatus)
{
    ItemSerialsDao dao(connection);
    for (const InvoiceLine &line : lines) {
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
    const auto rows = connection.query(
        QStringLiteral("SELECT a.id AS id, a.amount_paise AS amount, a.payment_uuid AS payment, "
                       "p.amount_paise AS paid FROM payment_allocations a JOIN payments p ON "
                       "p.uuid = a.payment_uuid WHERE a.invoice_uuid = ? AND a.deleted_at = ? "
                       "ORDER BY a.id"),
        {invoiceUuid, deletedAt});
    for (const SqlRow &row : rows) {
        const std::int64_t room =
            row.intValue(u"paid") - payments.allocatedSumOfPayment(row.text(u"payment"));
        if (row.intValue(u"amount") > room)
            continue;
        connection.execute(QStringLiteral("UPDATE payment_allocations SET deleted_at = NULL, "
                                          "updated_at = ? WHERE id = ?"),
                           {now, row.intValue(u"id")});
    }
}

} // namespace

bool InvoicesDao::deleteInvoice(std::int64_t id)
{
    return connection().transaction([&] {
        const std::int64_t now = nowUtcMillis();
        const auto invoice = getLiveInvoice(id);
        if (!invoice)
            return false;
        const InvoiceKindTraits *traits = invoiceKindTraitsForType(invoice->invoiceType);
        const std::vector<InvoiceLine> lines = liveLinesOf(id);
        ItemSerialsDao serials(connection());

        if (traits && traits->kind == InvoiceKind::Purchase) {
            const auto gone = serials.serialsOfPurchaseNotInStock(invoice->uuid);
            if (!gone.empty()) {
                throw PurchaseSerialsInUseException(
                    QStringLiteral("Cannot delete this purchase — ") +
                    QString::number(gone.size()) +
                    QStringLiteral(" of its serial(s) have already been sold or returned. Void "
                                   "those documents first."));
            }
        }

        const SqlArgs stamp{now, now, id};
        connection().execute(QStringLiteral("UPDATE invoices SET updated_at = ?, deleted_at = ? "
                                            "WHERE id = ?"),
                             stamp);
        connection().execute(QStringLiteral("UPDATE invoice_lines SET updated_at = ?, deleted_at "
                                            "= ? WHERE invoice_id = ? AND deleted_at IS NULL"),
                             stamp);

        if (traits) {
            InvoiceLineEffects effects(connection(), *traits, id, invoice->uuid);
            for (const InvoiceLine &line : lines)
                effects.moveSavedLineStock(line, -traits->stockSign);
            switch (traits->kind) {
            case InvoiceKind::Sale:
                serials.releaseSerialsOfSale(invoice->uuid);
                break;
            case InvoiceKind::Purchase:
                serials.softDeleteSerialsOfPurchase(invoice->uuid, now);
                break;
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

        connection().execute(QStringLiteral("UPDATE payments SET deleted_at = ?, updated_at = ? "
                                            "WHERE invoice_id = ? AND deleted_at IS NULL"),
                             stamp);
        connection().execute(QStringLiteral("UPDATE invoice_charges SET deleted_at = ?, "
                                            "updated_at = ? WHERE invoice_id = ? AND deleted_at "
                                            "IS NULL"),
                             stamp);
        // An advance settled against this bill is free again while the bill is in the bin.
        connection().execute(QStringLiteral("UPDATE payment_allocations SET deleted_at = ?, "
                                            "updated_at = ? WHERE invoice_uuid = ? AND "
                                            "deleted_at IS NULL"),
                             {now, now, invoice->uuid});
        return true;
    });
}

InvoiceRestoreResult InvoicesDao::restoreInvoice(std::int64_t id, bool restoreParty)
{
    return connection().transaction([&]() -> InvoiceRestoreResult {
        const auto rows = connection().select<InvoicesTable>(
            QStringLiteral("SELECT * FROM invoices WHERE id = ? AND deleted_at IS NOT NULL"), {id});
        if (rows.empty())
            return {};
        const Invoice &invoice = rows.front();
        const std::int64_t deletedAt = *invoice.deletedAt;
        const std::int64_t now = nowUtcMillis();

        if (invoice.partyId) {
            const auto party = connection().queryOne(
                QStringLiteral("SELECT name, deleted_at FROM parties WHERE id = ? LIMIT 1"),
                {*invoice.partyId});
            if (!party)
                return {InvoiceRestoreOutcome::PartyPurged, std::nullopt, std::nullopt,
                        std::nullopt};
            if (party->optInt(u"deleted_at")) {
                if (!restoreParty) {
                    return {InvoiceRestoreOutcome::PartyDeleted, std::nullopt, invoice.partyId,
                            party->text(u"name")};
                }
                connection().execute(QStringLiteral("UPDATE parties SET deleted_at = NULL, "
                                                    "updated_at = ? WHERE id = ?"),
                                     {now, *invoice.partyId});
            }
        }

        connection().execute(QStringLiteral("UPDATE invoices SET deleted_at = NULL, updated_at = "
                                            "? WHERE id = ?"),
                             {now, id});
        const std::vector<InvoiceLine> lines = connection().select<InvoiceLinesTable>(
            QStringLiteral("SELECT * FROM invoice_lines WHERE invoice_id = ? AND deleted_at = ? "
                           "ORDER BY id ASC"),
            {id, deletedAt});
        const SqlArgs revive{now, id, deletedAt};
        connection().execute(QStringLiteral("UPDATE invoice_lines SET deleted_at = NULL, "
                                            "updated_at = ? WHERE invoice_id = ? AND deleted_at "
                                            "= ?"),
                             revive);
        connection().execute(QStringLiteral("UPDATE invoice_charges SET deleted_at = NULL, "
                                            "updated_at = ? WHERE invoice_id = ? AND deleted_at "
                                            "= ?"),
                             revive);

        if (const InvoiceKindTraits *traits = invoiceKindTraitsForType(invoice.invoiceType)) {
            InvoiceLineEffects effects(connection(), *traits, id, invoice.uuid);
            for (const InvoiceLine &line : lines)
                effects.moveSavedLineStock(line, traits->stockSign);
            ItemSerialsDao serials(connection());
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

        connection().execute(QStringLiteral("UPDATE payments SET deleted_at = NULL, updated_at = "
                                            "? WHERE invoice_id = ? AND deleted_at = ?"),
                             revive);
        restoreAllocations(connection(), invoice.uuid, deletedAt, now);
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
        const auto uuid = connection().queryOne(
            QStringLiteral("SELECT uuid FROM invoices WHERE id = ? AND deleted_at IS NOT NULL"),
            {id});
        if (!uuid)
            return false;
        // An allocation outliving its bill would keep the advance used up for good.
        connection().execute(QStringLiteral("DELETE FROM payment_allocations WHERE invoice_uuid "
                                            "= ?"),
                             {uuid->text(u"uuid")});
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
