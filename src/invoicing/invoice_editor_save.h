#pragma once

#include "invoicing/invoice_editor_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

namespace tarsin {

class AppDatabase;
class DocumentsRepository;
class InvoiceRepository;

// What a save asks of the screen around the state: messages and questions.
class EditorSaveFeedback
{
public:
    virtual ~EditorSaveFeedback() = default;
    // A 4-second snack bar.
    virtual void showMessage(const QString &message) = 0;
    // The closed-year message, 6 seconds, replacing whatever is on screen.
    virtual void showFyClosed(const QString &message) = 0;
    virtual QCoro::Task<bool> askCreditLimit(const QString &text) = 0;
    virtual QCoro::Task<bool> askPurchasePriceUpdate(const QString &text) = 0;
    // Changing a saved record: the passcode guard where it is switched on.
    virtual QCoro::Task<bool> confirmSavedRecordChange() = 0;
};

struct EditorSaveServices
{
    AppDatabase &db;
    InvoiceRepository &invoices;
    DocumentsRepository &documents;
    // Refreshes the document lists, and the detail of an edited document.
    std::function<void(std::optional<std::int64_t> editedDocumentId)> documentsSaved{};
};

// The record a save wrote.
struct EditorSaved
{
    std::int64_t id = 0;
    QString number;
};

// What the user sees for one failed attempt of an invoice save.
enum class InvoiceSaveCause {
    ClosedYear,
    OwnMessage, // serial rules, purchase serials in use
    NumberCollision,
    Database,
    Other,
};
InvoiceSaveCause invoiceSaveCauseOf(const std::exception_ptr &error);

// "Credit limit ₹… will be exceeded — outstanding becomes ₹…. Proceed?"
QString creditLimitQuestion(std::int64_t limitPaise, std::int64_t outstandingAfterPaise);
// Whether the sale must ask first: a credit limit below outstanding + total.
bool creditLimitExceeded(std::optional<std::int64_t> limitPaise, std::int64_t outstandingPaise,
                         std::int64_t totalPaise);
// Item id -> rate for purchase rows whose rate differs from the item's purchase price; a later
// row of the same item wins.
std::vector<std::pair<std::int64_t, std::int64_t>>
purchasePriceChanges(const std::vector<EditorLineRow> &rows);
QString purchasePriceQuestion(std::size_t itemCount);

// The save of sale, credit note, purchase and debit note: validation, the credit-limit
// question, the mode's store operation with one retry on a number collision, every failure as
// a message. Nothing when nothing was saved; on success the saving flag stays set for the
// action that called it.
QCoro::Task<std::optional<EditorSaved>> saveInvoiceFromEditor(QPointer<InvoiceEditorState> state,
                                                              EditorSaveServices services,
                                                              EditorSaveFeedback &feedback);
// The save of the five pre-sale kinds.
QCoro::Task<std::optional<EditorSaved>> savePreSaleFromEditor(QPointer<InvoiceEditorState> state,
                                                              EditorSaveServices services,
                                                              EditorSaveFeedback &feedback);
// After a purchase bill: offer to take the typed rates as the items' purchase prices.
QCoro::Task<void> offerPurchasePriceUpdate(QPointer<InvoiceEditorState> state,
                                           EditorSaveServices services,
                                           EditorSaveFeedback &feedback);
// The mode's save, then for bills the purchase-price offer.
QCoro::Task<std::optional<EditorSaved>> saveEditor(QPointer<InvoiceEditorState> state,
                                                   EditorSaveServices services,
                                                   EditorSaveFeedback &feedback);

} // namespace tarsin
