/*
 * Builds an engine with the parts it depends on, then starts, stops and closes it as gate
 * decisions come in. The first allowed decision opens the parts through m_open. A refusal only
 * disconnects the engine, so a later start reuses it, while closing destroys it for good. Each
 * status passes through publishSyncStatus, which keeps the last snapshot as the base for an error
 * status.
 */
#include "sync/sync_engine_runner.h"

#include "sync/sync_database.h"
#include "sync/sync_engine.h"
#include "sync/sync_upload_connector.h"

#include <QUrl>

namespace tarsin {

OpenedSyncEngine::OpenedSyncEngine() = default;
OpenedSyncEngine::~OpenedSyncEngine()
{
    // Users go before what they use: the engine refers to the database and the connector, and the
    // connector was built on the writer.
    engine.reset();
    connector.reset();
    writer.reset();
    database.reset();
}

std::unique_ptr<OpenedSyncEngine> openSyncEngine(const SyncAccountSettings &settings,
                                                 SyncTokenSource &tokens, const QString &folder)
{
    const QUrl endpoint(settings.syncEndpoint.trimmed());
    const QUrl backend(settings.backendUrl.trimmed());
    // Checked before the file is touched, so a wrong address opens nothing.
    checkSyncEndpointUrl(endpoint);
    auto opened = std::make_unique<OpenedSyncEngine>();
    opened->writer = std::make_unique<SyncRestWriter>(backend, settings.clientKey, tokens);
    opened->connector = std::make_unique<SyncUploadConnector>(*opened->writer);
    opened->database = SyncEngine::openSyncDatabase(folder);
    opened->engine =
        std::make_unique<SyncEngine>(*opened->database, endpoint, tokens, *opened->connector);
    return opened;
}

SyncEngineRunner::SyncEngineRunner(SyncEngineOpener open, QObject *parent)
    : QObject(parent)
    , m_open(std::move(open))
{
}

SyncEngineRunner::~SyncEngineRunner()
{
    closeSyncEngineRunner();
}

SyncEngine *SyncEngineRunner::engine() const
{
    return m_engine ? m_engine->engine.get() : nullptr;
}

void SyncEngineRunner::applySyncGate(const SyncGateDecision &decision)
{
    // A call made from a slot while another decision is being applied is dropped, not queued, and
    // a closed runner never starts again.
    if (m_busy || m_closed)
        return;
    m_busy = true;
    try {
        if (decision.allowed)
            startSyncEngine();
        else
            stopSyncEngine();
    } catch (const std::exception &failure) {
        m_busy = false;
        publishSyncStatus(copySyncStatusAsError(m_last, QString::fromUtf8(failure.what())));
        return;
    }
    m_busy = false;
}

void SyncEngineRunner::startSyncEngine()
{
    if (m_running)
        return;
    if (!m_engine)
        m_engine = m_open();
    SyncEngine &engine = *m_engine->engine;
    // Connected once per engine; without this test a stop and restart would deliver each snapshot
    // twice.
    if (!m_statusSubscription) {
        m_statusSubscription = connect(&engine, &SyncEngine::snapshotChanged, this,
                                       [this](const SyncStatusSnapshot &snapshot) {
                                           if (m_running)
                                               publishSyncStatus(snapshot);
                                       });
        m_completedSubscription =
            connect(&engine, &SyncEngine::syncCompleted, this, &SyncEngineRunner::syncCompleted);
    }
    // Set before connecting, since the filter above would drop snapshots emitted during the call.
    m_running = true;
    engine.connectSyncEngine();
    // Never the disabled phase: a started engine is active even before its first status.
    publishSyncStatus(syncStatusFromLibrary(engine.libraryStatus(), engine.snapshot().pending,
                                            engine.snapshot().setAside));
}

void SyncEngineRunner::stopSyncEngine()
{
    if (m_running) {
        // Cleared before the disconnect, so a snapshot it emits is filtered out and listeners go
        // straight to the disabled one.
        m_running = false;
        try {
            m_engine->engine->disconnectSyncEngine();
        } catch (const std::exception &) {
        }
    }
    publishSyncStatus(SyncStatusSnapshot::disabledSnapshot());
}

void SyncEngineRunner::closeSyncEngineRunner()
{
    disconnect(m_statusSubscription);
    disconnect(m_completedSubscription);
    m_statusSubscription = {};
    m_completedSubscription = {};
    m_running = false;
    // Taken out of m_engine, so engine() is null during the disconnect and a second close, as from
    // the destructor, finds no engine.
    if (auto opened = std::move(m_engine)) {
        try {
            opened->engine->disconnectSyncEngine();
        } catch (const std::exception &) {
        }
        // Destroys the engine and then its database before returning, so the controller can open
        // the file for the next runner.
        opened.reset();
    }
    m_closed = true;
}

void SyncEngineRunner::publishSyncStatus(const SyncStatusSnapshot &snapshot)
{
    m_last = snapshot;
    if (!m_closed)
        emit snapshotChanged(m_last);
}

} // namespace tarsin
