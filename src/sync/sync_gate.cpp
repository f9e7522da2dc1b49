/*
 * Combines the controller's sync state and the stored flag into one decision on whether sync may
 * run. One provider reads the flag again on a change of the controller's state; the other passes
 * flag and state through decideSyncGate and publishes the result when it differs from the last.
 * Both evaluate once before they subscribe, so the first reader gets a decision at once.
 */
#include "sync/sync_gate.h"

#include "shared/providers/provider_container.h"
#include "sync/sync_controller.h"
#include "sync/sync_device_files.h"

namespace tarsin {

SyncGateDecision decideSyncGate(const std::optional<SyncState> &state,
                                std::optional<bool> flagAllows)
{
    // The state is tested first, so its reason wins: a disabled state with the flag at false
    // reports "not enabled", while an enabled one with an unknown flag reports the kill switch.
    if (!state || !state->enabled)
        return {false, kSyncGateNotEnabled};
    if (flagAllows.value_or(false))
        return {true, QString()};
    return {false, kSyncGateKillSwitch};
}

namespace {

std::optional<SyncState> loadedState(const SyncController &controller)
{
    if (controller.state().state() != LiveValueBase::State::Value)
        return std::nullopt;
    return controller.state().value();
}

} // namespace

// The writers of the flag write it before they publish their new state, so reading it on the
// state's change always sees the flag that belongs to that state.
const Provider<LiveValue<bool>> syncKillSwitchEnabledProvider(
    QStringLiteral("syncKillSwitchEnabledProvider"), [](ProviderContainer &c) {
        auto &controller = c.read(syncControllerProvider);
        const SyncKillSwitchStore &store = c.read(syncKillSwitchStoreProvider);
        auto value = std::make_unique<LiveValue<bool>>();
        auto evaluate = [flag = value.get(), &store] {
            try {
                // A failed read becomes an error value instead of leaving the recipe; the gate
                // below then has no loaded flag and denies.
                flag->setValue(store.readKillSwitchFlag().value_or(false));
            } catch (...) {
                flag->setError(std::current_exception());
            }
        };
        evaluate();
        // The value is the connection's context object, so the captured raw pointer is not used
        // after its destruction.
        QObject::connect(&controller.state(), &LiveValueBase::changed, value.get(), evaluate);
        return value;
    });

const Provider<LiveValue<SyncGateDecision>>
    syncGateProvider(QStringLiteral("syncGateProvider"), [](ProviderContainer &c) {
        auto &controller = c.read(syncControllerProvider);
        auto &flag = c.read(syncKillSwitchEnabledProvider);
        auto value = std::make_unique<LiveValue<SyncGateDecision>>();
        auto evaluate = [gate = value.get(), &controller, &flag] {
            const std::optional<bool> allows =
                flag.state() == LiveValueBase::State::Value ? flag.value() : std::nullopt;
            const SyncGateDecision decision = decideSyncGate(loadedState(controller), allows);
            if (gate->state() != LiveValueBase::State::Value || gate->value() != decision)
                gate->setValue(decision);
        };
        evaluate();
        QObject::connect(&controller.state(), &LiveValueBase::changed, value.get(), evaluate);
        QObject::connect(&flag, &LiveValueBase::changed, value.get(), evaluate);
        return value;
    });

} // namespace tarsin
