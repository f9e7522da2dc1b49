#pragma once

#include "database/tables/invoice_tables.h"
#include "database/tables/party_tables.h"
#include "invoicing/invoice_drafts.h"
#include "invoicing/invoice_editor_state.h"
#include "invoicing/invoice_kind.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;
class Connection;

// What the editor gives every bill it saves.
struct BillInput
{
    std::optional<QString> partyStateCode;
    std::int64_t date = 0; // 00:00 IST of the chosen day
    std::vector<InvoiceLineDraft> lines;
    std::vector<InvoiceChargeDraft> charges;
    std::optional<std::int64_t> partyId;
    std::optional<QString> placeOfSupply;
};

// Everything one create of a bill of any kind needs.
struct InvoiceDocumentInput
{
    BillInput bill;
    QString invoiceType;
    InvoiceKind kind = InvoiceKind::Sale;
    std::optional<QString> notes;
    bool cashPaid = false;
    std::optional<std::int64_t> supplierBillDate;
    std::optional<QString> supplierBillNumber;
};

// The editor's way into the bill store: at least one line, the financial-year lock, the tax
// computation, then one save transaction. Each operation runs as one job on the database
// worker, so nothing can close the year between the lock check and the write. The static
// forms serve callers already on the worker (conversion, recurring generation).
class InvoiceRepository final
{
public:
    explicit InvoiceRepository(AppDatabase &db);

    QFuture<Invoice> createSale(BillInput bill, std::optional<QString> notes = std::nullopt,
                                bool cashPaid = false);
    // notes "Against invoice " + the trimmed number, none when it is blank.
    QFuture<Invoice> createSalesReturn(BillInput bill, QString againstInvoiceNumber);
    QFuture<Invoice> createPurchase(BillInput bill, std::optional<QString> supplierBillNumber,
                                    std::optional<std::int64_t> supplierBillDate);
    QFuture<Invoice> createPurchaseReturn(BillInput bill, QString againstPurchaseNumber);
    QFuture<Invoice> createInvoiceDocument(InvoiceDocumentInput input);
    // Nothing when no live purchase bill has the id.
    QFuture<std::optional<Invoice>> updatePurchase(std::int64_t purchaseId, BillInput bill,
                                                   std::optional<QString> supplierBillNumber,
                                                   std::optional<std::int64_t> supplierBillDate);
    QFuture<bool> deleteInvoice(std::int64_t id);

    QFuture<std::optional<InvoiceWithLines>> getInvoiceWithLines(std::int64_t id);
    QFuture<std::vector<Invoice>> searchInvoicesByNumber(QString text);
    // The saved purchase bill when there is a purchase id, else the pre-sale document (id 0:
    // none); nothing when no live record has the id.
    QFuture<std::optional<InvoiceEditorState::LoadedRecord>>
    loadEditorRecord(std::optional<std::int64_t> purchaseId, std::int64_t documentId);

    static InvoiceDocumentInput saleInput(BillInput bill, std::optional<QString> notes,
                                          bool cashPaid);
    static Invoice createInvoiceDocument(Connection &connection, const InvoiceDocumentInput &input);
    static std::optional<Invoice> updatePurchase(Connection &connection, std::int64_t purchaseId,
                                                 const BillInput &bill,
                                                 const std::optional<QString> &supplierBillNumber,
                                                 std::optional<std::int64_t> supplierBillDate);
    static bool deleteInvoice(Connection &connection, std::int64_t id);

    // The rows of a bill, not yet written. Fails with InvalidStateError without a company
    // profile.
    static InvoiceDraft buildInvoiceDraft(Connection &connection,
                                          const InvoiceDocumentInput &input);
    static InvoiceDraft buildInvoiceDraft(const CompanyProfileData &profile,
                                          const InvoiceDocumentInput &input);

private:
    AppDatabase &m_db;
};

} // namespace tarsin
