/*
 * Runs the two dialogues that change a document, deleting and converting, from the first question
 * to the message at the end. Both wait on the user and the store as coroutines, check after those
 * waits whether the screen still exists, then drop the cached detail and turn the store's result
 * or exception into a snack bar and an outcome. The caller gets the outcome just to decide what
 * its own page does next, as the user has been told already.
 */
#include "invoicing/ui/document_actions.h"

#include "invoicing/document_list.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoicing_providers.h"
#include "passcode/ui/passcode_guard_ui.h"
#include "router/router_provider.h"
#include "safety/closed_financial_year_exception.h"
#include "safety/ui/fy_lock_check.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/snack_bar.h"

#include <QPointer>
#include <QWidget>

namespace tarsin {

using namespace featureUi;

QString documentGoneText()
{
    return QStringLiteral("This document no longer exists.");
}

// A closed year found by the first check counts as Declined, while one reported by the store
// counts as Failed. Title is taken by value because it is used after the first waits.
QCoro::Task<DocumentActionOutcome> deleteDocumentWithConfirm(QWidget *screen,
                                                             ProviderContainer &container,
                                                             std::int64_t id, QString title,
                                                             std::int64_t docDate)
{
    // The screen can be destroyed during any wait below; this pointer then turns null, and the raw
    // one must not be touched.
    QPointer<QWidget> self(screen);
    // Comes first so that nobody enters a passcode for a document whose date rules the deletion
    // out anyway.
    if (!co_await dateIsOpenOrSay(screen, container, docDate))
        co_return DocumentActionOutcome::Declined;
    const bool allowed = co_await confirmWithPasscode(screen, container);
    if (!self || !allowed)
        co_return DocumentActionOutcome::Declined;
    const ConfirmPrompt question{title, documentDeleteText(), QStringLiteral("Keep"),
                                 QStringLiteral("Delete")};
    const bool confirmed = co_await confirmPrompt(screen, question);
    if (!self || !confirmed)
        co_return DocumentActionOutcome::Declined;
    const auto deleted =
        co_await outcomeOf(container.read(documentsRepositoryProvider).deleteDocument(id));
    if (!self)
        co_return DocumentActionOutcome::Failed;
    // Done before the result is looked at, so the detail is read afresh also when the delete
    // failed or found nothing.
    container.invalidate(documentDetailProvider(id));
    try {
        // The wait above stored any exception, and get() throws it here, inside the try. False
        // means the store had no such document.
        if (!deleted.get()) {
            showSnack(screen, documentGoneText());
            co_return DocumentActionOutcome::Gone;
        }
        co_return DocumentActionOutcome::Done;
    } catch (const ClosedFinancialYearException &closed) {
        showFyClosedSnack(screen, closed);
    } catch (...) {
        showFailureSnack(screen, QStringLiteral("Could not delete: "));
    }
    co_return DocumentActionOutcome::Failed;
}

// Has no date check up front: a closed year shows only when the store throws it.
QCoro::Task<DocumentActionOutcome> convertDocumentFlow(QWidget *screen,
                                                       ProviderContainer &container,
                                                       PreSaleDocType type, std::int64_t id,
                                                       QString number, bool ask)
{
    QPointer<QWidget> self(screen);
    if (ask) {
        const ConfirmPrompt question{documentConvertTitle(type, number), documentConvertText(type),
                                     QStringLiteral("Cancel"), documentConvertLabel(type)};
        const bool confirmed = co_await confirmPrompt(screen, question);
        if (!self || !confirmed)
            co_return DocumentActionOutcome::Declined;
    }
    const auto converted =
        co_await outcomeOf(container.read(documentsRepositoryProvider).convertDocument(id));
    if (!self)
        co_return DocumentActionOutcome::Failed;
    container.invalidate(documentDetailProvider(id));
    try {
        const ConversionResult result = converted.get();
        showSnack(screen, documentConvertedLabel(type));
        // The same id field serves both kinds of bill, so the type picks the route: id 17 opens
        // "/purchases/17" or "/invoices/17".
        container.read(routerProvider)
            .push((convertsIntoPurchase(type) ? QStringLiteral("/purchases/")
                                              : QStringLiteral("/invoices/")) +
                  QString::number(result.invoiceId));
        co_return DocumentActionOutcome::Done;
    } catch (const DocumentStateException &refused) {
        showSnack(screen, refused.message());
    } catch (const ClosedFinancialYearException &closed) {
        showFyClosedSnack(screen, closed);
    } catch (...) {
        showFailureSnack(screen, QStringLiteral("Could not convert: "));
    }
    co_return DocumentActionOutcome::Failed;
}

} // namespace tarsin
