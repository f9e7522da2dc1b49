/*
 * Reads the cheque register and moves payments between states: a cheque to cleared or bounced, a
 * deleted payment back to life or out of the tables. The invoice row stores its paid amount and
 * status, so bouncing, clearing and restoring write the payment first and then refresh the
 * invoices concerned. An invoice is reached either directly through the payment's invoiceId or,
 * for an advance, through its allocations. The mark methods open their own transaction around the
 * check, the update and the refresh.
 */
#include "database/result_shape.h"
#include "database/table_ops.h"
#include "money/payments_dao.h"
#include "shared/clock.h"

#include <iterator>

namespace tarsin {

namespace {

// A cheque with no status, empty or NULL (older rows, other writers), is an open cheque.
QString statusOf(const Payment &payment)
{
    // The register's SQL repeats this rule as COALESCE(NULLIF(TRIM(...), ''), 'open'). Change both
    // together, or a cheque listed as open could be refused when it is marked.
    const QString status = payment.chequeStatus.value_or(QString()).trimmed();
    return status.isEmpty() ? QStringLiteral("open") : status;
}

// A big shop holds thousands of cheques: they go through the typed reader, not one SqlRow
// each.
const ColumnInfo chequeRegisterColumns[] = {
    resultShape::column<&ChequeRegisterEntry::paymentId>("payment_id"),
    resultShape::column<&ChequeRegisterEntry::chequeNumber>("cheque_number"),
    resultShape::column<&ChequeRegisterEntry::chequeDate>("cheque_date"),
    resultShape::column<&ChequeRegisterEntry::amount>("amount_paise"),
    resultShape::column<&ChequeRegisterEntry::status>("status"),
    resultShape::column<&ChequeRegisterEntry::partyName>("party_name"),
    resultShape::column<&ChequeRegisterEntry::invoiceNumber>("invoice_number"),
    resultShape::column<&ChequeRegisterEntry::depositAccountUuid>("deposit"),
    resultShape::column<&ChequeRegisterEntry::depositAccountName>("deposit_name"),
};
// The column names and their order mirror the select list of chequeRegisterSql, so a new register
// column has to be added in both places.
const TableInfo chequeRegisterShape{
    "cheque_register", "ChequeRegisterEntry", nullptr, chequeRegisterColumns, {}};

} // namespace

// The LEFT JOINs keep a cheque that has no invoice, party or live account; a deleted account loses
// its name here but the deposit uuid stays. INDEXED BY makes SQLite refuse the statement if that
// index is absent or unusable, so it must not be dropped or renamed alone. The sort uses the
// cheque_date alias, so a cheque without its own date takes its place by payment date.
const QString &PaymentsDao::chequeRegisterSql()
{
    static const QString sql = QStringLiteral(
        "SELECT p.id AS payment_id, p.cheque_number, "
        "COALESCE(p.cheque_date, p.payment_date) AS cheque_date, p.amount_paise, "
        "COALESCE(NULLIF(TRIM(p.cheque_status), ''), 'open') AS status, pa.name AS party_name, "
        "i.invoice_number, COALESCE(p.cheque_deposit_account_uuid, p.account_uuid) AS deposit, "
        "ma.display_name AS deposit_name "
        "FROM payments p LEFT JOIN invoices i INDEXED BY perf_invoices_id_number "
        "ON i.id = p.invoice_id "
        "LEFT JOIN parties pa ON pa.id = p.party_id "
        "LEFT JOIN money_accounts ma ON ma.uuid = COALESCE(p.cheque_deposit_account_uuid, "
        "p.account_uuid) AND ma.deleted_at IS NULL "
        "WHERE p.deleted_at IS NULL AND p.method = 'cheque' "
        "ORDER BY cheque_date DESC, p.id DESC");
    return sql;
}

std::vector<ChequeRegisterEntry> PaymentsDao::getChequeRegister()
{
    return resultShape::read<ChequeRegisterEntry>(connection(), chequeRegisterSql(), {},
                                                  chequeRegisterShape);
}

// With count 10 and 4 open cheques, the second read is limited to 6. With 10 or more open ones it
// does not run at all.
std::vector<ChequeRegisterEntry> PaymentsDao::getChequeRegisterHead(int count)
{
    // The register's statement narrowed to one side of "open", stepped backwards through the
    // cheques' index until enough rows came, with nothing sorted.
    static const auto narrowed = [](const char *condition) -> QString {
        // Inserts at the first " ORDER BY ", which has to be the one closing the whole statement:
        // an ordered subquery added to the register would take the condition instead.
        QString sql = chequeRegisterSql();
        sql.insert(sql.indexOf(QStringLiteral(" ORDER BY ")),
                   QStringLiteral(" AND COALESCE(NULLIF(TRIM(p.cheque_status), ''), 'open') ") +
                       QLatin1StringView(condition));
        return sql + QStringLiteral(" LIMIT ?");
    };
    static const QString open = narrowed("= 'open'");
    // COALESCE leaves no NULL status, so each cheque falls on exactly one side of the two
    // conditions and none is lost or listed twice.
    static const QString others = narrowed("<> 'open'");
    auto head = resultShape::read<ChequeRegisterEntry>(connection(), open, {qint64(count)},
                                                       chequeRegisterShape);
    if (std::ssize(head) < count) {
        auto rest = resultShape::read<ChequeRegisterEntry>(
            connection(), others, {qint64(count - std::ssize(head))}, chequeRegisterShape);
        head.insert(head.end(), std::make_move_iterator(rest.begin()),
                    std::make_move_iterator(rest.end()));
    }
    return head;
}

std::optional<Payment> PaymentsDao::getPaymentById(std::int64_t id)
{
    return fetchIncludingHidden<PaymentsTable>(connection(), id);
}

std::optional<Payment> PaymentsDao::getChequePaymentById(std::int64_t id)
{
    return selectOne<PaymentsTable>(connection(),
                                    QStringLiteral("SELECT * FROM payments WHERE id = ? AND "
                                                   "deleted_at IS NULL AND method = 'cheque'"),
                                    {id});
}

// DISTINCT because several allocations of one payment may go to the same invoice, which then needs
// a single refresh. Deleted allocations and deleted invoices are left out.
std::vector<std::int64_t> PaymentsDao::getInvoiceIdsAllocatedFrom(const QString &paymentUuid)
{
    const auto rows =
        connection().query(QStringLiteral("SELECT DISTINCT i.id FROM payment_allocations a "
                                          "JOIN invoices i ON i.uuid = a.invoice_uuid "
                                          "WHERE a.payment_uuid = ? AND a.deleted_at IS NULL "
                                          "AND i.deleted_at IS NULL ORDER BY i.id"),
                           {paymentUuid});
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (const SqlRow &row : rows)
        ids.push_back(std::get<std::int64_t>(row.at(0)));
    return ids;
}

// Accepts an open or a cleared cheque. One already bounced gives nullopt and keeps its first
// bounce time.
std::optional<Payment> PaymentsDao::markChequeBounced(std::int64_t paymentId)
{
    return connection().transaction([&]() -> std::optional<Payment> {
        const auto payment = getChequePaymentById(paymentId);
        if (!payment)
            return std::nullopt;
        const QString status = statusOf(*payment);
        if (status != QLatin1StringView("open") && status != QLatin1StringView("cleared"))
            return std::nullopt;
        const std::int64_t now = nowUtcMillis();
        // Must run before the refreshes, which leave out bounced cheques by what the table says:
        // an invoice with 100000 paid, 40000 of it by this cheque, drops to 60000. A bounce also
        // writes cleared_at, so that column alone does not prove that a cheque cleared.
        connection().execute(QStringLiteral("UPDATE payments SET cheque_status = 'bounced', "
                                            "cleared_at = ?, updated_at = ? WHERE id = ?"),
                             {now, now, paymentId});
        // A payment made on an invoice affects that one only; an advance may be spread over
        // several, and each of them loses its share.
        if (payment->invoiceId) {
            refreshInvoicePaymentStatus(*payment->invoiceId);
        } else {
            for (std::int64_t invoiceId : getInvoiceIdsAllocatedFrom(payment->uuid))
                refreshInvoicePaymentStatus(invoiceId);
        }
        return getPaymentById(paymentId);
    });
}

std::optional<Payment> PaymentsDao::markChequeCleared(std::int64_t paymentId,
                                                      const QString &depositAccountUuid)
{
    return connection().transaction([&]() -> std::optional<Payment> {
        const auto payment = getChequePaymentById(paymentId);
        // Only an open cheque can clear, so a second call returns nullopt and cannot replace the
        // deposit account or the time stored by the first.
        if (!payment || statusOf(*payment) != QLatin1StringView("open"))
            return std::nullopt;
        const std::int64_t now = nowUtcMillis();
        connection().execute(
            QStringLiteral("UPDATE payments SET cheque_status = 'cleared', "
                           "cheque_deposit_account_uuid = ?, cleared_at = ?, updated_at = ? "
                           "WHERE id = ?"),
            {depositAccountUuid, now, now, paymentId});
        // An open cheque already counts as paid, so clearing leaves the paid amounts as they were
        // and the invoices fed by an advance need no refresh.
        if (payment->invoiceId)
            refreshInvoicePaymentStatus(*payment->invoiceId);
        return getPaymentById(paymentId);
    });
}

// Works on a deleted payment only; a live or missing one gives false and nothing is removed.
bool PaymentsDao::purgePayment(std::int64_t paymentId)
{
    const auto hidden = fetchHidden<PaymentsTable>(connection(), paymentId);
    if (!hidden)
        return false;
    // Allocations refer to the payment by uuid, so they go first and none is left pointing at a
    // missing payment.
    connection().execute(QStringLiteral("DELETE FROM payment_allocations WHERE payment_uuid = ?"),
                         {hidden->uuid});
    connection().execute(QStringLiteral("DELETE FROM payments WHERE id = ?"), {paymentId});
    return true;
}

PaymentRestoreResult PaymentsDao::restorePayment(std::int64_t paymentId)
{
    const auto hidden = fetchHidden<PaymentsTable>(connection(), paymentId);
    if (!hidden)
        return {PaymentRestoreOutcome::notFound, std::nullopt};
    const Payment &payment = *hidden;
    // The deletion time is what ties allocations to this payment's deletion: if one was removed at
    // 1000 and the payment with the rest at 5000, only those stamped 5000 return.
    const std::int64_t deletedAt = *payment.deletedAt;
    const std::int64_t now = nowUtcMillis();

    if (!payment.invoiceId) {
        restore(connection(), PaymentsTable::info(), paymentId, now);
        // Only the allocations deleted together with the payment come back with it.
        restoreRowsDeletedWith(connection(), PaymentAllocationsTable::info(), "payment_uuid",
                               payment.uuid, deletedAt, now);
        // Has to follow the restore of the allocations, since the lookup skips deleted ones and
        // would find no invoice to refresh.
        for (std::int64_t invoiceId : getInvoiceIdsAllocatedFrom(payment.uuid))
            refreshInvoicePaymentStatus(invoiceId);
        return {PaymentRestoreOutcome::restored, std::nullopt};
    }

    // Checked before anything is written, so a payment whose invoice is gone stays deleted and
    // unchanged.
    if (!liveInvoice(*payment.invoiceId))
        return {PaymentRestoreOutcome::invoiceDeleted, std::nullopt};
    restore(connection(), PaymentsTable::info(), paymentId, now);
    return {PaymentRestoreOutcome::restored, refreshInvoicePaymentStatus(*payment.invoiceId)};
}

} // namespace tarsin
