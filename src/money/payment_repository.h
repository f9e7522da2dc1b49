#pragma once

#include "database/live_query.h"
#include "database/tables/invoice_tables.h"
#include "database/tables/money_tables.h"
#include "money/advance_settlement_types.h"
#include "money/cheque_register_entry.h"
#include "money/payment_input.h"

#include <QFuture>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;

// The asynchronous face of payments for the screens: recording against an invoice or on
// account (behind the financial-year lock), settling advances, the cheque transitions and
// the cheque register.
class PaymentRepository final
{
public:
    explicit PaymentRepository(AppDatabase &db);

    QFuture<Payment> recordOnAccountPayment(std::int64_t partyId, const PaymentInput &input) const;
    // Returns the invoice with its paid amount and status refreshed.
    QFuture<Invoice> recordInvoicePayment(const Invoice &invoice, const PaymentInput &input) const;

    QFuture<std::vector<PartyAdvancePayment>> getPartyAdvancePayments(std::int64_t partyId) const;
    QFuture<std::vector<OpenInvoiceForSettlement>>
    getOpenInvoicesForSettlement(std::int64_t partyId, const QString &direction) const;
    QFuture<void> settleAdvance(std::int64_t paymentId,
                                const InvoiceAllocations &allocations) const;

    // None when the cheque was not in a state that allows the transition.
    QFuture<std::optional<Payment>> markChequeBounced(std::int64_t paymentId) const;
    QFuture<std::optional<Payment>> markChequeCleared(std::int64_t paymentId,
                                                      const QString &depositAccountUuid) const;

    QFuture<std::vector<MoneyAccount>> getMoneyAccounts() const;
    QFuture<std::optional<MoneyAccount>> getMoneyAccountByUuid(const QString &uuid) const;

    LiveQuery<std::vector<ChequeRegisterEntry>> *
    watchChequeRegister(QObject *parent = nullptr) const;

    // The change set of a new payment; the cheque columns only for method "cheque".
    static PaymentsCompanion paymentChanges(const PaymentInput &input);

private:
    AppDatabase *m_db;
};

} // namespace tarsin
