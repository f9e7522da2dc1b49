/*
 * Provides a default-built set of hooks, so each one is empty until something assigns it.
 */
#include "parties/ui/party_screen_hooks.h"

namespace tarsin {

const Provider<PartyScreenHooks>
    partyScreenHooksProvider(QStringLiteral("partyScreenHooksProvider"), [](ProviderContainer &) {
        return std::make_unique<PartyScreenHooks>();
    });

} // namespace tarsin
