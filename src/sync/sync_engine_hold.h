#pragma once

namespace tarsin {

class ProviderContainer;
class ProviderSubscriptions;

// Adds one subscription for the sync engine's controller and one for the mirror's, so both
// follow the sync gate for the life of the view that keeps the list.
void holdSyncEngineAndMirror(ProviderContainer &container, ProviderSubscriptions &subscriptions);

} // namespace tarsin
