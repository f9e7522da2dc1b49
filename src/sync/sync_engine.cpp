/*
 * Drives sync between the local database and the service. An iteration starts in the PowerSync
 * core on the database worker, whose instructions come back to handleInstructions; they open a
 * stream, whose batches go through feedLines to the core and yield further instructions. Late
 * answers are recognised by two counters, m_iterationId for the iteration and m_streamGeneration
 * for the reader. A stream that ends leads to "stop" and a delayed restart while m_wanted holds.
 * Uploads run in a loop of their own, then replace the core's gate with a write checkpoint so that
 * downloads apply again.
 */
#include "sync/sync_engine.h"

#include "shared/app_log.h"
#include "sync/sync_database.h"
#include "sync/sync_stream_reader.h"
#include "sync/sync_upload_connector.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimeZone>
#include <QUrlQuery>

#include <utility>

namespace tarsin {

namespace {

struct DeleteLaterSyncEngine
{
    void operator()(QObject *object) const
    {
        if (object != nullptr)
            object->deleteLater();
    }
};

// The largest signed 64-bit value, 2^63 - 1. A gate at this id is one that no stream reaches, so
// it stays closed until updateLocalTarget replaces it.
constexpr std::int64_t kMaxOpId = 9223372036854775807;

// Calls done(value) or failed(text) on the context's thread once the worker's job ends; never
// after the context is gone. A watcher, not QFuture::then with a context: the watcher lives
// here, so a context deleted while the worker finishes cannot be handed an event.
template <class T, class Done, class Failed>
void whenDone(QObject *context, QFuture<T> future, Done done, Failed failed)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done), failed = std::move(failed)]() mutable {
                         // Deferred, since this runs inside the watcher's own signal.
                         watcher->deleteLater();
                         std::optional<T> value;
                         try {
                             // Rethrows what the worker's job threw, which is how a failure
                             // reaches failed().
                             value = watcher->future().takeResult(); // moved, not copied
                         } catch (const std::exception &error) {
                             failed(QString::fromUtf8(error.what()));
                             return;
                         }
                         // Outside the try block, so an exception from done() itself is not
                         // reported as a failure of the job.
                         done(std::move(*value));
                     });
    // Set after connecting, so that the end of a future that has already finished is not missed.
    watcher->setFuture(std::move(future));
}

QUrl endpointPath(const QUrl &endpoint, const QString &path)
{
    QUrl url = endpoint;
    QString base = url.path();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

} // namespace

std::unique_ptr<SyncDatabase> SyncEngine::openSyncDatabase(const QString &folder)
{
    // SQLite creates a missing database file but not its parent folders.
    QDir().mkpath(folder);
    return SyncDatabase::open(QDir(folder).filePath(QString::fromLatin1(fileName)));
}

// The generation counter is a shared atomic because jobs on the worker read it and may still hold
// it after the engine is gone.
SyncEngine::SyncEngine(SyncDatabase &db, QUrl endpoint, SyncTokenSource &tokens,
                       SyncUploadConnector &connector, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_endpoint(std::move(endpoint))
    , m_tokens(tokens)
    , m_connector(connector)
    , m_streamGeneration(std::make_shared<std::atomic<std::uint64_t>>(0))
{
    checkSyncEndpointUrl(m_endpoint);
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, [this] {
        if (m_wanted)
            startIteration();
    });
    m_uploadRetry.setSingleShot(true);
    connect(&m_uploadRetry, &QTimer::timeout, this, &SyncEngine::triggerUpload);
}

// Advancing the generation through closeStream tells a batch still on the worker that its stream
// is over. No "stop" is sent to the core from here.
SyncEngine::~SyncEngine()
{
    m_wanted = false;
    closeStream();
}

// Takes effect from the next wait; a timer already running keeps its delay.
void SyncEngine::setBackoff(int firstMillis, int maxMillis)
{
    m_firstDelay = firstMillis;
    m_maxDelay = maxMillis;
    m_delay = firstMillis;
}

// Also asks for a fresh count, whose answer publishes again only if the numbers moved. A change
// therefore costs one further count, and then the two methods come to rest.
void SyncEngine::publish()
{
    countPending();
    const SyncStatusSnapshot next = syncStatusFromLibrary(m_status, m_pending, m_setAside);
    if (next == m_snapshot)
        return;
    m_snapshot = next;
    emit snapshotChanged(m_snapshot);
}

void SyncEngine::countPending()
{
    // One count runs at a time; requests made meanwhile share its answer.
    if (m_countQueued)
        return;
    m_countQueued = true;
    auto counted = [this](std::pair<std::int64_t, std::int64_t> n) {
        // Cleared before publish(), which asks for the next count.
        m_countQueued = false;
        if (n.first == m_pending && n.second == m_setAside)
            return;
        m_pending = n.first;
        m_setAside = n.second;
        publish();
    };
    // A failed count is no change pending.
    whenDone(this, m_db.run([](SyncDatabase &db) {
        return std::pair<std::int64_t, std::int64_t>(db.pendingUploadCount(), setAsideCount(db));
    }),
             counted, [counted](const QString &) {
                 counted({0, 0});
             });
}

void SyncEngine::connectSyncEngine()
{
    // A repeated call must not reset the backoff or start a second iteration.
    if (m_wanted)
        return;
    m_wanted = true;
    m_delay = m_firstDelay;
    startIteration();
    triggerUpload();
}

void SyncEngine::disconnectSyncEngine()
{
    // Cleared first, so that nothing below can bring the engine back. An upload under way runs on,
    // but its retry finds m_wanted false and does nothing.
    m_wanted = false;
    m_reconnect.stop();
    m_uploadRetry.stop();
    closeStream();
    if (m_iterating) {
        // Cleared before "stop" is sent, so the answer counts as late and cannot open a stream.
        m_iterating = false;
        control(QStringLiteral("stop"));
    }
    m_status.connected = false;
    m_status.connecting = false;
    m_status.downloading = false;
    publish();
}

void SyncEngine::control(const QString &command, const std::optional<QString> &payload,
                         std::function<void(const QString &)> failed)
{
    // Remembered when the command is sent and compared when the answer arrives, as another
    // iteration may have begun in between.
    const std::uint64_t iteration = m_iterationId;
    whenDone(
        this,
        m_db.run([command, payload](SyncDatabase &db) { return db.control(command, payload); }),
        [this, iteration](const nlohmann::json &instructions) {
            handleInstructions(instructions, iteration);
        },
        [failed = std::move(failed)](const QString &error) {
            // Without a handler a failed command is dropped, as with "stop".
            if (failed)
                failed(error);
        });
}

void SyncEngine::startIteration()
{
    if (!m_wanted || m_iterating)
        return;
    // Set before the worker has answered, so a second call in the meantime does not start another
    // iteration.
    m_iterating = true;
    const std::uint64_t iteration = ++m_iterationId;
    control(QStringLiteral("start"), QStringLiteral("{\"parameters\":{}}"),
            [this, iteration](const QString &error) {
                if (iteration != m_iterationId || !m_iterating)
                    return;
                // Cleared before streamEnded, which would otherwise send "stop" for an iteration
                // that never started.
                m_iterating = false;
                streamEnded(error);
            });
}

void SyncEngine::handleInstructions(const nlohmann::json &instructions, std::uint64_t iteration)
{
    if (!instructions.is_array())
        return;
    // Answers to an iteration that has ended since tell only what the sync file now holds.
    const bool current = iteration == m_iterationId && m_iterating;
    for (const auto &instruction : instructions) {
        if (!instruction.is_object() || instruction.empty())
            continue;
        // An instruction is an object whose first key names its kind and whose value is the body,
        // as in {"CloseSyncStream":{}}.
        const std::string kind = instruction.begin().key();
        const nlohmann::json &body = instruction.begin().value();
        if (!current && kind != "DidCompleteSync")
            continue;
        if (kind == "UpdateSyncStatus") {
            const nlohmann::json status = body.value("status", nlohmann::json::object());
            m_status.connected = status.value("connected", false);
            m_status.connecting = status.value("connecting", false);
            // This member is tested for presence and not read as a flag: any value but null means
            // that a download is running.
            m_status.downloading =
                status.contains("downloading") && !status["downloading"].is_null();
            for (const auto &priority : status.value("priority_status", nlohmann::json::array())) {
                // Only ever set here, so a later status without a finished priority does not take
                // back the first sync.
                if (priority.value("has_synced", nlohmann::json()).is_boolean() &&
                    priority["has_synced"].get<bool>())
                    m_status.hasSynced = true;
                const auto at = priority.value("last_synced_at", nlohmann::json());
                // The time is taken as microseconds: 1700000000000000 becomes 1700000000000 ms.
                // The latest over all priorities is kept.
                if (at.is_number_integer()) {
                    const QDateTime time =
                        QDateTime::fromMSecsSinceEpoch(at.get<std::int64_t>() / 1000, Qt::UTC);
                    if (!m_status.lastSyncedAt || *m_status.lastSyncedAt < time)
                        m_status.lastSyncedAt = time;
                }
            }
            publish();
        } else if (kind == "EstablishSyncStream") {
            openStream(body.value("request", nlohmann::json::object()));
        } else if (kind == "FetchCredentials") {
            // Started without waiting; the remaining instructions are handled while the token is
            // being refreshed.
            refreshCredentials();
        } else if (kind == "CloseSyncStream") {
            closeStream();
            // Cleared ahead of "stop" so that its answer is ignored. The return below leaves the
            // rest of the list, which belongs to the iteration just ended.
            m_iterating = false;
            control(QStringLiteral("stop"));
            scheduleReconnect();
            return;
        } else if (kind == "DidCompleteSync") {
            m_status.downloadError.reset();
            // A completed sync proves the connection, so the next failure starts from the shortest
            // wait again.
            m_delay = m_firstDelay;
            publish();
            emit syncCompleted();
        } else if (kind == "LogLine") {
            if (body.value("severity", std::string()) == "WARNING") {
                const QString text = QString::fromStdString(body.value("line", std::string()));
                // Kept until a sync completes or the stream ends with another error; it reaches
                // the snapshot with the next publish().
                m_status.downloadError = text;
                appLog(QStringLiteral("sync engine: ") + text);
            }
        }
    }
}

void SyncEngine::openStream(const nlohmann::json &request)
{
    // Also advances the generation, so the number read below belongs to the new reader alone.
    closeStream();
    std::optional<SyncCredentials> credentials;
    try {
        credentials = loadSyncCredentials(m_endpoint, m_tokens);
    } catch (const std::exception &failure) {
        streamEnded(QString::fromUtf8(failure.what()));
        return;
    }
    // Handled like a lost stream, so the reconnect timer tries again and finds the credentials
    // once the user has signed in.
    if (!credentials) {
        streamEnded(QStringLiteral("not signed in"));
        return;
    }
    QNetworkRequest http(endpointPath(credentials->endpoint, QStringLiteral("/sync/stream")));
    http.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    http.setRawHeader("Accept", "application/x-ndjson");
    http.setRawHeader("Authorization", "Token " + credentials->token.toUtf8());
    m_established = false;
    // A request made to the previous reader will not be answered any more; left set, the flag
    // would keep askForLines from asking the new one.
    m_linesAsked = false;
    const quint64 stream = *m_streamGeneration;
    m_stream = SyncStreamReader::start(stream, http, QByteArray::fromStdString(request.dump()),
                                       kReadBufferBytes, kFeedBytes);
    // Queued calls already posted survive a disconnect, which is why the slots also compare the
    // stream number.
    connect(m_stream, &SyncStreamReader::opened, this, &SyncEngine::streamOpened,
            Qt::QueuedConnection);
    connect(m_stream, &SyncStreamReader::batch, this, &SyncEngine::linesArrived,
            Qt::QueuedConnection);
    connect(m_stream, &SyncStreamReader::ended, this, &SyncEngine::streamFinished,
            Qt::QueuedConnection);
}

void SyncEngine::askForLines()
{
    // While the worker is 16 MiB behind, nothing more is asked for: the reader stops reading,
    // the socket fills and the service waits.
    if (m_stream == nullptr || m_linesAsked || m_bytesInFlight >= kMaxBytesInFlight)
        return;
    // One batch is on order at a time, until linesArrived clears the flag.
    m_linesAsked = true;
    m_stream->requestBatch();
}

void SyncEngine::streamOpened(quint64 stream)
{
    if (m_stream == nullptr || stream != *m_streamGeneration)
        return;
    // The core hears of the connection once per stream, before the first lines are requested.
    if (!m_established) {
        m_established = true;
        control(QStringLiteral("connection"), QStringLiteral("established"));
    }
    askForLines();
}

void SyncEngine::linesArrived(quint64 stream, QByteArray lines)
{
    if (m_stream == nullptr || stream != *m_streamGeneration)
        return;
    m_linesAsked = false;
    // Fed before asking again, so that these bytes already count towards the limit.
    feedLines(std::move(lines));
    askForLines();
}

void SyncEngine::streamFinished(quint64 stream, int status, const QString &failure)
{
    if (m_stream == nullptr || stream != *m_streamGeneration)
        return;
    // The generation is not advanced here, so lines already handed to the worker are still
    // processed until the next closeStream.
    std::exchange(m_stream, nullptr)->stop();
    QString error;
    // Status 0 is not reported as an HTTP answer; the reader's own text is used instead. Even a
    // plain end after 200 gets a text, since a stream is expected to stay open.
    if (status != 200 && status != 0)
        error = QStringLiteral("sync service answered HTTP %1").arg(status);
    else if (!failure.isEmpty())
        error = failure;
    else
        error = QStringLiteral("the sync stream ended");
    // The token was refused. Later streams load the credentials afresh and so use the refreshed
    // one.
    if (status == 401)
        refreshCredentials();
    streamEnded(error);
}

namespace {

// Drops blank lines and carriage returns and keeps a last line without a line end: "a\r\n\nb"
// gives "a" and "b". No remainder is carried over to the next call, so a batch has to hold whole
// lines.
std::vector<QByteArray> splitLines(const QByteArray &bytes)
{
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.sliced(start, end - start).trimmed();
        start = end + 1;
        if (!line.isEmpty())
            lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

void SyncEngine::feedLines(QByteArray lines)
{
    const qint64 bytes = lines.size();
    // Added here and taken off again on success and failure alike; a missed subtraction would
    // count towards the limit for good and could stop the reading.
    m_bytesInFlight += bytes;
    const std::uint64_t iteration = m_iterationId;
    const std::shared_ptr<std::atomic<std::uint64_t>> generation = m_streamGeneration;
    const std::uint64_t stream = *generation;
    auto feeding = m_db.run([batch = std::move(lines), generation, stream](SyncDatabase &db) {
        // Splitting happens on the worker. The test turns false as soon as closeStream advances
        // the counter, so a batch of a closed stream need not be finished.
        return db.controlLines(splitLines(batch), [&] { return *generation == stream; });
    });
    whenDone(
        this, std::move(feeding),
        [this, bytes, iteration](const nlohmann::json &instructions) {
            m_bytesInFlight -= bytes;
            handleInstructions(instructions, iteration);
            // linesArrived may have held back because of the limit, so the request is repeated now
            // that there is room.
            askForLines();
        },
        [this, bytes, iteration, stream](const QString &failure) {
            m_bytesInFlight -= bytes;
            // A late failure of an old stream must not close the one that has replaced it.
            if (iteration != m_iterationId || *m_streamGeneration != stream)
                return;
            closeStream();
            streamEnded(failure);
        });
}

void SyncEngine::closeStream()
{
    // Advanced even when no reader exists, which makes batches on the worker and slot calls still
    // queued out of date.
    ++*m_streamGeneration;
    if (SyncStreamReader *reader = std::exchange(m_stream, nullptr)) {
        // Disconnected before stop(), so that signals caused by stopping do not come back as a
        // lost stream.
        reader->disconnect(this);
        reader->stop();
    }
}

void SyncEngine::streamEnded(const QString &error)
{
    if (m_iterating) {
        // As in disconnectSyncEngine, cleared first so that the answer to "stop" counts as late.
        m_iterating = false;
        control(QStringLiteral("stop"));
    }
    m_status.connected = false;
    m_status.connecting = false;
    m_status.downloading = false;
    m_status.downloadError = error;
    publish();
    scheduleReconnect();
}

void SyncEngine::scheduleReconnect()
{
    // A restart already planned keeps its time; a second failure neither delays it nor doubles the
    // wait.
    if (!m_wanted || m_reconnect.isActive())
        return;
    m_reconnect.start(m_delay);
    // With setBackoff(1000, 5000) the waits are 1000, 2000, 4000, 5000 and 5000 ms. Failed uploads
    // double the same value.
    m_delay = std::min(m_delay * 2, m_maxDelay);
}

QCoro::Task<void> SyncEngine::refreshCredentials()
{
    // The engine may be destroyed during the wait, so no member is touched afterwards until this
    // pointer has been checked.
    QPointer<SyncEngine> self(this);
    auto step1 = m_tokens.refreshSyncSession();
    const bool refreshed = co_await step1;
    if (!self || !refreshed)
        co_return;
    // The core answers by closing the stream, and a new one starts with the new token.
    if (m_iterating)
        control(QStringLiteral("refreshed_token"));
}

QCoro::Task<int> SyncEngine::resendSetAside()
{
    QPointer<SyncEngine> self(this);
    auto sending = m_connector.resendSetAside(m_db);
    const int sent = co_await sending;
    // The number sent goes back to the caller even if the engine is gone by now.
    if (self) {
        countPending();
        triggerUpload();
    }
    co_return sent;
}

void SyncEngine::triggerUpload()
{
    if (!m_wanted)
        return;
    if (m_uploading) {
        // Remembered rather than started, so several requests during a run lead to one further
        // pass.
        m_uploadAgain = true;
        return;
    }
    runUploads();
}

QCoro::Task<void> SyncEngine::runUploads()
{
    QPointer<SyncEngine> self(this);
    // A QCoro task runs at once up to its first wait, so this is set before triggerUpload returns
    // and a second run cannot start beside it.
    m_uploading = true;
    do {
        // Cleared at the start of the pass, so a request that comes in during it is still seen by
        // the loop condition.
        m_uploadAgain = false;
        // Even with an empty queue: a run killed between the upload and the write
        // checkpoint left the core's gate closed, and it opens only here.
        std::optional<QString> failure;
        try {
            auto counting = m_db.run([](SyncDatabase &db) { return db.pendingUploadCount(); });
            const std::int64_t queued = co_await counting;
            if (!self)
                co_return;
            m_pending = queued;
            m_status.uploading = m_pending > 0;
            publish();
            auto step2 = m_connector.uploadAll(m_db);
            co_await step2;
            if (!self)
                co_return;
            auto step3 = updateLocalTarget();
            const bool confirmed = co_await step3;
            if (!self)
                co_return;
            // The core is told only when the gate was really replaced and an iteration is there to
            // act on it.
            if (confirmed && m_iterating)
                control(QStringLiteral("completed_upload"));
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!self)
            co_return;
        m_status.uploading = false;
        m_status.uploadError = failure;
        publish();
        if (failure) {
            // Cleared so that the retry timer can start a new run. A request noted in
            // m_uploadAgain needs no pass of its own, as the retry works on the same queue.
            m_uploading = false;
            m_uploadRetry.start(m_delay);
            m_delay = std::min(m_delay * 2, m_maxDelay);
            co_return;
        }
    } while (m_uploadAgain);
    m_uploading = false;
}

// Reads the gate and the queue's position, fetches a checkpoint from the service, and sets it if
// no local write came in between. False means that nothing was replaced; an exception makes
// runUploads try again later.
QCoro::Task<bool> SyncEngine::updateLocalTarget()
{
    QPointer<SyncEngine> self(this);
    // Every local write sets the core's gate to the largest id; a concrete write checkpoint
    // from the service replaces it once the queue is empty, and downloads apply again when
    // the stream has reached it.
    const std::weak_ptr<const void> alive = m_db.lifetime();
    struct Queue
    {
        bool waiting = false;
        std::int64_t sequence = 0;
        QString clientId;
    };
    auto reading = m_db.run([](SyncDatabase &db) {
        Queue queue;
        const SqlValue target = db.transaction([&db] {
            return db
                .queryOne(QStringLiteral(
                    "SELECT powersync_control('target_checkpoint_request_id', NULL) AS r"))
                ->value("r");
        });
        // At any other value the gate is not waiting for a checkpoint, and the service need not be
        // asked.
        if (target != SqlValue(kMaxOpId))
            return queue;
        // SQLite keeps the last id given out here even after the rows are deleted, so it reveals
        // writes that have already been uploaded. No row means that nothing was ever queued.
        const auto sequence =
            db.queryOne(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'ps_crud'"));
        if (!sequence)
            return queue;
        queue.waiting = true;
        queue.sequence = sequence->intValue("seq");
        const auto clientId = db.queryOne(QStringLiteral("SELECT powersync_client_id() AS id"));
        queue.clientId = clientId ? clientId->text("id") : QString();
        return queue;
    });
    const Queue queue = co_await reading;
    if (!self || alive.expired() || !queue.waiting)
        co_return false;
    const auto credentials = loadSyncCredentials(m_endpoint, m_tokens);
    if (!credentials)
        throw std::runtime_error("not signed in");
    QUrl url = endpointPath(credentials->endpoint, QStringLiteral("/write-checkpoint2.json"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), queue.clientId);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Token " + credentials->token.toUtf8());
    request.setTransferTimeout(10000);
    QPointer<QNetworkReply> reply = m_requests.track(syncNetwork().get(request));
    co_await reply.data();
    if (!self || alive.expired() || !reply)
        co_return false;
    const std::unique_ptr<QNetworkReply, DeleteLaterSyncEngine> owned(reply.data());
    // Without an HTTP answer the attribute is invalid and converts to 0, so an unreachable service
    // fails here as well.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        throw std::runtime_error(
            QStringLiteral("write checkpoint: HTTP %1").arg(status).toStdString());
    const auto body = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    std::string checkpoint;
    if (body.is_object() && body.contains("data") && body["data"].is_object()) {
        const auto &value = body["data"]["write_checkpoint"];
        // The checkpoint may come as a string or a number: "42" and 42 both give the text 42.
        checkpoint = value.is_string() ? value.get<std::string>() : value.dump();
    }
    if (checkpoint.empty())
        throw std::runtime_error("write checkpoint: no value");
    const std::int64_t before = queue.sequence;
    auto setting = m_db.run([before,
                             checkpoint = QString::fromStdString(checkpoint)](SyncDatabase &db) {
        // One transaction for the checks and the change, so no local write can slip in between and
        // have its gate opened too early.
        return db.transaction([&] {
            if (db.queryOne(QStringLiteral("SELECT 1 FROM ps_crud LIMIT 1")))
                return false;
            const auto after = db.queryOne(
                QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'ps_crud'"));
            // An empty queue alone is not enough. If the sequence went from 7 to 8 during the
            // request, a change was written and already uploaded that this checkpoint may not
            // cover, so the gate stays for a later run.
            if (!after || after->intValue("seq") != before)
                return false;
            const auto previous = db.queryOne(
                QStringLiteral("SELECT powersync_control('target_checkpoint_request_id', ?) AS r"),
                {checkpoint});
            // The call returns the value it replaced; the largest id shows that the gate was still
            // closed until now.
            return previous && previous->value("r") == SqlValue(kMaxOpId);
        });
    });
    const bool set = co_await setting;
    if (!self || alive.expired())
        co_return false;
    co_return set;
}

} // namespace tarsin
