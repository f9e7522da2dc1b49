/*
 * Runs the delete and payment conversations that start from a bill, for sales and purchases alike.
 * Each is a coroutine that asks the user, calls the invoice repository or the payment dialog,
 * reports in a snack bar and returns a BillActionOutcome for the caller to act on. The screen can
 * be destroyed during a wait, so a QPointer is tested before results are shown on it.
 */
#include "invoicing/ui/bill_actions.h"

#include "invoicing/invoice_errors.h"
#include "invoicing/invoicing_providers.h"
#include "money/ui/invoice_payment_dialog.h"
#include "passcode/ui/passcode_guard_ui.h"
#include "safety/closed_financial_year_exception.h"
#include "safety/ui/fy_lock_check.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/snack_bar.h"

#include <QPointer>
#include <QWidget>

namespace tarsin {

using namespace featureUi;

QString billGoneText(BillSide side)
{
    return side == BillSide::Sales ? QStringLiteral("This invoice no longer exists.")
                                   : QStringLiteral("This purchase bill no longer exists.");
}

QCoro::Task<BillActionOutcome> deleteBillWithConfirm(QWidget *screen, ProviderContainer &container,
                                                     BillSide side, std::int64_t id, QString number,
                                                     std::int64_t billDate)
{
    QPointer<QWidget> self(screen);
    // The date check comes first, so nobody types a passcode or confirms a question for a bill
    // that cannot be deleted anyway.
    if (!co_await dateIsOpenOrSay(screen, container, billDate))
        co_return BillActionOutcome::Declined;
    const bool allowed = co_await confirmWithPasscode(screen, container);
    if (!self || !allowed)
        co_return BillActionOutcome::Declined;
    const ConfirmPrompt question{
        QStringLiteral("Delete ") + number + QStringLiteral("?"),
        side == BillSide::Sales
            ? QStringLiteral("The invoice is removed from your records. Its number is not reused, "
                             "so your numbering stays gap-free.")
            : QStringLiteral("The purchase bill is removed from your records and the stock it "
                             "added is reversed. Its number is not reused."),
        QStringLiteral("Keep"), QStringLiteral("Delete")};
    const bool confirmed = co_await confirmPrompt(screen, question);
    if (!self || !confirmed)
        co_return BillActionOutcome::Declined;
    // outcomeOf() keeps a thrown error inside the result, which lets the screen be checked before
    // get() raises it in the try block below.
    const auto deleted =
        co_await outcomeOf(container.read(invoiceRepositoryProvider).deleteInvoice(id));
    // With the screen gone there is nowhere to show a message, so the answer is Failed even if the
    // store did delete the bill.
    if (!self)
        co_return BillActionOutcome::Failed;
    try {
        // A false result means that no such bill was left to delete, which is told apart from an
        // error.
        if (!deleted.get()) {
            showSnack(screen, billGoneText(side));
            co_return BillActionOutcome::Gone;
        }
        co_return BillActionOutcome::Done;
    } catch (const ClosedFinancialYearException &closed) {
        showFyClosedSnack(screen, closed);
    } catch (const PurchaseSerialsInUseException &inUse) {
        showSnack(screen, inUse.message());
    } catch (...) {
        showFailureSnack(screen, QStringLiteral("Could not delete: "));
    }
    co_return BillActionOutcome::Failed;
}

QCoro::Task<BillActionOutcome> recordBillPayment(QWidget *screen, ProviderContainer &container,
                                                 BillSide side, std::int64_t id)
{
    QPointer<QWidget> self(screen);
    const auto read =
        co_await outcomeOf(container.read(invoiceRepositoryProvider).getInvoiceWithLines(id));
    if (!self)
        co_return BillActionOutcome::Failed;
    if (read.error) {
        showFailureSnack(screen, QStringLiteral("Could not record payment: "));
        co_return BillActionOutcome::Failed;
    }
    // The read itself succeeded but found no bill; the outer value is the read's result, the inner
    // one the bill.
    if (!*read.value) {
        showSnack(screen, billGoneText(side));
        co_return BillActionOutcome::Gone;
    }
    Invoice invoice = (*read.value)->invoice;
    const QString direction =
        side == BillSide::Sales ? QStringLiteral("in") : QStringLiteral("out");
    const std::optional<Invoice> paid =
        co_await showInvoicePaymentDialog(screen, container, std::move(invoice), direction);
    // An empty result means that the dialog closed without a payment, so nothing is announced.
    if (!self || !paid)
        co_return BillActionOutcome::Declined;
    // The text is built from the invoice the dialog returned, whose status and paid amount include
    // the new payment, not from the copy read before.
    showSnack(screen, paymentOutcomeText(paid->invoiceNumber, paid->status, paid->totalPaise,
                                         paid->paidPaise));
    co_return BillActionOutcome::Done;
}

} // namespace tarsin
