/*
 * Subscribes to the engine's controller first and the mirror's second, leaving both subscriptions
 * with the caller's list and keeping no state here.
 */
#include "sync/sync_engine_hold.h"

#include "shared/providers/provider_subscriptions.h"
#include "sync/sync_engine_controller.h"
#include "sync/sync_mirror_controller.h"

namespace tarsin {

void holdSyncEngineAndMirror(ProviderContainer &container, ProviderSubscriptions &subscriptions)
{
    subscriptions.add(subscribeTo(container, syncEngineControllerProvider));
    subscriptions.add(subscribeTo(container, syncMirrorControllerProvider));
}

} // namespace tarsin
