#pragma once

#include "shared/providers/provider.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

namespace tarsin {

class AppDatabase;
class ProviderContainer;
class SyncEngineController;
class SyncGateWatch;
class SyncMirrorSession;

// Runs one mirror session at a time while the gate allows sync and the engine has its sync
// file open; a start whose conditions are not met is retried every 2 seconds, 20 times, and
// then waits for the next gate decision, engine start or download. Keeping the provider is
// what keeps the mirror running.
class SyncMirrorController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncMirrorController)

public:
    static constexpr int kMaxRetries = 20;
    static constexpr int kRetrySeconds = 2;

    SyncMirrorController(ProviderContainer &container, AppDatabase &local,
                         SyncEngineController &engine, QObject *parent = nullptr);
    ~SyncMirrorController() override;

    SyncMirrorSession *session() const { return m_session.get(); }
    int retries() const { return m_retries; }
    // Tests wait less than the 2 seconds the log line names.
    void setRetryIntervalForTests(int millis) { m_retryTimer.setInterval(millis); }

private:
    void applyMirrorGate();
    void scheduleMirrorStart();
    void startMirror();
    QCoro::Task<void> tryStartMirror();
    void retryMirrorStart(const QString &reason);
    void stopMirror();
    void pullOnNewDownload();
    void engineStatusChanged();

    ProviderContainer &m_container;
    AppDatabase &m_local;
    SyncEngineController &m_engine;
    SyncGateWatch *m_gate;
    std::unique_ptr<SyncMirrorSession> m_session;
    std::unique_ptr<SyncMirrorSession> m_startingSession;
    std::uint64_t m_startGeneration = 0;
    QTimer m_retryTimer;
    int m_retries = 0;
    bool m_starting = false;
    bool m_pullPending = false;
    bool m_engineActive = false;
};

// Its value is the controller itself; nothing needs to be read from it.
extern const Provider<SyncMirrorController> syncMirrorControllerProvider;

} // namespace tarsin
