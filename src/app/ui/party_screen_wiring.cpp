/*
 * Connects the party screens to the payment, reminder and sharing features through a set of
 * callbacks, so those screens need not include them. withPartyScreenHooks() stores the callbacks
 * in the container, and the small coroutines above it adapt each dialog's result and types to what
 * the hooks expect.
 */
#include "app/ui/party_screen_wiring.h"

#include "money/money_providers.h"
#include "money/payment_repository.h"
#include "money/ui/party_payment_dialog.h"
#include "money/ui/settle_advance_dialog.h"
#include "parties/ui/party_screen_hooks.h"
#include "printing/invoice_share_service.h"
#include "printing/printing_providers.h"
#include "printing/share_links.h"
#include "printing/ui/payment_reminder_sheet.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/snack_bar.h"

namespace tarsin {

namespace {

// The party is taken by value because a coroutine may outlive the caller's object; a reference
// could dangle after the first wait. The two coroutines below do the same.
QCoro::Task<> remind(ProviderContainer *container, QWidget *context, Party party)
{
    co_await showPaymentReminderSheet(context, *container, std::move(party));
}

// True only when the dialog hands back a payment; the payment itself is not passed on.
QCoro::Task<bool> recordOnAccount(ProviderContainer *container, QWidget *context, Party party)
{
    const std::optional<Payment> recorded =
        co_await showPartyPaymentDialog(context, *container, std::move(party));
    co_return recorded.has_value();
}

QCoro::Task<bool> settle(ProviderContainer *container, QWidget *context, Party party,
                         PartyAdvance advance)
{
    // The values are matched by position, so their order must follow the members of the struct.
    // asPartyAdvances() makes the reverse conversion and depends on order in the same way.
    const PartyAdvancePayment payment{advance.paymentId, advance.direction, advance.amountPaise,
                                      advance.allocatedPaise, advance.paymentDate};
    const std::optional<bool> settled =
        co_await showSettleAdvanceDialog(context, *container, std::move(party), payment);
    // A dialog that ends without an answer counts as not settled.
    co_return settled.value_or(false);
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
    // sendReminder stands for the whole set: once it is filled, the others are taken as filled
    // too. A hook added below is therefore set only on the first call for a container.
    if (hooks.sendReminder)
        return container;
    // The callbacks keep this pointer and are stored in the container itself, so they look up
    // services at the time of the call and not now.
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
        // A message is optional; without one the user sees nothing from here.
        if (outcome.message)
            showSnack(context, *outcome.message);
    };
    hooks.recordOnAccount = [c](QWidget *context, Party party) {
        return recordOnAccount(c, context, std::move(party));
    };
    hooks.settleAdvance = [c](QWidget *context, Party party, PartyAdvance advance) {
        return settle(c, context, std::move(party), advance);
    };
    // The conversion runs when the repository's future finishes. A failed load skips it and the
    // exception travels on to whoever reads the returned future.
    hooks.loadAdvances = [c](std::int64_t partyId) {
        return c->read(paymentRepositoryProvider)
            .getPartyAdvancePayments(partyId)
            .then(&asPartyAdvances);
    };
    return container;
}

} // namespace tarsin
