/*
 * Checks what the editor holds, writes it through the repositories and reports failures to the
 * user. saveEditor is the entry: pre-sale kinds go to savePreSaleFromEditor, the others to
 * saveInvoiceFromEditor and, on success, offerPurchasePriceUpdate. Both saves validate first, ask
 * their questions next, and only then set the saving flag and write. The editor may be destroyed
 * during an await, so the state travels as a QPointer that is tested again before its next use,
 * while the feedback object is held by reference and must outlive the coroutine.
 * invoiceSaveCauseOf sorts a failed write into the cause that decides the message.
 */
#include "invoicing/invoice_editor_save.h"

#include "database/app_database.h"
#include "database/connection.h"
#include "database/database_error.h"
#include "invoicing/documents_repository.h"
#include "invoicing/editor_drafts.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoice_number_collision.h"
#include "invoicing/invoice_repository.h"
#include "items/items_dao.h"
#include "parties/party_repository.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/app_log.h"
#include "shared/machine_fault.h"
#include "shared/money_format.h"
#include "shared/user_facing_error.h"
#include "shared/validators.h"

#include <QCoro/QCoroFuture>

namespace tarsin {

namespace {

const QString kGenericFailure =
    QStringLiteral("Could not save the invoice. (details saved to log)");

// With the editor gone, the message is dropped and feedback is not touched. The flag is cleared
// before the message, so the editor no longer counts as saving while the message is shown.
void showEditorError(const QPointer<InvoiceEditorState> &state, EditorSaveFeedback &feedback,
                     const QString &message)
{
    if (!state)
        return;
    state->clearEditorSaving();
    feedback.showMessage(message);
}

// Shows one failed attempt by its cause; a collision is left to the caller, which retries.
void reportFailure(const QPointer<InvoiceEditorState> &state, EditorSaveFeedback &feedback,
                   const std::exception_ptr &error, InvoiceSaveCause cause)
{
    // Closed years and errors that carry their own message are shown but not logged. The remaining
    // causes are logged even when the editor is gone, since only the display depends on state.
    switch (cause) {
    case InvoiceSaveCause::ClosedYear:
        if (state) {
            state->clearEditorSaving();
            feedback.showFyClosed(failureMessage(error));
        }
        return;
    case InvoiceSaveCause::OwnMessage:
        showEditorError(state, feedback, failureMessage(error));
        return;
    // Only a second collision in a row gets here, because saveInvoiceFromEditor retries the first
    // one without calling this function.
    case InvoiceSaveCause::NumberCollision:
        appLog(QStringLiteral("Invoice save retry failed"), failureMessage(error));
        showEditorError(state, feedback,
                        QStringLiteral("Invoice number already exists — please retry."));
        return;
    case InvoiceSaveCause::Database:
        appLog(QStringLiteral("Invoice save failed (sqlite)"), failureMessage(error));
        showEditorError(state, feedback, kGenericFailure);
        return;
    case InvoiceSaveCause::Other:
        appLog(QStringLiteral("Invoice save failed"), failureMessage(error));
        showEditorError(state, feedback, kGenericFailure);
        return;
    }
}

// The party field must name what is billed: a half-typed name would bill the party chosen
// before it, or nobody.
bool partyFieldAgrees(const QPointer<InvoiceEditorState> &state, EditorSaveFeedback &feedback)
{
    // State is dereferenced without a test, so a caller has to check it first, as both saves do in
    // the same condition.
    if (state->partyTextMatchesChoice())
        return true;
    state->focusPartyField();
    showEditorError(state, feedback,
                    QStringLiteral("“") + state->partyText().trimmed() +
                        QStringLiteral("” is not chosen — pick the party from the list or clear "
                                       "the field."));
    return false;
}

EditorFocusTarget focusTargetOf(EditorLineField field)
{
    switch (field) {
    case EditorLineField::Item:
        return EditorFocusTarget::LineItem;
    case EditorLineField::Quantity:
        return EditorFocusTarget::LineQuantity;
    case EditorLineField::Rate:
        return EditorFocusTarget::LineRate;
    case EditorLineField::Discount:
        return EditorFocusTarget::LineDiscount;
    }
    return EditorFocusTarget::LineQuantity;
}

// Line checks shared by both saves; nothing when the save must stop.
std::optional<std::vector<InvoiceLineDraft>>
checkedDrafts(const QPointer<InvoiceEditorState> &state, EditorSaveFeedback &feedback)
{
    // The first failing check ends the save, so the user gets one focus move and one message at a
    // time. The row index goes along with the focus request to point at the offending row.
    if (const auto error = validateEditorLines(state->lineRows())) {
        Q_EMIT state->focusRequested(focusTargetOf(error->field), error->row);
        showEditorError(state, feedback, error->message);
        return std::nullopt;
    }
    if (const auto error = validateEditorCharges(state->chargeRows())) {
        Q_EMIT state->focusRequested(EditorFocusTarget::ChargeAmount, error->index);
        showEditorError(state, feedback, error->message);
        return std::nullopt;
    }
    // Only the two order kinds have an advance field. Checking its text here lets
    // savePreSaleFromEditor parse the same text later without a failure branch of its own.
    if (state->traits().header == EditorHeaderFields::DeliveryByAndAdvance) {
        if (const auto problem = advanceProblem(state->advanceText())) {
            // The advance belongs to the header, so -1 is sent in place of a row index.
            Q_EMIT state->focusRequested(EditorFocusTarget::Advance, -1);
            showEditorError(state, feedback, *problem);
            return std::nullopt;
        }
    }
    std::vector<InvoiceLineDraft> drafts = state->collectLineDrafts();
    // Passing validation does not guarantee a draft, since only rows with content become one; a
    // bill without lines is refused here.
    if (drafts.empty()) {
        showEditorError(state, feedback,
                        QStringLiteral("Add at least one item with a quantity and rate."));
        return std::nullopt;
    }
    return drafts;
}

// Reads the editor at the moment of the call, except for the lines, which arrive already checked.
// Place of supply is simply the party's state code. For a walk-in, partyId stays unset even if the
// editor still holds a party.
BillInput billOf(const InvoiceEditorState &state, std::vector<InvoiceLineDraft> drafts)
{
    BillInput bill;
    bill.partyStateCode = state.editorPartyStateCode();
    bill.placeOfSupply = bill.partyStateCode;
    bill.date = state.documentDate();
    bill.lines = std::move(drafts);
    bill.charges = state.collectChargeDrafts();
    if (!state.isWalkIn() && state.party())
        bill.partyId = state.party()->id;
    return bill;
}

// One run of the mode's store operation; nothing when an edited purchase bill is gone.
QCoro::Task<std::optional<Invoice>> saveByMode(EditorSaveServices services, InvoiceEditorMode mode,
                                               std::optional<std::int64_t> purchaseId,
                                               BillInput bill, QString againstText,
                                               QString supplierBillNumber,
                                               std::optional<std::int64_t> billDate, bool cashPaid)
{
    // Every future is named before it is awaited: temporaries inside a co_await expression
    // are destroyed twice by this compiler when the await sits in a try block.
    switch (mode) {
    // A purchase id means that an existing bill is being changed. Only updatePurchase can answer
    // with no invoice, and that empty result is passed on; the create calls turn their Invoice
    // into a filled optional.
    case InvoiceEditorMode::Purchase:
        if (purchaseId) {
            QFuture<std::optional<Invoice>> update = services.invoices.updatePurchase(
                *purchaseId, std::move(bill), trimToNull(supplierBillNumber), billDate);
            co_return co_await update;
        } else {
            QFuture<Invoice> create = services.invoices.createPurchase(
                std::move(bill), trimToNull(supplierBillNumber), billDate);
            co_return co_await create;
        }
    case InvoiceEditorMode::CreditNote: {
        QFuture<Invoice> create = services.invoices.createSalesReturn(std::move(bill), againstText);
        co_return co_await create;
    }
    case InvoiceEditorMode::DebitNote: {
        QFuture<Invoice> create =
            services.invoices.createPurchaseReturn(std::move(bill), againstText);
        co_return co_await create;
    }
    // Sale lands here. A pre-sale kind would too, but saveEditor routes those elsewhere. The
    // cashPaid value is used by this branch alone.
    default: {
        QFuture<Invoice> create =
            services.invoices.createSale(std::move(bill), std::nullopt, cashPaid);
        co_return co_await create;
    }
    }
}

} // namespace

InvoiceSaveCause invoiceSaveCauseOf(const std::exception_ptr &error)
{
    // Rethrowing is how the type behind an exception_ptr is tested, and the pointer must not be
    // null. Handlers are tried from top to bottom and the first match wins, so a more derived type
    // has to stay above its base.
    try {
        std::rethrow_exception(error);
    } catch (const ClosedFinancialYearException &) {
        return InvoiceSaveCause::ClosedYear;
    } catch (const SerialStockException &) {
        return InvoiceSaveCause::OwnMessage;
    } catch (const PurchaseSerialsInUseException &) {
        return InvoiceSaveCause::OwnMessage;
    } catch (const MachineFaultError &) {
        return InvoiceSaveCause::OwnMessage; // a full disk is not a bad bill
    } catch (const InvalidStateError &) {
        // Says why itself: a restore waiting for the restart, a closed database.
        return InvoiceSaveCause::OwnMessage;
    } catch (const DatabaseError &e) {
        // A number collision arrives as a database error and is told apart here, because it is the
        // one cause that earns a second attempt.
        return isInvoiceNumberCollision(e) ? InvoiceSaveCause::NumberCollision
                                           : InvoiceSaveCause::Database;
    } catch (...) {
        return InvoiceSaveCause::Other;
    }
}

QString creditLimitQuestion(std::int64_t limitPaise, std::int64_t outstandingAfterPaise)
{
    // The second amount already includes the new bill: 450000 paise owed plus a bill of 100000 is
    // passed as 550000.
    return QStringLiteral("Credit limit ") + formatMoney(limitPaise) +
           QStringLiteral(" will be exceeded — outstanding becomes ") +
           formatMoney(outstandingAfterPaise) + QStringLiteral(". Proceed?");
}

bool creditLimitExceeded(std::optional<std::int64_t> limitPaise, std::int64_t outstandingPaise,
                         std::int64_t totalPaise)
{
    std::int64_t after = 0;
    // A party without a limit is never asked about, which also lets the caller dereference the
    // limit once this function has returned true.
    if (!limitPaise)
        return false;
    // A sum that does not fit 64 bits counts as exceeded, without comparing the unusable result.
    if (__builtin_add_overflow(outstandingPaise, totalPaise, &after))
        return true;
    // Reaching the limit exactly is allowed: with a limit of 500000 and 400000 owed, a bill of
    // 100000 passes and one of 100001 does not.
    return *limitPaise < after;
}

std::vector<std::pair<std::int64_t, std::int64_t>>
purchasePriceChanges(const std::vector<EditorLineRow> &rows)
{
    // Holds one pair of item id and new rate per item, in the order the items first appear. For
    // item 7 priced at 12000, rows at 12500 and 13000 leave the single pair (7, 13000).
    std::vector<std::pair<std::int64_t, std::int64_t>> changes;
    for (const EditorLineRow &row : rows) {
        // Free-text rows have no item to update, and rows without a positive quantity are not
        // taken as evidence of a price. A rate of 0 is accepted; only negative ones are skipped.
        if (!row.item || lineQuantityMilli(row) <= 0 || lineRatePaise(row) < 0)
            continue;
        const std::int64_t rate = lineRatePaise(row);
        if (rate == row.item->purchasePricePaise)
            continue;
        const auto known = std::find_if(changes.begin(), changes.end(),
                                        [&](const auto &c) { return c.first == row.item->id; });
        // A repeated item overwrites its earlier rate, so the last rate that differs from the
        // stored price wins and the item is counted once in the question.
        if (known != changes.end())
            known->second = rate;
        else
            changes.emplace_back(row.item->id, rate);
    }
    return changes;
}

QString purchasePriceQuestion(std::size_t itemCount)
{
    if (itemCount == 1)
        return QStringLiteral("Set this item's purchase price to the rate you just entered?");
    return QStringLiteral("Set the purchase price of ") + QString::number(itemCount) +
           QStringLiteral(" items to the rates you just entered?");
}

QCoro::Task<std::optional<EditorSaved>> saveInvoiceFromEditor(QPointer<InvoiceEditorState> state,
                                                              EditorSaveServices services,
                                                              EditorSaveFeedback &feedback)
{
    // The order matters: partyFieldAgrees dereferences state, and it may move the focus and show a
    // message, which must not happen while another save is running.
    if (!state || state->isSaving() || !partyFieldAgrees(state, feedback))
        co_return std::nullopt;
    std::optional<std::vector<InvoiceLineDraft>> drafts = checkedDrafts(state, feedback);
    if (!drafts)
        co_return std::nullopt;

    // The limit concerns only a sale on credit to a chosen party; cash sales, walk-ins and the
    // other modes skip the balance read and the question.
    if (state->mode() == InvoiceEditorMode::Sale && state->party() && !state->isWalkIn() &&
        !state->isCashPaidSale()) {
        // Without a computed bill the total counts as 0, and a total of 0 or less needs no credit
        // check.
        const std::int64_t total = state->totals().bill ? state->totals().bill->grandTotalPaise : 0;
        if (total > 0) {
            // Copied before the await, because the editor and the party it holds may be gone or
            // changed when the balance arrives.
            const Party party = *state->party();
            std::int64_t outstanding = 0;
            try {
                QFuture<std::int64_t> read =
                    PartyRepository(services.db).partyOutstandingPaise(party.id);
                outstanding = co_await read;
            } catch (const std::exception &e) {
                // An unreadable balance stops the save instead of letting the bill through
                // unchecked.
                appLog(QStringLiteral("Invoice save failed"), e);
                showEditorError(state, feedback, kGenericFailure);
                co_return std::nullopt;
            }
            if (!state)
                co_return std::nullopt;
            if (creditLimitExceeded(party.creditLimitPaise, outstanding, total)) {
                const bool proceed = co_await feedback.askCreditLimit(
                    creditLimitQuestion(*party.creditLimitPaise, outstanding + total));
                if (!state || !proceed)
                    co_return std::nullopt;
            }
        }
    }
    // Confirmation is needed only for a record that already exists. A refusal ends the save
    // silently, before the saving flag is set.
    if (state->isEditing()) {
        const bool allowed = co_await feedback.confirmSavedRecordChange();
        if (!state || !allowed)
            co_return std::nullopt;
    }
    // The first test of this flag may be stale, since another save could have started while a
    // question was open. No await lies between this test and setting the flag, so two saves
    // waiting on questions cannot both get through.
    if (state->isSaving())
        co_return std::nullopt;

    // Failures clear this flag again through showEditorError or reportFailure. Success leaves it
    // set, so it still holds when saveEditor goes on to the price question.
    state->setEditorSaving();
    const InvoiceEditorMode mode = state->mode();
    // Everything the write needs is copied out before the first attempt. A retry therefore sends
    // the same input, whatever happens to the editor meanwhile, and bill is passed by copy so that
    // the first attempt does not use it up.
    const std::optional<std::int64_t> purchaseId = state->purchaseId();
    const BillInput bill = billOf(*state, std::move(*drafts));
    const QString against = state->againstInvoiceText();
    const QString billNumber = state->supplierBillNumberText();
    const std::optional<std::int64_t> billDate = state->billDate();
    const bool cashPaid = state->isCashPaidSale();

    // At most two attempts. Error and result are declared inside the loop, so the second starts
    // without traces of the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::exception_ptr error;
        std::optional<Invoice> saved;
        try {
            QCoro::Task<std::optional<Invoice>> attemptTask = saveByMode(
                services, mode, purchaseId, bill, against, billNumber, billDate, cashPaid);
            saved = co_await std::move(attemptTask);
        } catch (...) {
            error = std::current_exception();
        }
        if (!error) {
            // No exception and no invoice can only come from updatePurchase, whose bill was gone
            // by the time of the write.
            if (!saved) {
                showEditorError(state, feedback,
                                QStringLiteral("This purchase bill no longer exists."));
                co_return std::nullopt;
            }
            co_return EditorSaved{saved->id, saved->invoiceNumber};
        }
        const InvoiceSaveCause cause = invoiceSaveCauseOf(error);
        // On attempt 0 a collision is logged and the operation runs again; on attempt 1 the same
        // cause falls through to reportFailure.
        if (cause == InvoiceSaveCause::NumberCollision && attempt == 0) {
            appLog(QStringLiteral("Invoice number collision — retrying once"),
                   failureMessage(error));
            continue;
        }
        reportFailure(state, feedback, error, cause);
        co_return std::nullopt;
    }
    // The second pass has no way to continue, so it returns inside the loop; this line only
    // completes the function.
    co_return std::nullopt;
}

QCoro::Task<std::optional<EditorSaved>> savePreSaleFromEditor(QPointer<InvoiceEditorState> state,
                                                              EditorSaveServices services,
                                                              EditorSaveFeedback &feedback)
{
    // The pre-sale type is required up front because creating a document dereferences it further
    // down.
    if (!state || state->isSaving() || !state->traits().preSaleType ||
        !partyFieldAgrees(state, feedback))
        co_return std::nullopt;
    // This reference is read again after the write, so it must point to storage that outlives the
    // editor, as a row of the mode table does.
    const EditorModeTraits &traits = state->traits();
    // A purchase order needs a real vendor, while the other pre-sale kinds may be saved with no
    // party or for a walk-in.
    if (state->mode() == InvoiceEditorMode::PurchaseOrder &&
        (!state->party() || state->isWalkIn())) {
        state->focusPartyField();
        showEditorError(state, feedback, QStringLiteral("Select a vendor before saving."));
        co_return std::nullopt;
    }
    std::optional<std::vector<InvoiceLineDraft>> drafts = checkedDrafts(state, feedback);
    if (!drafts)
        co_return std::nullopt;
    // The saving flag is tested again only in this branch, because without the question nothing
    // has been awaited since the first test.
    if (state->isEditing()) {
        const bool allowed = co_await feedback.confirmSavedRecordChange();
        if (!state || !allowed || state->isSaving())
            co_return std::nullopt;
    }

    state->setEditorSaving();
    DocumentInput input;
    input.bill = billOf(*state, std::move(*drafts));
    // Only the fields of this kind's header are copied. The others keep their defaults, so text
    // left in a field the mode does not show never reaches the document.
    switch (traits.header) {
    case EditorHeaderFields::ValidUntil:
        input.extras.validUntil = state->validUntilDate();
        break;
    case EditorHeaderFields::VehicleAndTransport:
        input.extras.vehicleNumber = trimToNull(state->vehicleNumberText());
        input.extras.transportNote = trimToNull(state->transportNoteText());
        break;
    case EditorHeaderFields::DeliveryByAndAdvance:
        input.extras.deliveryBy = state->deliveryByDate();
        input.extras.advancePaise = parseAdvancePaise(state->advanceText());
        break;
    default:
        break;
    }
    // Taken before the await, as it both chooses between update and create and is reported
    // afterwards, when the editor may no longer exist.
    const std::optional<std::int64_t> documentId = state->documentId();
    std::exception_ptr error;
    std::optional<Document> saved;
    try {
        QFuture<Document> write =
            documentId ? services.documents.updateDocument(*documentId, std::move(input))
                       : services.documents.createDocument(*traits.preSaleType, std::move(input));
        saved = co_await write;
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        // The callback is optional and runs even if the editor has closed, since the document is
        // stored either way. It receives the id after an update and an empty optional after a
        // create.
        if (services.documentsSaved)
            services.documentsSaved(documentId);
        co_return EditorSaved{saved->id, saved->docNumber};
    }
    const InvoiceSaveCause cause = invoiceSaveCauseOf(error);
    if (cause == InvoiceSaveCause::ClosedYear) {
        if (state) {
            state->clearEditorSaving();
            feedback.showFyClosed(failureMessage(error));
        }
        co_return std::nullopt;
    }
    if (cause == InvoiceSaveCause::OwnMessage) {
        showEditorError(state, feedback, failureMessage(error));
        co_return std::nullopt;
    }
    // Number collisions end up here together with database and unknown errors: this save makes a
    // single attempt. The log entry is written even when the editor is gone.
    appLog(QString::fromUtf16(traits.saveFailedLog), failureMessage(error));
    showEditorError(state, feedback, QString::fromUtf16(traits.saveFailedMessage));
    co_return std::nullopt;
}

QCoro::Task<void> offerPurchasePriceUpdate(QPointer<InvoiceEditorState> state,
                                           EditorSaveServices services,
                                           EditorSaveFeedback &feedback)
{
    if (!state || state->mode() != InvoiceEditorMode::Purchase)
        co_return;
    // The rates come from the live rows, so this has to run while the editor still shows the bill
    // just saved.
    const auto changes = purchasePriceChanges(state->lineRows());
    if (changes.empty())
        co_return;
    const bool update =
        co_await feedback.askPurchasePriceUpdate(purchasePriceQuestion(changes.size()));
    if (!update || !state)
        co_return;
    try {
        // The lambda owns a copy of the pairs, so it does not depend on this coroutine's frame.
        // One transaction covers all the items.
        QFuture<void> write = services.db.transaction([changes](Connection &c) {
            ItemsDao items(c);
            for (const auto &[itemId, rate] : changes)
                items.updatePurchasePrice(itemId, rate);
        });
        co_await write;
    } catch (const std::exception &e) {
        // A failure is logged and shown but not passed on, because the bill itself is already
        // stored and stays saved.
        appLog(QStringLiteral("Purchase price update failed"), e);
        if (state)
            feedback.showMessage(
                QStringLiteral("Could not update the purchase prices. (details saved to log)"));
    }
}

QCoro::Task<std::optional<EditorSaved>> saveEditor(QPointer<InvoiceEditorState> state,
                                                   EditorSaveServices services,
                                                   EditorSaveFeedback &feedback)
{
    if (!state)
        co_return std::nullopt;
    // The table decides the path: a mode with a pre-sale type writes a document, one without
    // writes an invoice.
    if (state->traits().preSaleType)
        co_return co_await savePreSaleFromEditor(state, services, feedback);
    std::optional<EditorSaved> saved = co_await saveInvoiceFromEditor(state, services, feedback);
    // The price question follows only a successful save, and its answer or failure does not alter
    // the returned result. For modes other than Purchase the call returns at once.
    if (saved && state)
        co_await offerPurchasePriceUpdate(state, services, feedback);
    co_return saved;
}

} // namespace tarsin
