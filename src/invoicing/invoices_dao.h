#pragma once

#include "database/dao_base.h"
#include "database/tables/invoice_tables.h"
#include "invoicing/invoice_drafts.h"
#include "invoicing/invoice_restore_result.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

struct InvoiceKindTraits;

// The four bill kinds in their tables. Every write is one transaction (a savepoint inside a
// caller's) that places the rows and moves stock, batches, serial numbers and the cash
// payment together; nothing here computes tax.
class InvoicesDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // Saves a new bill with its number; the header leaves invoice_number and party_uuid absent,
    // the lines and charges their links. Returns the row as saved.
    Invoice createInvoice(const InvoicesCompanion &header,
                          const std::vector<InvoiceLinesCompanion> &lines,
                          const std::vector<InvoiceChargesCompanion> &charges,
                          const InvoiceSideInputs &side = {});

    // Throws SerialStockException with the user's text when the serial numbers do not fit the
    // lines: one unit per serial, numbers new and unique on purchases, picked units available
    // on the other kinds. Every line of a live serial-tracked goods item needs them.
    void validateSerialCapture(const QString &invoiceType,
                               const std::vector<InvoiceLinesCompanion> &lines,
                               const std::vector<std::optional<LineSerialSelection>> &serials);

    // Rewrites a live purchase bill in place (id, uuid and number kept): the old lines' effects
    // are undone, the new ones applied. Nothing when no live purchase bill has the id.
    std::optional<Invoice>
    rewritePurchase(std::int64_t purchaseId, const InvoicesCompanion &header,
                    const std::vector<InvoiceLinesCompanion> &lines,
                    const std::vector<InvoiceChargesCompanion> &charges,
                    const std::vector<std::optional<LineBatchSelection>> &batches,
                    const std::vector<std::optional<LineSerialSelection>> &serials);

    // Soft-deletes a live bill with everything its save did, under one instant; false when no
    // live bill has the id.
    bool deleteInvoice(std::int64_t id);

    // The recycle bin's two actions on a deleted bill, each in one transaction of its own (a
    // savepoint inside the caller's); the InTransaction names are the recycle bin's.
    InvoiceRestoreResult restoreInvoice(std::int64_t id, bool restoreParty = false);
    InvoiceRestoreResult restoreInvoiceInTransaction(std::int64_t id, bool restoreParty = false);
    bool purgeInvoice(std::int64_t id);
    bool purgeInvoiceInTransaction(std::int64_t id);

    std::optional<Invoice> getLiveInvoice(std::int64_t id);
    std::optional<InvoiceWithLines> getInvoiceWithLines(std::int64_t id);
    // At most 8 live bills of any kind whose number holds the text, latest date first.
    std::vector<Invoice> searchInvoicesByNumber(const QString &text);
    // Its statement: the pattern, then the limit.
    static const QString &invoiceNumberSearchSql();

private:
    // What is done to a saved bill whose serial-tracked stock must move with its serials.
    enum class SavedBillChange { Delete, Edit, Restore };

    // Throws SerialStockException when the change would move a serial-tracked item's stock
    // without as many of its serials, which would leave units that can never be sold.
    void checkSerialsFollowStock(const Invoice &invoice, const InvoiceKindTraits &traits,
                                 const std::vector<InvoiceLine> &lines, SavedBillChange change);

    std::optional<QString> partyUuidOf(const Value<std::optional<std::int64_t>> &partyId);
    void writeCashPayment(std::int64_t invoiceId, std::int64_t invoiceDate,
                          const InvoiceKindTraits &traits, std::int64_t totalPaise);
    std::vector<InvoiceLine> liveLinesOf(std::int64_t invoiceId);
};

} // namespace tarsin
