/*
 * Runs the payment form for one party in a dialog and returns the payment that the form left in
 * the shared results.
 */
#include "money/ui/party_payment_dialog.h"

#include "money/ui/payment_form.h"
#include "shared/ui/app_dialog.h"

#include <memory>

namespace tarsin {

QCoro::Task<std::optional<Payment>>
showPartyPaymentDialog(QWidget *context, ProviderContainer &container, Party party)
{
    auto results = std::make_shared<PaymentForm::Results>();
    const QString direction =
        party.type == QLatin1StringView("vendor") ? QStringLiteral("out") : QStringLiteral("in");
    const QString title = QStringLiteral("On-account · ") + party.name;
    // Capturing the locals by reference works because the coroutine's frame keeps them alive
    // across the co_await.
    const DialogForm form = [&](AppDialog *dialog) -> QWidget * {
        return new PaymentForm(container, party, direction, results, dialog);
    };
    if (!co_await showFormDialog(context, title, "partyPaymentDialog", form))
        co_return std::nullopt;
    co_return results->payment;
}

} // namespace tarsin
