#pragma once

#include "sync/sync_account_settings.h"
#include "sync/sync_gate.h"
#include "sync/sync_status.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tarsin {

class SyncDatabase;
class SyncEngine;
class SyncRestWriter;
class SyncTokenSource;
class SyncUploadConnector;

// An opened engine with what it stands on; the engine goes first, the sync file last.
struct OpenedSyncEngine
{
    std::unique_ptr<SyncDatabase> database;
    std::unique_ptr<SyncRestWriter> writer;
    std::unique_ptr<SyncUploadConnector> connector;
    std::unique_ptr<SyncEngine> engine;

    OpenedSyncEngine();
    ~OpenedSyncEngine();
    OpenedSyncEngine(const OpenedSyncEngine &) = delete;
    OpenedSyncEngine &operator=(const OpenedSyncEngine &) = delete;
};

using SyncEngineOpener = std::function<std::unique_ptr<OpenedSyncEngine>()>;

// Opens the sync file in the folder and builds an engine over the settings' addresses.
std::unique_ptr<OpenedSyncEngine> openSyncEngine(const SyncAccountSettings &settings,
                                                 SyncTokenSource &tokens, const QString &folder);

// One lifetime of an engine: opened on the first start, connected and disconnected by the
// gate's decisions, its status published as snapshots, closed for good by
// closeSyncEngineRunner. Failures to open or connect become an error snapshot.
class SyncEngineRunner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncEngineRunner)

public:
    explicit SyncEngineRunner(SyncEngineOpener open, QObject *parent = nullptr);
    ~SyncEngineRunner() override;

    void applySyncGate(const SyncGateDecision &decision);
    void closeSyncEngineRunner();

    bool isRunning() const { return m_running; }
    bool isClosed() const { return m_closed; }
    // None before the first start, after a failed open and once closed.
    SyncEngine *engine() const;
    const SyncStatusSnapshot &lastSnapshot() const { return m_last; }

signals:
    void snapshotChanged(const tarsin::SyncStatusSnapshot &snapshot);
    // The engine applied a complete checkpoint.
    void syncCompleted();

private:
    void startSyncEngine();
    void stopSyncEngine();
    void publishSyncStatus(const SyncStatusSnapshot &snapshot);

    SyncEngineOpener m_open;
    std::unique_ptr<OpenedSyncEngine> m_engine;
    QMetaObject::Connection m_statusSubscription;
    QMetaObject::Connection m_completedSubscription;
    bool m_running = false;
    bool m_busy = false;
    bool m_closed = false;
    SyncStatusSnapshot m_last = SyncStatusSnapshot::disabledSnapshot();
};

} // namespace tarsin
