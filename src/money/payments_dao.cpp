/*
 * Writes payments and keeps an invoice's stored paid amount and status in step with them. A
 * payment either names an invoice from the start, or is held on account for a party and later
 * shared out over invoices as payment_allocations rows. Both ways end in
 * refreshInvoicePaymentStatus, which adds the rows up again through sumPaidForInvoice, so it has
 * to run after the insert and in the same transaction. Two reads list what a settlement chooses
 * from: advances with their allocated part, and invoices with something outstanding.
 */
#include "money/payments_dao.h"

#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "database/tables/party_tables.h"
#include "money/payment_status.h"
#include "parties/payment_sql.h"
#include "shared/invalid_argument_error.h"
#include "shared/user_facing_error.h"

namespace tarsin {

namespace {

// A column may be left out, set to null or set to a value; only the last passes.
template <class T> bool isPresentNonNull(const Value<std::optional<T>> &v)
{
    return v.isPresent() && v.value().has_value();
}

QString paise(std::int64_t amount)
{
    return QString::number(amount);
}

// The direction column says which way the money went, so the amount itself is above zero. An
// amount left out is refused like 0 or -500 and reported as "null".
void requirePositiveAmount(const PaymentsCompanion &changes)
{
    if (!changes.amountPaise.isPresent() || changes.amountPaise.value() <= 0) {
        const QString value = changes.amountPaise.isPresent() ? paise(changes.amountPaise.value())
                                                              : QStringLiteral("null");
        throw InvalidArgumentError(QStringLiteral("amountPaise"), value,
                                   QStringLiteral("A payment amount must be positive"));
    }
}

} // namespace

std::optional<Invoice> PaymentsDao::liveInvoice(std::int64_t id)
{
    return fetchLive<InvoicesTable>(connection(), id);
}

// Records money for a party with no invoice named. The column rules are tested before the
// transaction opens, so a bad change set is refused without a read. The party is looked up inside
// it, so that the row is written against a party found live in that same transaction.
Payment PaymentsDao::insertOnAccountPayment(const PaymentsCompanion &changes)
{
    if (isPresentNonNull(changes.invoiceId)) {
        throw InvalidArgumentError(
            QStringLiteral("invoiceId"), paise(*changes.invoiceId.value()),
            QStringLiteral("An on-account payment must NOT reference an invoice"));
    }
    if (!isPresentNonNull(changes.partyId)) {
        throw InvalidArgumentError(QStringLiteral("partyId"), QStringLiteral("null"),
                                   QStringLiteral("An on-account payment must reference a party"));
    }
    requirePositiveAmount(changes);

    return connection().transaction([&] {
        const auto party = fetchLive<PartiesTable>(connection(), *changes.partyId.value());
        if (!party) {
            throw InvalidStateError(QStringLiteral(
                "Cannot record an on-account payment for a missing or deleted party."));
        }
        PaymentsCompanion row = changes;
        // Filled in only when the caller left it out; a party uuid already in the changes is
        // stored as given, unlike in insertInvoicePayment, which overwrites it.
        if (!row.partyUuid.isPresent())
            row.partyUuid = std::optional<QString>(party->uuid);
        const std::int64_t id = insert(connection(), row);
        return *getPaymentById(id);
    });
}

Invoice PaymentsDao::insertInvoicePayment(const PaymentsCompanion &changes)
{
    if (!isPresentNonNull(changes.invoiceId)) {
        throw InvalidArgumentError(QStringLiteral("invoiceId"), QStringLiteral("null"),
                                   QStringLiteral("A payment must reference an invoice"));
    }
    requirePositiveAmount(changes);

    return connection().transaction([&] {
        const std::int64_t invoiceId = *changes.invoiceId.value();
        const auto invoice = liveInvoice(invoiceId);
        if (!invoice) {
            throw InvalidStateError(
                QStringLiteral("Cannot record a payment against a missing or deleted invoice."));
        }
        const QString &type = invoice->invoiceType;
        if (type == QLatin1StringView("sales_return") ||
            type == QLatin1StringView("purchase_return")) {
            throw InvalidStateError(
                QStringLiteral("Cannot record a payment against a credit note / return."));
        }
        // A missing direction is judged as "in", so a change set without one passes for a sales
        // invoice and is refused for a purchase.
        const QString direction =
            changes.direction.isPresent() ? changes.direction.value() : QStringLiteral("in");
        const bool isPurchase = type == QLatin1StringView("purchase");
        const bool isSale = type == QLatin1StringView("sales");
        // Only "purchase" and "sales" bind the direction. Another type that got past the return
        // test above is accepted with either direction.
        if ((isPurchase && direction != QLatin1StringView("out")) ||
            (isSale && direction != QLatin1StringView("in"))) {
            throw InvalidArgumentError(
                QStringLiteral("direction"), direction,
                QStringLiteral("A ") + type + QStringLiteral(" requires direction ") +
                    (isPurchase ? QStringLiteral("'out'") : QStringLiteral("'in'")));
        }
        // The payment belongs to the invoice's party as this transaction reads it, whatever
        // the caller's copy of the invoice said.
        PaymentsCompanion row = changes;
        row.invoiceUuid = std::optional<QString>(invoice->uuid);
        row.partyId = invoice->partyId;
        row.partyUuid = invoice->partyUuid;
        insert(connection(), row);
        // Comes after the insert, since the sum is read back from the payments table and would
        // otherwise miss this row.
        return refreshInvoicePaymentStatus(invoiceId);
    });
}

// Adds two sources: payments naming the invoice, and live allocations made to it from on-account
// payments. With 30000 paid directly and 20000 allocated from an advance of 50000 the result is
// 50000, as only the allocated part of the advance counts. In both, a payment has to be live, not
// bounced and in the direction payingDirection gives.
std::int64_t PaymentsDao::sumPaidForInvoice(std::int64_t invoiceId, const QString &invoiceType)
{
    // SUM over no rows is NULL in SQL, so each COALESCE turns it into 0; otherwise one empty side
    // would make the whole addition NULL. Allocations hold the invoice's uuid rather than its id,
    // hence the inner SELECT.
    const QString sql =
        QStringLiteral("SELECT (SELECT COALESCE(SUM(p.amount_paise), 0) FROM payments p "
                       "WHERE p.invoice_id = ?1 AND p.deleted_at IS NULL AND p.direction = ?2 "
                       "AND ") +
        paymentSql::notBounced() +
        QStringLiteral(") + (SELECT COALESCE(SUM(a.amount_paise), 0) FROM payment_allocations a "
                       "JOIN payments p ON p.uuid = a.payment_uuid WHERE a.deleted_at IS NULL "
                       "AND a.invoice_uuid = (SELECT uuid FROM invoices WHERE id = ?1) "
                       "AND p.deleted_at IS NULL AND p.direction = ?2 AND ") +
        paymentSql::notBounced() + QStringLiteral(")");
    return std::get<std::int64_t>(
        connection().queryValue(sql, {invoiceId, paymentSql::payingDirection(invoiceType)}));
}

// Works the paid amount out afresh instead of adding to the stored one, so running it twice gives
// the same result. The invoice has to exist, though a hidden one is refreshed too.
Invoice PaymentsDao::refreshInvoicePaymentStatus(std::int64_t invoiceId)
{
    const auto found = fetchIncludingHidden<InvoicesTable>(connection(), invoiceId);
    if (!found) {
        throw InvalidStateError(QStringLiteral("Cannot refresh the payment status of invoice ") +
                                QString::number(invoiceId) + QStringLiteral(": no such invoice."));
    }
    const Invoice &invoice = *found;
    const std::int64_t paid = sumPaidForInvoice(invoiceId, invoice.invoiceType);
    const QString status = invoicePaymentStatus(paid, invoice.totalPaise);
    // Worked out from the payments, not an edit of the bill: its version (updated_at) stays, so
    // that a payment never outweighs a void or an edit made elsewhere.
    connection().execute(
        QStringLiteral("UPDATE invoices SET paid_paise = ?, status = ? WHERE id = ?"),
        {paid, status, invoiceId});
    return *fetchIncludingHidden<InvoicesTable>(connection(), invoiceId);
}

// Lists a party's on-account payments, oldest first, with the id deciding between equal dates. One
// that is used up, such as 50000 with 50000 allocated, stays in the list with both figures.
std::vector<PartyAdvancePayment> PaymentsDao::getPartyAdvancePayments(std::int64_t partyId)
{
    const auto rows = connection().query(
        QStringLiteral("SELECT p.id, p.direction, p.amount_paise, p.payment_date, "
                       "(SELECT COALESCE(SUM(a.amount_paise), 0) FROM payment_allocations a "
                       "WHERE a.payment_uuid = p.uuid AND a.deleted_at IS NULL) AS allocated "
                       "FROM payments p WHERE p.party_id = ? AND p.invoice_id IS NULL "
                       "AND p.deleted_at IS NULL AND ") +
            paymentSql::notBounced() + QStringLiteral(" ORDER BY p.payment_date, p.id"),
        {partyId});
    std::vector<PartyAdvancePayment> advances;
    advances.reserve(rows.size());
    for (const SqlRow &row : rows) {
        advances.push_back({row.intValue("id"), row.text("direction"), row.intValue("amount_paise"),
                            row.intValue("allocated"), row.intValue("payment_date")});
    }
    return advances;
}

std::vector<OpenInvoiceForSettlement>
PaymentsDao::getOpenInvoicesForSettlement(std::int64_t partyId, const QString &direction)
{
    // Any direction but "out" looks for sales invoices. settleOnAccountPayment makes the same
    // choice, so the two have to change together.
    const QString type = direction == QLatin1StringView("out") ? QStringLiteral("purchase")
                                                               : QStringLiteral("sales");
    const auto rows = connection().query(
        QStringLiteral("SELECT id, invoice_number, total_paise, paid_paise FROM invoices "
                       "WHERE deleted_at IS NULL AND party_id = ? AND invoice_type = ? "
                       "AND status <> 'paid' AND total_paise > paid_paise "
                       "ORDER BY invoice_date, id"),
        {partyId, type});
    std::vector<OpenInvoiceForSettlement> invoices;
    invoices.reserve(rows.size());
    for (const SqlRow &row : rows) {
        invoices.push_back({row.intValue("id"), row.text("invoice_number"),
                            row.intValue("total_paise"), row.intValue("paid_paise")});
    }
    return invoices;
}

// Deleted allocations are left out, which frees their amount for a new settlement.
std::int64_t PaymentsDao::allocatedSumOfPayment(const QString &paymentUuid)
{
    return std::get<std::int64_t>(connection().queryValue(
        QStringLiteral("SELECT COALESCE(SUM(amount_paise), 0) FROM payment_allocations "
                       "WHERE payment_uuid = ? AND deleted_at IS NULL"),
        {paymentUuid}));
}

// Shares one advance out over invoices. The payment is checked first, then the list as a whole,
// then each invoice just before its row is written, all in one transaction.
void PaymentsDao::settleOnAccountPayment(std::int64_t paymentId,
                                         const InvoiceAllocations &allocations)
{
    connection().transaction([&] {
        const auto found = fetchLive<PaymentsTable>(connection(), paymentId);
        if (!found)
            throw InvalidStateError(QStringLiteral("Cannot settle a missing or deleted payment."));
        const Payment &payment = *found;
        if (payment.invoiceId)
            throw InvalidStateError(QStringLiteral("Only an on-account payment can be settled."));
        if (payment.method == QLatin1StringView("cheque") &&
            payment.chequeStatus.value_or(QString()) == QLatin1StringView("bounced")) {
            throw InvalidStateError(QStringLiteral("Cannot settle from a bounced cheque."));
        }
        const QString typeSought = payment.direction == QLatin1StringView("out")
                                       ? QStringLiteral("purchase")
                                       : QStringLiteral("sales");
        // What earlier settlements left of the payment: 50000 with 20000 allocated leaves 30000,
        // so entries of 20000 and 15000 are refused together below although each would fit alone.
        const std::int64_t unallocated = payment.amountPaise - allocatedSumOfPayment(payment.uuid);

        InvoiceAllocations remaining;
        for (const InvoiceAllocation &allocation : allocations) {
            if (allocation.amountPaise != 0)
                remaining.push_back(allocation);
        }
        // A list with nothing but zero entries is no error and writes nothing, but a missing,
        // invoice-bound or bounced payment has already thrown by now.
        if (remaining.empty())
            return;
        std::int64_t total = 0;
        for (const InvoiceAllocation &allocation : remaining) {
            // Tested before the total is compared, as a negative entry would lower it and let
            // another exceed what is left.
            if (allocation.amountPaise < 0) {
                throw InvalidArgumentError(QStringLiteral("amount"), paise(allocation.amountPaise),
                                           QStringLiteral("An allocation amount must be positive"));
            }
            total += allocation.amountPaise;
        }
        if (total > unallocated) {
            throw InvalidStateError(QStringLiteral("Cannot allocate ") + paise(total) +
                                    QStringLiteral(" paise; only ") + paise(unallocated) +
                                    QStringLiteral(" unallocated."));
        }
        for (const InvoiceAllocation &allocation : remaining) {
            // Read inside the loop, since the refresh below changes paid_paise. If one invoice
            // appears twice with 30000 and 25000 against 50000 owed, the second entry sees 20000
            // outstanding and is refused.
            const auto invoice = liveInvoice(allocation.invoiceId);
            if (!invoice)
                throw InvalidStateError(
                    QStringLiteral("Cannot settle a missing or deleted invoice."));
            if (invoice->invoiceType != typeSought) {
                throw InvalidStateError(QStringLiteral("A '") + payment.direction +
                                        QStringLiteral("' advance can only settle a ") +
                                        typeSought + QStringLiteral(" invoice (got ") +
                                        invoice->invoiceType + QStringLiteral(")."));
            }
            if (invoice->partyUuid != payment.partyUuid) {
                throw InvalidStateError(
                    QStringLiteral("Cannot settle an invoice belonging to another party."));
            }
            const std::int64_t outstanding = invoice->totalPaise - invoice->paidPaise;
            if (allocation.amountPaise > outstanding) {
                throw InvalidStateError(QStringLiteral("Cannot allocate ") +
                                        paise(allocation.amountPaise) +
                                        QStringLiteral(" paise to invoice ") +
                                        invoice->invoiceNumber + QStringLiteral("; only ") +
                                        paise(outstanding) + QStringLiteral(" outstanding."));
            }
            PaymentAllocationsCompanion row;
            row.paymentUuid = payment.uuid;
            row.invoiceUuid = invoice->uuid;
            row.amountPaise = allocation.amountPaise;
            insert(connection(), row);
            refreshInvoicePaymentStatus(allocation.invoiceId);
        }
    });
}

} // namespace tarsin
