#pragma once

#include "sync/sync_network.h"
#include "sync/sync_status.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tarsin {

class SyncDatabase;
class SyncStreamReader;
class SyncTokenSource;
class SyncUploadConnector;

// Keeps the sync database in step with the sync service: opens the streaming request, feeds
// each line to the client core's state machine and follows its instructions, runs the
// upload loop through the connector, and turns it all into one status. A dropped or refused
// stream is retried with a doubling delay; the core never applies a checkpoint whose data
// did not arrive whole or whose checksums do not match. The network stays on the caller's
// thread; every statement on the sync file runs on its worker.
class SyncEngine final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncEngine)

public:
    static constexpr const char *fileName = "tarsin.powersync.sqlite";

    // The sync database in the folder (created when missing).
    static std::unique_ptr<SyncDatabase> openSyncDatabase(const QString &folder);

    SyncEngine(SyncDatabase &db, QUrl endpoint, SyncTokenSource &tokens,
               SyncUploadConnector &connector, QObject *parent = nullptr);
    ~SyncEngine() override;

    SyncDatabase &database() { return m_db; }

    void connectSyncEngine();
    void disconnectSyncEngine();
    bool isConnectWanted() const { return m_wanted; }

    // First and longest reconnect delay.
    void setBackoff(int firstMillis, int maxMillis);

    // Sends queued changes now (the mirror calls it after writing to the sync database).
    void triggerUpload();
    // Sends the set-aside changes again ("Send again"); how many went.
    QCoro::Task<int> resendSetAside();

    const SyncLibraryStatus &libraryStatus() const { return m_status; }
    const SyncStatusSnapshot &snapshot() const { return m_snapshot; }
    // The last count of the upload queue; every status asks the worker for a new one.
    std::int64_t pendingUploadCountSafe() const { return m_pending; }

signals:
    void snapshotChanged(const tarsin::SyncStatusSnapshot &snapshot);
    // The core applied a complete checkpoint: downloaded rows are in the sync tables.
    void syncCompleted();

private:
    void startIteration();
    void handleInstructions(const nlohmann::json &instructions, std::uint64_t iteration);
    // Runs the command on the sync file's worker and follows the instructions when they come
    // back, in the order the commands were given. A failure goes to `failed`, if given.
    void control(const QString &command, const std::optional<QString> &payload = {},
                 std::function<void(const QString &)> failed = {});
    void feedLines(QByteArray lines);
    void countPending();
    void openStream(const nlohmann::json &request);
    void closeStream();
    void streamEnded(const QString &error);
    void scheduleReconnect();
    void askForLines();
    void streamOpened(quint64 stream);
    void linesArrived(quint64 stream, QByteArray lines);
    void streamFinished(quint64 stream, int status, const QString &error);
    QCoro::Task<void> runUploads();
    QCoro::Task<void> refreshCredentials();
    QCoro::Task<bool> updateLocalTarget();
    void publish();

    static constexpr qint64 kReadBufferBytes = 4 << 20;
    static constexpr qint64 kMaxBytesInFlight = 16 << 20;
    // Lines reach the sync file's worker about this many bytes to a transaction; the stream's
    // bytes are read on a thread of their own (SyncStreamReader).
    static constexpr qint64 kFeedBytes = 1 << 20;

    SyncDatabase &m_db;
    QUrl m_endpoint;
    SyncTokenSource &m_tokens;
    SyncUploadConnector &m_connector;
    SyncRequests m_requests;
    SyncStreamReader *m_stream = nullptr; // ended only by its stop()
    bool m_linesAsked = false;
    // Bumped when a stream closes: lines of a closed stream still queued are not fed.
    std::shared_ptr<std::atomic<std::uint64_t>> m_streamGeneration;
    qint64 m_bytesInFlight = 0;
    std::int64_t m_pending = 0;
    std::int64_t m_setAside = 0;
    bool m_countQueued = false;
    bool m_established = false;
    bool m_wanted = false;
    bool m_iterating = false;
    std::uint64_t m_iterationId = 0;
    bool m_uploading = false;
    bool m_uploadAgain = false;
    QTimer m_reconnect;
    QTimer m_uploadRetry;
    int m_firstDelay = 1000;
    int m_maxDelay = 60000;
    int m_delay = 1000;
    SyncLibraryStatus m_status;
    SyncStatusSnapshot m_snapshot;
};

} // namespace tarsin
