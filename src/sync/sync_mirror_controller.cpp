/*
 * Decides when the local book is mirrored with the engine's sync file, and owns the session that
 * does it. Gate, engine and download signals lead to scheduleMirrorStart, which queues startMirror
 * and through it the coroutine tryStartMirror; unmet conditions go to retryMirrorStart, whose
 * timer calls startMirror again. A session waits in m_startingSession until its first push and
 * pull are done, then moves to m_session.
 */
#include "sync/sync_mirror_controller.h"

#include "database/app_database_provider.h"
#include "shared/app_log.h"
#include "shared/providers/provider_container.h"
#include "sync/sync_controller.h"
#include "sync/sync_device_identity.h"
#include "sync/sync_engine.h"
#include "sync/sync_engine_controller.h"
#include "sync/sync_gate_watch.h"
#include "sync/sync_mirror_session.h"
#include "sync/sync_token_source.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace tarsin {

SyncMirrorController::SyncMirrorController(ProviderContainer &container, AppDatabase &local,
                                           SyncEngineController &engine, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_local(local)
    , m_engine(engine)
    , m_gate(new SyncGateWatch(container, this))
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(kRetrySeconds * 1000);
    // Goes to startMirror directly: scheduleMirrorStart would zero m_retries, and the retry limit
    // would never be reached.
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (!m_session)
            startMirror();
    });
    connect(m_gate, &SyncGateWatch::decisionChanged, this, &SyncMirrorController::applyMirrorGate);
    connect(&m_engine.status(), &LiveValueBase::changed, this,
            &SyncMirrorController::engineStatusChanged);
    connect(&m_engine, &SyncEngineController::syncCompleted, this,
            &SyncMirrorController::pullOnNewDownload);
    // The session works on the runner's sync file: it stops before that file closes.
    connect(&m_engine, &SyncEngineController::runnerClosing, this,
            &SyncMirrorController::stopMirror);
    // The engine may already have been active before the connection above was made, with no
    // further change to announce it.
    engineStatusChanged();
}

SyncMirrorController::~SyncMirrorController()
{
    stopMirror();
}

// Only the step from inactive to active starts the mirror; a null snapshot counts as inactive.
// Changes between other phases return early, or each would reset the retry count. Turning inactive
// stops nothing here: runnerClosing does.
void SyncMirrorController::engineStatusChanged()
{
    const auto &snapshot = m_engine.status().value();
    const bool active = snapshot && snapshot->phase != SyncPhase::disabled;
    if (active == m_engineActive)
        return;
    m_engineActive = active;
    if (active)
        scheduleMirrorStart();
}

void SyncMirrorController::applyMirrorGate()
{
    if (m_gate->allows())
        scheduleMirrorStart();
    else
        stopMirror();
}

void SyncMirrorController::scheduleMirrorStart()
{
    if (!m_gate->allows())
        return;
    m_retries = 0;
    // Runs from the event loop, after the current signal handlers return; the gate may have closed
    // by then, so tryStartMirror asks it again.
    QTimer::singleShot(0, this, &SyncMirrorController::startMirror);
}

void SyncMirrorController::startMirror()
{
    if (m_session || m_starting)
        return;
    m_starting = true;
    tryStartMirror();
}

QCoro::Task<void> SyncMirrorController::tryStartMirror()
{
    QPointer<SyncMirrorController> self(this);
    const std::uint64_t generation = ++m_startGeneration;
    if (!m_gate->allows()) {
        m_starting = false;
        co_return;
    }
    SyncEngine *engine = m_engine.currentEngine();
    if (engine == nullptr) {
        m_starting = false;
        retryMirrorStart(QStringLiteral("backend not open yet"));
        co_return;
    }
    const SyncState state = m_container.read(syncControllerProvider).currentSyncState();
    std::optional<QString> orgId = state.orgId;
    if (!orgId || orgId->isEmpty()) {
        orgId.reset();
        const std::optional<QString> token =
            m_container.read(syncTokenSourceProvider).currentSyncAccessToken();
        if (token && !token->isEmpty())
            orgId = orgIdFromSession(SyncSession{*token, QString(), QString(), QString()});
    }
    if (!orgId) {
        m_starting = false;
        retryMirrorStart(QStringLiteral("no org_id yet (cached + live token both null)"));
        co_return;
    }
    // With an empty series the session also sends the company profile; a device with a series of
    // its own does not.
    const QString series = state.series.value_or(QString());
    QString deviceId;
    // An exception leaving the coroutine here would keep m_starting true, and startMirror would
    // then turn away every later start.
    try {
        deviceId = m_container.read(syncDeviceIdStoreProvider).syncDeviceId();
    } catch (const std::exception &error) {
        m_starting = false;
        retryMirrorStart(QStringLiteral("no device id (") + QString::fromUtf8(error.what()) +
                         QLatin1Char(')'));
        co_return;
    }
    m_startingSession =
        std::make_unique<SyncMirrorSession>(m_local, engine->database(), *orgId, series, deviceId);
    QPointer<SyncMirrorSession> started = m_startingSession.get();
    // Connected before the start, because the first push can already emit pushed. The engine is
    // looked up at each signal, since the runner may have been replaced.
    connect(started.data(), &SyncMirrorSession::pushed, this, [this] {
        if (SyncEngine *current = m_engine.currentEngine())
            current->triggerUpload();
    });
    auto start = started->startMirrorSession();
    const bool running = co_await start;
    // Stopped meanwhile (gate closed, runner replaced): the stop dropped this start.
    if (!self || generation != m_startGeneration || !started)
        co_return;
    m_starting = false;
    std::unique_ptr<SyncMirrorSession> session = std::move(m_startingSession);
    if (!running) {
        session->stopMirrorSession();
        retryMirrorStart(QStringLiteral("start() failed"));
        co_return;
    }
    m_session = std::move(session);
    m_retryTimer.stop();
    m_retries = 0;
    appLog(QStringLiteral("sync mirror: STARTED (org=") + *orgId + QStringLiteral(", series=\"") +
           series + QStringLiteral("\")"));
    // A download that finished during the start may have written tables the first pull had already
    // read, so one more pull follows.
    if (m_pullPending) {
        m_pullPending = false;
        m_session->requestMirrorPull();
    }
}

// The first attempt is not counted: the 21st failure in a row finds m_retries at 20 and gives up,
// roughly 40 seconds after the first at the 2-second interval.
void SyncMirrorController::retryMirrorStart(const QString &reason)
{
    if (m_session)
        return;
    if (m_retries < kMaxRetries) {
        ++m_retries;
        appLog(QStringLiteral("sync mirror: not ready (") + reason + QStringLiteral(") — retry ") +
               QString::number(m_retries) + QLatin1Char('/') + QString::number(kMaxRetries) +
               QStringLiteral(" in ") + QString::number(kRetrySeconds) + QLatin1Char('s'));
        m_retryTimer.start();
        return;
    }
    appLog(QStringLiteral("sync mirror: giving up after ") + QString::number(m_retries) +
           QStringLiteral(" retries — ") + reason +
           QStringLiteral(" (re-armed on the next gate/engine change)"));
}

void SyncMirrorController::stopMirror()
{
    m_retryTimer.stop();
    m_pullPending = false;
    // Deleting the sessions ends their tasks at the next await, before the sync file goes.
    if (m_startingSession) {
        // A start suspended as generation 3 wakes to find 4 and leaves without touching
        // m_starting, which may belong to a newer start by then.
        ++m_startGeneration;
        m_starting = false;
        m_startingSession.reset();
    }
    m_session.reset();
}

void SyncMirrorController::pullOnNewDownload()
{
    if (!m_gate->allows())
        return;
    // The pending pull outlives failed attempts, until a start succeeds or stopMirror clears it.
    // Scheduling also renews the retries, so a download revives a mirror that had given up.
    if (!m_session) {
        m_pullPending = true;
        scheduleMirrorStart();
        return;
    }
    m_session->requestMirrorPull();
}

const Provider<SyncMirrorController> syncMirrorControllerProvider(
    QStringLiteral("syncMirrorControllerProvider"), [](ProviderContainer &c) {
        AppDatabase &local = c.read(appDatabaseProvider);
        SyncEngineController &engine = c.read(syncEngineControllerProvider);
        return std::make_unique<SyncMirrorController>(c, local, engine);
    });

} // namespace tarsin
