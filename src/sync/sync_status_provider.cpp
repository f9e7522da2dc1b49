/*
 * Republishes the engine's live status as one that has a value from the start, with the disabled
 * snapshot standing in while the engine has none. It evaluates once at creation and again at each
 * change signal of the engine.
 */
#include "sync/sync_status_provider.h"

#include "shared/providers/provider_container.h"
#include "sync/sync_engine_controller.h"
#include "sync/sync_mirror_controller.h"

namespace tarsin {

SyncStatusSnapshot readSyncStatus(const LiveValue<SyncStatusSnapshot> &engineStatus)
{
    if (engineStatus.state() == LiveValueBase::State::Value && engineStatus.value())
        return *engineStatus.value();
    return SyncStatusSnapshot::disabledSnapshot();
}

const Provider<LiveValue<SyncStatusSnapshot>>
    syncStatusProvider(QStringLiteral("syncStatusProvider"), [](ProviderContainer &c) {
        // Held only to keep the mirror running while anybody watches the status.
        c.read(syncMirrorControllerProvider);
        const auto &engine = c.read(syncEngineControllerProvider).status();
        auto value = std::make_unique<LiveValue<SyncStatusSnapshot>>();
        auto evaluate = [status = value.get(), &engine] {
            const SyncStatusSnapshot next = readSyncStatus(engine);
            // An equal snapshot is not set again. The state is tested first because there is
            // nothing to compare before the first value.
            if (status->state() != LiveValueBase::State::Value || status->value() != next)
                status->setValue(next);
        };
        evaluate();
        // value is the context object, so the connection ends with it and evaluate cannot run on a
        // deleted status.
        QObject::connect(&engine, &LiveValueBase::changed, value.get(), evaluate);
        return value;
    });

} // namespace tarsin
