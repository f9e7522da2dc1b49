#include "sync/sync_engine_hold.h"

namespace tarsin {

// The engine's and the mirror's controllers are not part of this build yet; until they are,
// there is nothing to keep alive.
void holdSyncEngineAndMirror(ProviderContainer &, ProviderSubscriptions &) {}

} // namespace tarsin
