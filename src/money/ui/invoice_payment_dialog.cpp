/*
 * Runs the payment form in a dialog and passes on the invoice it leaves in a results object shared
 * between the two.
 */
#include "money/ui/invoice_payment_dialog.h"

#include "money/invoice_payment_form.h"
#include "money/ui/payment_form.h"
#include "shared/ui/app_dialog.h"

#include <memory>

namespace tarsin {

QCoro::Task<std::optional<Invoice>> showInvoicePaymentDialog(QWidget *context,
                                                             ProviderContainer &container,
                                                             Invoice invoice, QString direction)
{
    auto results = std::make_shared<PaymentForm::Results>();
    const QString title = invoicePaymentTitle(direction, invoice.invoiceNumber);
    // Capturing by reference works because this coroutine's frame, parameters included, lives on
    // until showFormDialog() has finished.
    const DialogForm form = [&](AppDialog *dialog) -> QWidget * {
        return new PaymentForm(container, invoice, direction, results, dialog);
    };
    if (!co_await showFormDialog(context, title, "invoicePaymentDialog", form))
        co_return std::nullopt;
    co_return results->invoice;
}

} // namespace tarsin
