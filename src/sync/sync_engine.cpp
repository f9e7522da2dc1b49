#include "sync/sync_engine.h"

#include "shared/app_log.h"
#include "sync/sync_database.h"
#include "sync/sync_upload_connector.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimeZone>
#include <QUrlQuery>

namespace tarsin {

namespace {

struct DeleteLater
{
    void operator()(QObject *object) const
    {
        if (object != nullptr)
            object->deleteLater();
    }
};

constexpr std::int64_t kMaxOpId = 9223372036854775807;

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
    QDir().mkpath(folder);
    return SyncDatabase::open(QDir(folder).filePath(QString::fromLatin1(fileName)));
}

SyncEngine::SyncEngine(SyncDatabase &db, QUrl endpoint, SyncTokenSource &tokens,
                       SyncUploadConnector &connector, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_endpoint(std::move(endpoint))
    , m_tokens(tokens)
    , m_connector(connector)
    , m_network(std::make_unique<QNetworkAccessManager>())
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

SyncEngine::~SyncEngine()
{
    m_wanted = false;
    closeStream();
}

void SyncEngine::setBackoff(int firstMillis, int maxMillis)
{
    m_firstDelay = firstMillis;
    m_maxDelay = maxMillis;
    m_delay = firstMillis;
}

std::int64_t SyncEngine::pendingUploadCountSafe()
{
    try {
        return m_db.pendingUploadCount();
    } catch (const std::exception &) {
        return 0;
    }
}

void SyncEngine::publish()
{
    const SyncStatusSnapshot next = syncStatusFromLibrary(m_status, pendingUploadCountSafe());
    if (next == m_snapshot)
        return;
    m_snapshot = next;
    emit snapshotChanged(m_snapshot);
}

void SyncEngine::connectSyncEngine()
{
    if (m_wanted)
        return;
    m_wanted = true;
    m_delay = m_firstDelay;
    startIteration();
    triggerUpload();
}

void SyncEngine::disconnectSyncEngine()
{
    m_wanted = false;
    m_reconnect.stop();
    m_uploadRetry.stop();
    closeStream();
    if (m_iterating) {
        m_iterating = false;
        try {
            control(QStringLiteral("stop"));
        } catch (const std::exception &) {
        }
    }
    m_status.connected = false;
    m_status.connecting = false;
    m_status.downloading = false;
    publish();
}

void SyncEngine::control(const QString &command, const std::optional<QString> &payload)
{
    handleInstructions(m_db.control(command, payload));
}

void SyncEngine::startIteration()
{
    if (!m_wanted || m_iterating)
        return;
    m_iterating = true;
    try {
        control(QStringLiteral("start"), QStringLiteral("{\"parameters\":{}}"));
    } catch (const std::exception &failure) {
        m_iterating = false;
        streamEnded(QString::fromUtf8(failure.what()));
    }
}

void SyncEngine::handleInstructions(const nlohmann::json &instructions)
{
    if (!instructions.is_array())
        return;
    for (const auto &instruction : instructions) {
        if (!instruction.is_object() || instruction.empty())
            continue;
        const std::string kind = instruction.begin().key();
        const nlohmann::json &body = instruction.begin().value();
        if (kind == "UpdateSyncStatus") {
            const nlohmann::json status = body.value("status", nlohmann::json::object());
            m_status.connected = status.value("connected", false);
            m_status.connecting = status.value("connecting", false);
            m_status.downloading =
                status.contains("downloading") && !status["downloading"].is_null();
            for (const auto &priority : status.value("priority_status", nlohmann::json::array())) {
                if (priority.value("has_synced", nlohmann::json()).is_boolean() &&
                    priority["has_synced"].get<bool>())
                    m_status.hasSynced = true;
                const auto at = priority.value("last_synced_at", nlohmann::json());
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
            refreshCredentials();
        } else if (kind == "CloseSyncStream") {
            closeStream();
            m_iterating = false;
            try {
                control(QStringLiteral("stop"));
            } catch (const std::exception &) {
            }
            scheduleReconnect();
        } else if (kind == "DidCompleteSync") {
            m_status.downloadError.reset();
            m_delay = m_firstDelay;
            publish();
            emit syncCompleted();
        } else if (kind == "LogLine") {
            if (body.value("severity", std::string()) == "WARNING") {
                const QString text = QString::fromStdString(body.value("line", std::string()));
                m_status.downloadError = text;
                appLog(QStringLiteral("sync engine: ") + text);
            }
        }
    }
}

void SyncEngine::openStream(const nlohmann::json &request)
{
    closeStream();
    std::optional<SyncCredentials> credentials;
    try {
        credentials = loadSyncCredentials(m_endpoint, m_tokens);
    } catch (const std::exception &failure) {
        streamEnded(QString::fromUtf8(failure.what()));
        return;
    }
    if (!credentials) {
        streamEnded(QStringLiteral("not signed in"));
        return;
    }
    QNetworkRequest http(endpointPath(credentials->endpoint, QStringLiteral("/sync/stream")));
    http.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    http.setRawHeader("Accept", "application/x-ndjson");
    http.setRawHeader("Authorization", "Token " + credentials->token.toUtf8());
    m_buffer.clear();
    m_established = false;
    QNetworkReply *reply = m_network->post(http, QByteArray::fromStdString(request.dump()));
    m_stream = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == m_stream)
            readLines();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply != m_stream)
            return;
        readLines();
        m_stream.clear();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QString error;
        if (status != 200 && status != 0)
            error = QStringLiteral("sync service answered HTTP %1").arg(status);
        else if (reply->error() != QNetworkReply::NoError)
            error = reply->errorString();
        else
            error = QStringLiteral("the sync stream ended");
        if (status == 401)
            refreshCredentials();
        streamEnded(error);
    });
}

void SyncEngine::readLines()
{
    if (!m_stream)
        return;
    const int status = m_stream->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return;
    m_buffer.append(m_stream->readAll());
    if (!m_established) {
        m_established = true;
        control(QStringLiteral("connection"), QStringLiteral("established"));
    }
    qsizetype start = 0;
    while (true) {
        const qsizetype end = m_buffer.indexOf('\n', start);
        if (end < 0)
            break;
        const QByteArray line = m_buffer.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty())
            continue;
        try {
            control(QStringLiteral("line_text"), QString::fromUtf8(line));
        } catch (const std::exception &failure) {
            m_buffer.clear();
            closeStream();
            streamEnded(QString::fromUtf8(failure.what()));
            return;
        }
        if (!m_stream)
            return;
    }
    m_buffer.remove(0, start);
}

void SyncEngine::closeStream()
{
    if (QNetworkReply *reply = m_stream.data()) {
        m_stream.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void SyncEngine::streamEnded(const QString &error)
{
    if (m_iterating) {
        m_iterating = false;
        try {
            control(QStringLiteral("stop"));
        } catch (const std::exception &) {
        }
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
    if (!m_wanted || m_reconnect.isActive())
        return;
    m_reconnect.start(m_delay);
    m_delay = std::min(m_delay * 2, m_maxDelay);
}

QCoro::Task<void> SyncEngine::refreshCredentials()
{
    QPointer<SyncEngine> self(this);
    auto step1 = m_tokens.refreshSyncSession();
    const bool refreshed = co_await step1;
    if (!self || !refreshed)
        co_return;
    // The core answers by closing the stream, and a new one starts with the new token.
    if (m_iterating) {
        try {
            control(QStringLiteral("refreshed_token"));
        } catch (const std::exception &) {
        }
    }
}

void SyncEngine::triggerUpload()
{
    if (!m_wanted)
        return;
    if (m_uploading) {
        m_uploadAgain = true;
        return;
    }
    runUploads();
}

QCoro::Task<void> SyncEngine::runUploads()
{
    QPointer<SyncEngine> self(this);
    m_uploading = true;
    do {
        m_uploadAgain = false;
        // Even with an empty queue: a run killed between the upload and the write
        // checkpoint left the core's gate closed, and it opens only here.
        m_status.uploading = pendingUploadCountSafe() > 0;
        publish();
        std::optional<QString> failure;
        try {
            auto step2 = m_connector.uploadAll(m_db);
            co_await step2;
            if (!self)
                co_return;
            auto step3 = updateLocalTarget();
            const bool confirmed = co_await step3;
            if (!self)
                co_return;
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
            m_uploading = false;
            m_uploadRetry.start(m_delay);
            m_delay = std::min(m_delay * 2, m_maxDelay);
            co_return;
        }
    } while (m_uploadAgain);
    m_uploading = false;
}

QCoro::Task<bool> SyncEngine::updateLocalTarget()
{
    QPointer<SyncEngine> self(this);
    // Every local write sets the core's gate to the largest id; a concrete write checkpoint
    // from the service replaces it once the queue is empty, and downloads apply again when
    // the stream has reached it.
    const SqlValue target = m_db.transaction([this] {
        return m_db
            .queryOne(QStringLiteral(
                "SELECT powersync_control('target_checkpoint_request_id', NULL) AS r"))
            ->value("r");
    });
    if (target != SqlValue(kMaxOpId))
        co_return false;
    const auto sequence =
        m_db.queryOne(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'ps_crud'"));
    if (!sequence)
        co_return false;
    const std::int64_t before = sequence->intValue("seq");
    const auto credentials = loadSyncCredentials(m_endpoint, m_tokens);
    if (!credentials)
        throw std::runtime_error("not signed in");
    QUrl url = endpointPath(credentials->endpoint, QStringLiteral("/write-checkpoint2.json"));
    QUrlQuery query;
    const auto clientId = m_db.queryOne(QStringLiteral("SELECT powersync_client_id() AS id"));
    query.addQueryItem(QStringLiteral("client_id"), clientId ? clientId->text("id") : QString());
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Token " + credentials->token.toUtf8());
    request.setTransferTimeout(10000);
    QPointer<QNetworkReply> reply = m_network->get(request);
    co_await reply.data();
    if (!self || !reply)
        co_return false;
    const std::unique_ptr<QNetworkReply, DeleteLater> owned(reply.data());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        throw std::runtime_error(
            QStringLiteral("write checkpoint: HTTP %1").arg(status).toStdString());
    const auto body = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    std::string checkpoint;
    if (body.is_object() && body.contains("data") && body["data"].is_object()) {
        const auto &value = body["data"]["write_checkpoint"];
        checkpoint = value.is_string() ? value.get<std::string>() : value.dump();
    }
    if (checkpoint.empty())
        throw std::runtime_error("write checkpoint: no value");
    co_return m_db.transaction([&] {
        if (m_db.queryOne(QStringLiteral("SELECT 1 FROM ps_crud LIMIT 1")))
            return false;
        const auto after =
            m_db.queryOne(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'ps_crud'"));
        if (!after || after->intValue("seq") != before)
            return false;
        const auto previous = m_db.queryOne(
            QStringLiteral("SELECT powersync_control('target_checkpoint_request_id', ?) AS r"),
            {QString::fromStdString(checkpoint)});
        return previous && previous->value("r") == SqlValue(kMaxOpId);
    });
}

} // namespace tarsin
