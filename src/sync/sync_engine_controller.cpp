/*
 * Turns gate decisions into engine runners. A gate change queues one pass of applyGate on the
 * event loop, which closes the runner in place, builds a new one and hands it the decision. The
 * runner's snapshots then flow through publish into m_status, which goes back to the disabled
 * snapshot whenever a runner closes.
 */
#include "sync/sync_engine_controller.h"

#include "shared/app_support_directory.h"
#include "shared/providers/provider_container.h"
#include "sync/sync_backend.h"
#include "sync/sync_gate_watch.h"
#include "sync/sync_token_source.h"

#include <QTimer>

namespace tarsin {

SyncEngineController::SyncEngineController(ProviderContainer &container, SyncEngineOpener open,
                                           bool configured, QObject *parent)
    : QObject(parent)
    , m_open(std::move(open))
    , m_configured(configured)
    , m_gate(new SyncGateWatch(container, this))
{
    m_status.setValue(SyncStatusSnapshot::disabledSnapshot());
    connect(m_gate, &SyncGateWatch::decisionChanged, this, [this] {
        // Applied on the event loop, never inside whoever changed the gate.
        if (m_applyQueued)
            return;
        m_applyQueued = true;
        QTimer::singleShot(0, this, &SyncEngineController::applyGate);
    });
}

SyncEngineController::~SyncEngineController()
{
    closeRunner();
}

void SyncEngineController::applyGate()
{
    // Cleared first, so a gate change that comes during this pass queues another one.
    m_applyQueued = false;
    if (!m_gate->decision())
        return;
    SyncGateDecision decision = *m_gate->decision();
    // Unconfigured, each decision becomes the same refusal, so a second one equals m_served and
    // the runner stays.
    if (!m_configured)
        decision = {false, kSyncNotConfiguredText};
    if (m_runner && m_served == decision)
        return;
    // The old engine lets go of the sync file before a new one may open it.
    closeRunner();
    m_runner = std::make_unique<SyncEngineRunner>(m_open);
    m_served = decision;
    connect(m_runner.get(), &SyncEngineRunner::snapshotChanged, this,
            &SyncEngineController::publish);
    connect(m_runner.get(), &SyncEngineRunner::syncCompleted, this,
            &SyncEngineController::syncCompleted);
    m_runner->applySyncGate(decision);
}

void SyncEngineController::closeRunner()
{
    if (!m_runner)
        return;
    // Emitted while m_runner is still set, so listeners can reach the engine they must let go of.
    emit runnerClosing();
    // Moved out before closing, so currentEngine() is already null during the shutdown and a
    // nested call returns at once.
    std::unique_ptr<SyncEngineRunner> runner = std::move(m_runner);
    m_served.reset();
    runner->disconnect(this);
    runner->closeSyncEngineRunner();
    publish(SyncStatusSnapshot::disabledSnapshot());
}

void SyncEngineController::publish(const SyncStatusSnapshot &snapshot)
{
    if (m_status.value() != snapshot)
        m_status.setValue(snapshot);
}

const Provider<SyncAccountSettings> syncEngineSettingsProvider(
    QStringLiteral("syncEngineSettingsProvider"), [](ProviderContainer &) {
        return std::make_unique<SyncAccountSettings>(syncBackendSettings());
    });

const Provider<SyncEngineController> syncEngineControllerProvider(
    QStringLiteral("syncEngineControllerProvider"), [](ProviderContainer &c) {
        const SyncAccountSettings settings = c.read(syncEngineSettingsProvider);
        SyncTokenSource &tokens = c.read(syncTokenSourceProvider);
        // Settings are copied and tokens held by reference; the database opens only when a runner
        // calls this.
        auto open = [settings, &tokens] {
            return openSyncEngine(settings, tokens, ensureAppSupportDirectory());
        };
        return std::make_unique<SyncEngineController>(c, std::move(open), settings.isConfigured());
    });

} // namespace tarsin
