/*
 * Turns bill input into priced invoice rows and creates, edits, deletes and reads bills. The
 * methods that return a future only pack their arguments into a job for the database, and the job
 * calls an overload or DAO that works on the connection it is given. Creating and editing follow
 * one path: refuse an empty bill, check that the dates are open, build a draft priced with the
 * company profile, then hand the draft to InvoicesDao together with the batch and serial choices
 * of the lines.
 */
#include "invoicing/invoice_repository.h"

#include "company/company_profile_dao.h"
#include "database/app_database.h"
#include "invoicing/bill_pricing.h"
#include "invoicing/editor_record_loader.h"
#include "invoicing/invoices_dao.h"
#include "invoicing/priced_rows.h"
#include "safety/fy_lock_guard.h"
#include "shared/invalid_argument_error.h"
#include "shared/single_line_text.h"
#include "shared/user_facing_error.h"

namespace tarsin {

namespace {

// A number typed as " 17 " gives "Against invoice 17" for a sales return. A blank number gives no
// note at all instead of a bare prefix.
std::optional<QString> againstNote(const QString &prefix, const QString &number)
{
    const QString trimmed = number.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return prefix + trimmed;
}

// Collects one optional field from the lines, keeping an entry for lines that lack it, so position
// i still belongs to line i. Three lines with a batch on the second only give {none, batch, none};
// dropping the empty entries would shift the batch to the wrong line.
template <class T>
std::vector<std::optional<T>> sideInputs(const std::vector<InvoiceLineDraft> &lines,
                                         std::optional<T> InvoiceLineDraft::*field)
{
    std::vector<std::optional<T>> inputs;
    inputs.reserve(lines.size());
    for (const InvoiceLineDraft &line : lines)
        inputs.push_back(line.*field);
    return inputs;
}

} // namespace

InvoiceRepository::InvoiceRepository(AppDatabase &db)
    : m_db(db)
{
}

// The type text and the kind must name the same sort of bill: the text is stored on the invoice
// row, while the kind drives the pricing and the sign. The same holds for the other create
// methods.
InvoiceDocumentInput InvoiceRepository::saleInput(BillInput bill, std::optional<QString> notes,
                                                  bool cashPaid)
{
    InvoiceDocumentInput input;
    input.bill = std::move(bill);
    input.invoiceType = QStringLiteral("sales");
    input.kind = InvoiceKind::Sale;
    input.notes = std::move(notes);
    input.cashPaid = cashPaid;
    return input;
}

QFuture<Invoice> InvoiceRepository::createSale(BillInput bill, std::optional<QString> notes,
                                               bool cashPaid)
{
    return createInvoiceDocument(saleInput(std::move(bill), std::move(notes), cashPaid));
}

QFuture<Invoice> InvoiceRepository::createSalesReturn(BillInput bill, QString againstInvoiceNumber)
{
    InvoiceDocumentInput input;
    input.bill = std::move(bill);
    input.invoiceType = QStringLiteral("sales_return");
    input.kind = InvoiceKind::SalesReturn;
    input.notes = againstNote(QStringLiteral("Against invoice "), againstInvoiceNumber);
    return createInvoiceDocument(std::move(input));
}

QFuture<Invoice> InvoiceRepository::createPurchase(BillInput bill,
                                                   std::optional<QString> supplierBillNumber,
                                                   std::optional<std::int64_t> supplierBillDate)
{
    InvoiceDocumentInput input;
    input.bill = std::move(bill);
    input.invoiceType = QStringLiteral("purchase");
    input.kind = InvoiceKind::Purchase;
    input.supplierBillNumber = std::move(supplierBillNumber);
    input.supplierBillDate = supplierBillDate;
    return createInvoiceDocument(std::move(input));
}

QFuture<Invoice> InvoiceRepository::createPurchaseReturn(BillInput bill,
                                                         QString againstPurchaseNumber)
{
    InvoiceDocumentInput input;
    input.bill = std::move(bill);
    input.invoiceType = QStringLiteral("purchase_return");
    input.kind = InvoiceKind::PurchaseReturn;
    input.notes = againstNote(QStringLiteral("Against purchase "), againstPurchaseNumber);
    return createInvoiceDocument(std::move(input));
}

// The input is moved into the job, so the caller's data need not outlive this call.
QFuture<Invoice> InvoiceRepository::createInvoiceDocument(InvoiceDocumentInput input)
{
    return m_db.run(
        [input = std::move(input)](Connection &c) { return createInvoiceDocument(c, input); });
}

QFuture<std::optional<Invoice>>
InvoiceRepository::updatePurchase(std::int64_t purchaseId, BillInput bill,
                                  std::optional<QString> supplierBillNumber,
                                  std::optional<std::int64_t> supplierBillDate)
{
    return m_db.run([=, bill = std::move(bill)](Connection &c) {
        return updatePurchase(c, purchaseId, bill, supplierBillNumber, supplierBillDate);
    });
}

QFuture<bool> InvoiceRepository::deleteInvoice(std::int64_t id)
{
    return m_db.run([id](Connection &c) { return deleteInvoice(c, id); });
}

QFuture<std::optional<InvoiceWithLines>> InvoiceRepository::getInvoiceWithLines(std::int64_t id)
{
    return m_db.run([id](Connection &c) { return InvoicesDao(c).getInvoiceWithLines(id); });
}

QFuture<std::optional<InvoiceEditorState::LoadedRecord>>
InvoiceRepository::loadEditorRecord(std::optional<std::int64_t> purchaseId, std::int64_t documentId)
{
    return m_db.run([purchaseId, documentId](Connection &c) {
        // A purchase id takes precedence, and documentId is then ignored; without one, documentId
        // names a pre-sale document.
        return purchaseId ? loadPurchaseRecord(c, *purchaseId) : loadPreSaleRecord(c, documentId);
    });
}

QFuture<std::vector<Invoice>> InvoiceRepository::searchInvoicesByNumber(QString text)
{
    return m_db.run([text = std::move(text)](Connection &c) {
        return InvoicesDao(c).searchInvoicesByNumber(text);
    });
}

// Common path for the four bill kinds. An empty bill is refused before the database is touched,
// and a missing company profile stops it while the draft is built, before createInvoice is called.
Invoice InvoiceRepository::createInvoiceDocument(Connection &connection,
                                                 const InvoiceDocumentInput &input)
{
    const BillInput &bill = input.bill;
    if (bill.lines.empty()) {
        throw InvalidArgumentError(QStringLiteral("lines"), QStringLiteral("[]"),
                                   QStringLiteral("A ") + input.invoiceType +
                                       QStringLiteral(" document needs at least one line"));
    }
    FyLockGuard::assertDateOpen(connection, bill.date);
    const InvoiceDraft draft = buildInvoiceDraft(connection, input);
    // Batches, serials and the cash flag travel beside the rows; both lists keep the order of
    // bill.lines.
    InvoiceSideInputs side;
    side.batches = sideInputs(bill.lines, &InvoiceLineDraft::batch);
    side.serials = sideInputs(bill.lines, &InvoiceLineDraft::serials);
    side.cashPaid = input.cashPaid;
    return InvoicesDao(connection).createInvoice(draft.invoice, draft.lines, draft.charges, side);
}

// Rewrites a purchase from the full new input, repricing it as a new purchase would be; the result
// is whatever rewritePurchase reports for the id.
std::optional<Invoice> InvoiceRepository::updatePurchase(
    Connection &connection, std::int64_t purchaseId, const BillInput &bill,
    const std::optional<QString> &supplierBillNumber, std::optional<std::int64_t> supplierBillDate)
{
    if (bill.lines.empty()) {
        throw InvalidArgumentError(QStringLiteral("lines"), QStringLiteral("[]"),
                                   QStringLiteral("A purchase document needs at least one line"));
    }
    InvoicesDao dao(connection);
    // Both the stored date and the new one must be open, since an edit can move a bill between
    // periods. Moving a bill from March to April checks the March date here and the April date
    // below; checking only the new date would let a bill be taken out of a closed period.
    if (const auto stored = dao.getLiveInvoice(purchaseId))
        FyLockGuard::assertDateOpen(connection, stored->invoiceDate);
    FyLockGuard::assertDateOpen(connection, bill.date);

    InvoiceDocumentInput input;
    input.bill = bill;
    // An edited purchase takes the party's state as its place of supply, replacing any place given
    // in the bill. This changes the copy in input, not the caller's bill.
    input.bill.placeOfSupply = bill.partyStateCode;
    input.invoiceType = QStringLiteral("purchase");
    input.kind = InvoiceKind::Purchase;
    input.supplierBillNumber = supplierBillNumber;
    input.supplierBillDate = supplierBillDate;
    InvoiceDraft draft = buildInvoiceDraft(connection, input);
    // The purchase editor has no notes field; notes a bill carries from elsewhere (its
    // purchase order) stay.
    draft.invoice.notes = Value<std::optional<QString>>::absent();
    return dao.rewritePurchase(purchaseId, draft.invoice, draft.lines, draft.charges,
                               sideInputs(bill.lines, &InvoiceLineDraft::batch),
                               sideInputs(bill.lines, &InvoiceLineDraft::serials));
}

// The date that counts is the one stored on the bill, so it is read before deleting. When no live
// invoice has this id, the date check is skipped and the DAO's own result is returned.
bool InvoiceRepository::deleteInvoice(Connection &connection, std::int64_t id)
{
    InvoicesDao dao(connection);
    if (const auto invoice = dao.getLiveInvoice(id))
        FyLockGuard::assertDateOpen(connection, invoice->invoiceDate);
    return dao.deleteInvoice(id);
}

// Loads the company profile that pricing depends on and throws when there is none, so no draft is
// built without it.
InvoiceDraft InvoiceRepository::buildInvoiceDraft(Connection &connection,
                                                  const InvoiceDocumentInput &input)
{
    const auto profile = CompanyProfileDao(connection).getCompanyProfile();
    if (!profile) {
        throw InvalidStateError(
            QStringLiteral("Company profile not set up — cannot create a document"));
    }
    return buildInvoiceDraft(*profile, input);
}

// Builds the draft from its arguments alone, with no connection, so it reads and writes no stored
// data. The draft carries no invoice number.
InvoiceDraft InvoiceRepository::buildInvoiceDraft(const CompanyProfileData &profile,
                                                  const InvoiceDocumentInput &input)
{
    const BillInput &bill = input.bill;
    const BillPricing pricing(profile);
    const GstResult gst = pricing.price(bill.partyStateCode, bill.placeOfSupply, bill.lines,
                                        bill.charges, input.kind);
    // The sign is applied here to the discount sum and passed on for the line rows. The GST totals
    // are copied as price() returns them, because it was already given the kind; multiplying them
    // by the sign as well would apply the kind twice. Discounts of 300 and 200 paise are stored as
    // 500 on a sale and as -500 on a sales return.
    const int sign = invoiceKindSign(input.kind);
    std::int64_t discountSum = 0;
    for (const InvoiceLineDraft &line : bill.lines)
        discountSum += line.discountPaise;

    InvoiceDraft draft;
    InvoicesCompanion &invoice = draft.invoice;
    invoice.invoiceType = input.invoiceType;
    invoice.partyId = bill.partyId;
    invoice.invoiceDate = bill.date;
    // Sets an explicit null, which differs from the absent value that updatePurchase uses for the
    // notes.
    invoice.dueDate = std::optional<std::int64_t>();
    // A given place of supply wins, and the party's state fills in when there is none. Pricing
    // above receives both values separately and does not see this fallback.
    invoice.placeOfSupplyStateCode = bill.placeOfSupply ? bill.placeOfSupply : bill.partyStateCode;
    invoice.supplierBillNumber = storedLine(input.supplierBillNumber);
    invoice.supplierBillDate = input.supplierBillDate;
    invoice.isInterstate = gst.isInterState;
    invoice.subtotalPaise = gst.subtotalPaise;
    invoice.cgstPaise = gst.cgstPaise;
    invoice.sgstPaise = gst.sgstPaise;
    invoice.igstPaise = gst.igstPaise;
    invoice.cessPaise = gst.cessPaise;
    invoice.discountPaise = sign * discountSum;
    invoice.roundOffPaise = gst.roundOffPaise;
    invoice.totalPaise = gst.grandTotalPaise;
    invoice.notes = storedNote(input.notes);

    // The rows are built from the same lines, charges and GST result as the totals above, so rows
    // and totals come from one calculation. Only the line rows take the sign as an argument.
    draft.lines = pricedLineRows<InvoiceLinesCompanion>(pricing, bill.lines, gst, sign);
    draft.charges = pricedChargeRows<InvoiceChargesCompanion>(pricing, bill.charges, gst);
    return draft;
}

} // namespace tarsin
