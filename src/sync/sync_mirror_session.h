#pragma once

#include "sync/sync_schema.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace tarsin {

class AppDatabase;
class SyncDatabase;

// One run of the mirror between the local book and the sync database: a full push and pull
// at the start, then a push of each changed local table and a pull after each completed
// download. Tasks run one after another, so a pull and a push never interleave; the echo
// map keeps a pulled row from being pushed straight back. The reads and writes of either
// database run on that database's worker; the UI thread only passes results along.
class SyncMirrorSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncMirrorSession)

public:
    SyncMirrorSession(AppDatabase &local, SyncDatabase &remote, QString orgId, QString series,
                      QObject *parent = nullptr);
    ~SyncMirrorSession() override;

    bool isRunning() const { return m_running; }
    const QString &orgId() const { return m_orgId; }

    // True when the session runs; the first push and pull failing gives false.
    QCoro::Task<bool> startMirrorSession();
    void stopMirrorSession();
    // Queues a full pull (after a completed download).
    void requestMirrorPull();
    // Queues a push of these local tables.
    void requestPush(const QSet<QString> &tables);

    QCoro::Task<void> pushAllTables();
    QCoro::Task<void> pullAllTables();
    QCoro::Task<void> pushTables(QSet<QString> tables);
    QCoro::Task<void> pullTables(QSet<QString> tables);

    // Rows waiting for a missing parent, by local table.
    int deferredCount() const;
    // Waits until no task is running or queued.
    bool isIdle() const { return !m_busy && m_pendingPush.isEmpty() && !m_pendingPull; }

signals:
    // The sync database was written: the engine should upload.
    void pushed();
    void idle();

private:
    using Rows = std::shared_ptr<const std::vector<SyncValues>>;
    struct Echoes;
    void drain();
    QCoro::Task<void> runQueue();
    QCoro::Task<void> retryDeferredRows();
    QCoro::Task<void> applyRows(QString localTable, Rows rows);
    void reportError(const QString &where, const std::exception &error);

    AppDatabase &m_local;
    SyncDatabase &m_remote;
    QString m_orgId;
    QString m_series;
    bool m_running = false;
    bool m_busy = false;
    bool m_pendingPull = false;
    QSet<QString> m_pendingPush;
    QHash<QString, std::int64_t> m_pushWatermarks;
    QHash<QString, std::int64_t> m_pullWatermarks;
    std::shared_ptr<Echoes> m_echo; // shared with the workers' jobs
    std::map<QString, std::map<QString, SyncValues>> m_deferred;
    QMetaObject::Connection m_localChanges;
};

} // namespace tarsin
