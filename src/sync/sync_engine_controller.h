#pragma once

#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"
#include "sync/sync_account_settings.h"
#include "sync/sync_engine_runner.h"
#include "sync/sync_status.h"

#include <QObject>

#include <memory>

namespace tarsin {

class ProviderContainer;
class SyncGateWatch;

// Ties one engine runner at a time to the sync gate: every new decision closes the runner that
// served the last one (its engine disconnected and its sync file closed first) and gives the
// decision to a fresh runner. It follows the gate across rebuilds of the sync state, so it
// lives for as long as the container keeps it.
class SyncEngineController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncEngineController)

public:
    // An unconfigured build never opens or starts an engine.
    SyncEngineController(ProviderContainer &container, SyncEngineOpener open, bool configured,
                         QObject *parent = nullptr);
    ~SyncEngineController() override;

    // The runner's latest snapshot; the disabled snapshot while no engine runs.
    const LiveValue<SyncStatusSnapshot> &status() const { return m_status; }
    SyncEngineRunner *currentRunner() const { return m_runner.get(); }
    SyncEngine *currentEngine() const { return m_runner ? m_runner->engine() : nullptr; }

signals:
    // Before the current runner closes: whoever uses its sync file lets go of it now.
    void runnerClosing();
    // The current engine applied a complete checkpoint.
    void syncCompleted();

private:
    void applyGate();
    void closeRunner();
    void publish(const SyncStatusSnapshot &snapshot);

    SyncEngineOpener m_open;
    bool m_configured;
    SyncGateWatch *m_gate;
    std::unique_ptr<SyncEngineRunner> m_runner;
    std::optional<SyncGateDecision> m_served; // the decision the runner was given
    bool m_applyQueued = false;
    LiveValue<SyncStatusSnapshot> m_status;
};

// The addresses the engine uses; syncBuildSettings() unless a test points them elsewhere.
extern const Provider<SyncAccountSettings> syncEngineSettingsProvider;
extern const Provider<SyncEngineController> syncEngineControllerProvider;

} // namespace tarsin
