/*
 * Saves new bills and reads live ones. createInvoice turns away unusable input before it opens the
 * transaction, then draws a number, inserts the header, and has InvoiceLineEffects write the lines
 * and charges under the header's id and uuid. A cash sale ends with a payment row and a direct
 * update of the paid amount. The traits found from the invoice type steer the numbering, the line
 * effects and the payment direction. Reads leave out bills, lines and charges that carry a
 * deletion instant.
 */
#include "invoicing/invoices_dao.h"

#include "database/change_set_writer.h"
#include "database/connection.h"
#include "database/like_pattern.h"
#include "database/table_ops.h"
#include "invoicing/document_numbering.h"
#include "invoicing/invoice_kind_traits.h"
#include "invoicing/invoice_line_effects.h"
#include "money/money_accounts_dao.h"
#include "money/payment_status.h"
#include "money/payments_dao.h"
#include "parties/parties_dao.h"
#include "shared/clock.h"
#include "shared/invalid_argument_error.h"
#include "shared/uuid.h"

namespace tarsin {

std::optional<QString> InvoicesDao::partyUuidOf(const Value<std::optional<std::int64_t>> &partyId)
{
    // An absent value and a present but empty one both mean a bill without a party; presence is
    // tested first because value() is read only after it.
    if (!partyId.isPresent() || !partyId.value())
        return std::nullopt;
    return PartiesDao(connection()).partyUuidById(*partyId.value());
}

Invoice InvoicesDao::createInvoice(const InvoicesCompanion &header,
                                   const std::vector<InvoiceLinesCompanion> &lines,
                                   const std::vector<InvoiceChargesCompanion> &charges,
                                   const InvoiceSideInputs &side)
{
    if (!header.invoiceDate.isPresent()) {
        throw InvalidArgumentError(QStringLiteral("header.invoiceDate"), QStringLiteral("null"),
                                   QStringLiteral("header.invoiceDate is required to allocate a "
                                                  "number"));
    }
    // A header without a type is saved as a sale, and the resolved type is written to the row
    // below.
    const QString type =
        header.invoiceType.isPresent() ? header.invoiceType.value() : QStringLiteral("sales");
    const InvoiceKindTraits *traits = invoiceKindTraitsForType(type);
    if (!traits) {
        throw InvalidArgumentError(QStringLiteral("header.invoiceType"), type,
                                   QStringLiteral("not a known invoice type"));
    }
    const bool isReturn =
        traits->kind == InvoiceKind::SalesReturn || traits->kind == InvoiceKind::PurchaseReturn;
    if (side.cashPaid && isReturn) {
        throw InvalidArgumentError(QStringLiteral("cashPaid"), QStringLiteral("true"),
                                   QStringLiteral("cashPaid is not valid for return documents"));
    }
    // Runs before a number is drawn or a row written, so a serial mismatch leaves nothing to undo.
    validateSerialCapture(type, lines, side.serials);

    return connection().transaction([&] {
        const std::int64_t date = header.invoiceDate.value();
        InvoicesCompanion row = header;
        row.invoiceType = type;
        // The number is drawn in the same transaction as the insert, so what the allocation writes
        // to the database is rolled back if a later step throws.
        row.invoiceNumber =
            DocumentNumbering(connection()).nextFreeInvoiceNumber(date, traits->docType.toString());
        row.partyUuid = partyUuidOf(header.partyId);
        // Settled before the insert because the line effects need the same uuid as the row; one
        // supplied by the caller is kept.
        const QString uuid = header.uuid.isPresent() ? header.uuid.value() : newUuidV7();
        row.uuid = uuid;
        // An absent total counts as 0, both for the starting status and for the cash payment.
        const std::int64_t total = header.totalPaise.isPresent() ? header.totalPaise.value() : 0;
        // What a refresh would store, so a bill owing nothing is paid from the start.
        if (!side.cashPaid)
            row.status = invoicePaymentStatus(0, total);
        const std::int64_t id = insert(connection(), row);

        // Batch and serial selections are matched to lines by index, so the caller must keep those
        // vectors in the order of the lines.
        InvoiceLineEffects effects(connection(), *traits, id, uuid);
        for (std::size_t j = 0; j < lines.size(); ++j)
            effects.writeLine(lines[j], sideInputAt(side.batches, j), sideInputAt(side.serials, j));
        for (const InvoiceChargesCompanion &charge : charges)
            effects.writeCharge(charge);

        if (side.cashPaid)
            writeCashPayment(id, date, *traits, total);
        // Read again rather than built from row, because the cash payment changes the status and
        // paid amount after the insert.
        return *fetchIncludingHidden<InvoicesTable>(connection(), id);
    });
}

void InvoicesDao::writeCashPayment(std::int64_t invoiceId, std::int64_t invoiceDate,
                                   const InvoiceKindTraits &traits, std::int64_t totalPaise)
{
    // Only a positive total gets a payment row. A total of 11800 books a payment of 11800 and
    // stores 11800 as paid; a total of -500 books none but stores 500; a total of 0 books none and
    // stores 0.
    if (totalPaise > 0) {
        // No default account books the payment to none. A failing lookup is not caught: the
        // engine may have ended the transaction, so the sale rolls back with its message.
        std::optional<QString> accountUuid;
        if (const auto account = MoneyAccountsDao(connection()).getDefaultMoneyAccount())
            accountUuid = account->uuid;
        PaymentsCompanion payment;
        payment.invoiceId = std::optional<std::int64_t>(invoiceId);
        payment.direction = traits.payingDirection.toString();
        payment.amountPaise = totalPaise;
        payment.paymentDate = invoiceDate;
        payment.method = QStringLiteral("cash");
        payment.accountUuid = accountUuid;
        PaymentsDao(connection()).insertInvoicePayment(payment);
    }
    // Settled at the counter: the whole amount owed, nothing when nothing is owed.
    const std::int64_t owed = totalPaise < 0 ? -totalPaise : totalPaise;
    // Written after the payment insert, so these values are the ones that stand.
    connection().execute(QStringLiteral("UPDATE invoices SET updated_at = ?, paid_paise = ?, "
                                        "status = 'paid' WHERE id = ?"),
                         {nowUtcMillis(), owed, invoiceId});
}

std::optional<Invoice> InvoicesDao::getLiveInvoice(std::int64_t id)
{
    return fetchLive<InvoicesTable>(connection(), id);
}

std::vector<InvoiceLine> InvoicesDao::liveLinesOf(std::int64_t invoiceId)
{
    return connection().select<InvoiceLinesTable>(
        QStringLiteral("SELECT * FROM invoice_lines WHERE invoice_id = ? AND deleted_at IS NULL "
                       "ORDER BY id ASC"),
        {invoiceId});
}

std::optional<InvoiceWithLines> InvoicesDao::getInvoiceWithLines(std::int64_t id)
{
    auto invoice = getLiveInvoice(id);
    if (!invoice)
        return std::nullopt;
    // The row is moved into the result, so the line and charge queries use the id parameter and
    // not the moved invoice.
    InvoiceWithLines result{std::move(*invoice), liveLinesOf(id), {}};
    result.charges = connection().select<InvoiceChargesTable>(
        QStringLiteral("SELECT * FROM invoice_charges WHERE invoice_id = ? AND deleted_at IS NULL "
                       "ORDER BY sort_order ASC"),
        {id});
    return result;
}

// The inner query picks the newest matches and the outer one sorts again, since membership in an
// IN list carries no order. Bills of the same date are ordered by id, which keeps the cut at the
// limit stable.
const QString &InvoicesDao::invoiceNumberSearchSql()
{
    // The few matches are found in perf_invoices_number_search alone; only they are read
    // whole. A text that matches nothing would otherwise read every bill.
    static const QString sql = QStringLiteral(
        "SELECT * FROM invoices WHERE id IN (SELECT id FROM invoices WHERE deleted_at IS NULL AND "
        "invoice_number LIKE ? ESCAPE '\\' ORDER BY invoice_date DESC, id DESC LIMIT ?) ORDER "
        "BY invoice_date DESC, id DESC");
    return sql;
}

std::vector<Invoice> InvoicesDao::searchInvoicesByNumber(const QString &text)
{
    // The pattern has to escape wildcards with a backslash, the character named in the statement's
    // ESCAPE clause.
    return connection().select<InvoicesTable>(invoiceNumberSearchSql(), {likeContaining(text), 8});
}

} // namespace tarsin
