#pragma once

namespace tarsin {

class ProviderContainer;

// Gives the party screens what the features above them offer: the payment reminder and the
// WhatsApp chat of printing, the advances of money. Filled once per container; gives the
// container back, so the page factory passes it on in the same call.
ProviderContainer &withPartyScreenHooks(ProviderContainer &container);

} // namespace tarsin
