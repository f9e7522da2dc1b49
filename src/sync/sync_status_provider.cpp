#include "sync/sync_status_provider.h"

namespace tarsin {

// Provisional: the disabled snapshot, until the engine's controller lands.
const Provider<LiveValue<SyncStatusSnapshot>>
    syncStatusProvider(QStringLiteral("syncStatusProvider"), [](ProviderContainer &) {
        auto value = std::make_unique<LiveValue<SyncStatusSnapshot>>();
        value->setValue(SyncStatusSnapshot::disabledSnapshot());
        return value;
    });

} // namespace tarsin
