#pragma once

#include "sync/sync_schema.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tarsin {

class AppDatabase;
class SyncDatabase;

// One run of the mirror between the local book and the sync database. Changes are found by
// sequence, never by time: triggers in the book note this device's own changes
// (sync_local_changes), triggers on the core's data tables in the sync file note the rows the
// core applied (sync_pulled_changes). A push sends the noted local rows and forgets their
// notes; a pull applies the noted sync rows, writing with the book's notes paused so that
// nothing it writes goes back up. The session starts with a push of the notes and a full pull;
// tasks run one after another. The reads and writes of either database run on that
// database's worker; the UI thread only passes results along.
class SyncMirrorSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncMirrorSession)

public:
    // deviceId: this installation's id, written with each pushed version to break ties.
    SyncMirrorSession(AppDatabase &local, SyncDatabase &remote, QString orgId, QString series,
                      QString deviceId = {}, QObject *parent = nullptr);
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

    // Sends every noted local change.
    QCoro::Task<void> pushChanges();
    // Applies every row the core changed since the last pull.
    QCoro::Task<void> pullChanges();
    // Applies every row of the sync file.
    QCoro::Task<void> pullAllTables();

    // A pull of at least this many rows writes as a bulk pull (tests lower it).
    void setBulkPullRows(std::int64_t rows) { m_bulkPullRows = rows; }

    // Rows waiting for a missing parent, by local table.
    int deferredCount() const;
    // Waits until no task is running or queued.
    bool isIdle() const { return !m_busy && !m_pendingPush && !m_pendingPull; }

signals:
    // The sync database was written: the engine should upload.
    void pushed();
    void idle();

private:
    using Rows = std::shared_ptr<const std::vector<SyncValues>>;
    using ReceivedAside = std::map<QString, std::set<QString>>;
    void drain();
    QCoro::Task<void> runQueue();
    QCoro::Task<void> pushPurges();
    QCoro::Task<void> retryDeferredRows();
    QCoro::Task<void> applyRows(QString localTable, Rows rows);
    // A pull of so many rows (a first pull of a big shop) writes without the kept sums and
    // the read indexes of the book and makes them once at its end.
    QCoro::Task<void> startBulkPull();
    QCoro::Task<void> endBulkPull();
    // Rows that could not be applied go to the set-aside list with their reason.
    QCoro::Task<void> setAsideReceived(std::vector<std::pair<QString, QString>> rows,
                                       QString syncTable);
    // Lists the settlements set aside for taking more than their advance holds, and takes
    // those that fit again off the list.
    // Received rows once set aside that came in now leave the list.
    QCoro::Task<void> clearReceived(std::vector<QString> uuids, QString syncTable);
    QCoro::Task<void> noteRefusedSettlements(std::vector<std::pair<QString, QString>> refused,
                                             std::vector<QString> back);
    void reportError(const QString &where, const std::exception &error);

    AppDatabase &m_local;
    SyncDatabase &m_remote;
    QString m_orgId;
    QString m_series;
    QString m_deviceId;
    bool m_running = false;
    bool m_busy = false;
    bool m_pendingPull = false;
    bool m_pendingPush = false;
    bool m_bulk = false; // a bulk pull is writing: see startBulkPull
    // The sync file notes no row the core writes until the next pull (its first download).
    bool m_unnoted = false;
    std::int64_t m_bulkPullRows;
    std::int64_t m_bookCacheSize = 0; // the book's own, while a bulk pull runs
    std::map<QString, std::map<QString, SyncValues>> m_deferred;
    // Rows whose upload was set aside, as the last read of the sync file found them.
    std::shared_ptr<const std::set<QString>> m_refused;
    // Received rows set aside, by sync table then uuid (settlements beyond their advance aside).
    std::shared_ptr<const ReceivedAside> m_receivedAside;
    QMetaObject::Connection m_localChanges;
};

} // namespace tarsin
