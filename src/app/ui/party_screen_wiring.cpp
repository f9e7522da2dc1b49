#include "app/ui/party_screen_wiring.h"

#include "money/money_providers.h"
#include "money/payment_repository.h"
#include "parties/ui/party_screen_hooks.h"
#include "printing/invoice_share_service.h"
#include "printing/printing_providers.h"
#include "printing/share_links.h"
#include "printing/ui/payment_reminder_sheet.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/snack_bar.h"

namespace tarsin {

namespace {

QCoro::Task<> remind(ProviderContainer *container, QWidget *context, Party party)
{
    co_await showPaymentReminderSheet(context, *container, std::move(party));
}

std::vector<PartyAdvance> asPartyAdvances(const std::vector<PartyAdvancePayment> &payments)
{
    std::vector<PartyAdvance> advances;
    advances.reserve(payments.size());
    for (const PartyAdvancePayment &payment : payments)
        advances.push_back({payment.paymentId, payment.direction, payment.amountPaise,
                            payment.allocatedPaise, payment.paymentDate});
    return advances;
}

} // namespace

ProviderContainer &withPartyScreenHooks(ProviderContainer &container)
{
    PartyScreenHooks &hooks = container.read(partyScreenHooksProvider);
    if (hooks.sendReminder)
        return container;
    ProviderContainer *c = &container;
    hooks.sendReminder = [c](QWidget *context, Party party) {
        return remind(c, context, std::move(party));
    };
    hooks.canWhatsApp = [](const std::optional<QString> &phone) {
        return toWhatsAppPhone(phone).has_value();
    };
    hooks.sendWhatsApp = [c](QWidget *context, const Party &party) {
        const ShareOutcome outcome =
            sendWhatsAppToParty(c->read(invoiceShareServiceProvider), party);
        if (outcome.message)
            showSnack(context, *outcome.message);
    };
    hooks.loadAdvances = [c](std::int64_t partyId) {
        return c->read(paymentRepositoryProvider)
            .getPartyAdvancePayments(partyId)
            .then(&asPartyAdvances);
    };
    return container;
}

} // namespace tarsin
