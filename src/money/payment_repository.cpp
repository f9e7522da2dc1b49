/*
 * Turns each call from the screens into one job on AppDatabase and returns its future. Recording
 * first builds a change set from the input, then tests the payment date against the year lock and
 * inserts in the same job; the rules about parties, invoices and amounts are left to PaymentsDao.
 * The jobs capture their arguments by value, as they may run after the caller's references are
 * gone.
 */
#include "money/payment_repository.h"

#include "database/app_database.h"
#include "money/money_accounts_dao.h"
#include "money/payments_dao.h"
#include "safety/fy_lock_guard.h"
#include "shared/single_line_text.h"

namespace tarsin {

namespace {

// Only tests the trimmed text and returns the original, so "  " becomes none while " a " keeps its
// spaces.
std::optional<QString> blankToNull(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// The database is kept by pointer and not owned, so it has to outlive this object.
PaymentRepository::PaymentRepository(AppDatabase &db)
    : m_db(&db)
{
}

// Party and invoice stay unset here; each record method adds the one it needs, and
// insertOnAccountPayment refuses a change set that names an invoice.
PaymentsCompanion PaymentRepository::paymentChanges(const PaymentInput &input)
{
    PaymentsCompanion changes;
    changes.direction = input.direction;
    changes.amountPaise = input.amountPaise;
    changes.paymentDate = input.paymentDate;
    changes.method = input.method;
    changes.reference = storedLine(input.reference);
    changes.notes = storedNote(input.notes);
    changes.accountUuid = blankToNull(input.accountUuid);
    if (input.method == QLatin1StringView("cheque")) {
        changes.chequeNumber = storedLine(input.chequeNumber);
        // A cheque without a date of its own takes the payment date, so a new cheque is stored
        // with a date either way.
        changes.chequeDate =
            std::optional<std::int64_t>(input.chequeDate.value_or(input.paymentDate));
        changes.chequeStatus = std::optional<QString>(QStringLiteral("open"));
    }
    return changes;
}

QFuture<Payment> PaymentRepository::recordOnAccountPayment(std::int64_t partyId,
                                                           const PaymentInput &input) const
{
    PaymentsCompanion changes = paymentChanges(input);
    changes.partyId = std::optional<std::int64_t>(partyId);
    return m_db->run([changes, date = input.paymentDate](Connection &c) {
        // Only the payment date is tested; a cheque may be dated into a closed year.
        FyLockGuard::assertDateOpen(c, date);
        return PaymentsDao(c).insertOnAccountPayment(changes);
    });
}

QFuture<Invoice> PaymentRepository::recordInvoicePayment(const Invoice &invoice,
                                                         const PaymentInput &input) const
{
    PaymentsCompanion changes = paymentChanges(input);
    // Only the id is taken from the caller's invoice; insertInvoicePayment reads its type and
    // party from the stored row.
    changes.invoiceId = std::optional<std::int64_t>(invoice.id);
    return m_db->run([changes, date = input.paymentDate](Connection &c) {
        // Has to come before the insert, so that a throw for a locked date leaves nothing written.
        FyLockGuard::assertDateOpen(c, date);
        return PaymentsDao(c).insertInvoicePayment(changes);
    });
}

QFuture<std::vector<PartyAdvancePayment>>
PaymentRepository::getPartyAdvancePayments(std::int64_t partyId) const
{
    return m_db->run(
        [partyId](Connection &c) { return PaymentsDao(c).getPartyAdvancePayments(partyId); });
}

QFuture<std::vector<OpenInvoiceForSettlement>>
PaymentRepository::getOpenInvoicesForSettlement(std::int64_t partyId,
                                                const QString &direction) const
{
    return m_db->run([partyId, direction](Connection &c) {
        return PaymentsDao(c).getOpenInvoicesForSettlement(partyId, direction);
    });
}

QFuture<void> PaymentRepository::settleAdvance(std::int64_t paymentId,
                                               const InvoiceAllocations &allocations) const
{
    return m_db->run([paymentId, allocations](Connection &c) {
        PaymentsDao(c).settleOnAccountPayment(paymentId, allocations);
    });
}

QFuture<std::optional<Payment>> PaymentRepository::markChequeBounced(std::int64_t paymentId) const
{
    return m_db->run(
        [paymentId](Connection &c) { return PaymentsDao(c).markChequeBounced(paymentId); });
}

QFuture<std::optional<Payment>>
PaymentRepository::markChequeCleared(std::int64_t paymentId,
                                     const QString &depositAccountUuid) const
{
    return m_db->run([paymentId, depositAccountUuid](Connection &c) {
        return PaymentsDao(c).markChequeCleared(paymentId, depositAccountUuid);
    });
}

QFuture<std::vector<MoneyAccount>> PaymentRepository::getMoneyAccounts() const
{
    return m_db->run([](Connection &c) { return MoneyAccountsDao(c).getMoneyAccounts(); });
}

QFuture<std::optional<MoneyAccount>>
PaymentRepository::getMoneyAccountByUuid(const QString &uuid) const
{
    return m_db->run(
        [uuid](Connection &c) { return MoneyAccountsDao(c).getMoneyAccountByUuid(uuid); });
}

// Gives the rows in the order of getChequeRegister; the openFirst step belongs to
// chequeRegisterProvider and is not applied here.
LiveQuery<std::vector<ChequeRegisterEntry>> *
PaymentRepository::watchChequeRegister(QObject *parent) const
{
    return m_db->watch([](Connection &c) { return PaymentsDao(c).getChequeRegister(); }, parent);
}

} // namespace tarsin
