#pragma once

#include "database/dao_base.h"
#include "database/tables/invoice_tables.h"
#include "database/tables/money_tables.h"
#include "money/advance_settlement_types.h"
#include "money/cheque_register_entry.h"
#include "money/payment_restore_result.h"
#include "parties/party_ledger_entry.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

// Data access to payments and payment_allocations. Every total over payments lives here,
// each with its cheque rule: an open or cleared cheque counts in paid amounts and party
// balances, a bounced one nowhere (account balances, which count only cleared cheques, are
// MoneyAccountsDao's).
class PaymentsDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // Recording (refusals are InvalidArgumentError / InvalidStateError with the user's text).
    Payment insertOnAccountPayment(const PaymentsCompanion &changes);
    // Returns the invoice as refreshed after the payment.
    Invoice insertInvoicePayment(const PaymentsCompanion &changes);

    // Paid amount of an invoice: direct payments plus allocations from advances, in the
    // direction that pays its type, bounced cheques left out.
    std::int64_t sumPaidForInvoice(std::int64_t invoiceId, const QString &invoiceType);
    // Stores paid_paise and status from sumPaidForInvoice; returns the row read back.
    Invoice refreshInvoicePaymentStatus(std::int64_t invoiceId);

    // Advance settlement.
    std::vector<PartyAdvancePayment> getPartyAdvancePayments(std::int64_t partyId);
    std::vector<OpenInvoiceForSettlement> getOpenInvoicesForSettlement(std::int64_t partyId,
                                                                       const QString &direction);
    std::int64_t allocatedSumOfPayment(const QString &paymentUuid);
    // All or nothing: the first failing check ends it with nothing written.
    void settleOnAccountPayment(std::int64_t paymentId, const InvoiceAllocations &allocations);

    // Cheques.
    std::vector<ChequeRegisterEntry> getChequeRegister();
    // The register's first `count` rows in its own order (open cheques first, then the
    // others, each newest first), read without the rest.
    std::vector<ChequeRegisterEntry> getChequeRegisterHead(int count);
    // Its statement, for comparison with the bare engine.
    static const QString &chequeRegisterSql();
    std::optional<Payment> getPaymentById(std::int64_t id);
    std::optional<Payment> getChequePaymentById(std::int64_t id);
    std::vector<std::int64_t> getInvoiceIdsAllocatedFrom(const QString &paymentUuid);
    // None when nothing changed (missing, not a cheque, or a status that does not allow it).
    std::optional<Payment> markChequeBounced(std::int64_t paymentId);
    std::optional<Payment> markChequeCleared(std::int64_t paymentId,
                                             const QString &depositAccountUuid);

    // Recycle bin, inside the caller's transaction.
    bool purgePayment(std::int64_t paymentId);
    PaymentRestoreResult restorePayment(std::int64_t paymentId);

private:
    std::optional<Invoice> liveInvoice(std::int64_t id);
};

} // namespace tarsin
