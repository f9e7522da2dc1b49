/*
 * Sends queued local changes to the backend's REST interface and keeps those it refuses for good
 * in a local table. uploadQueuedChanges() reads one transaction's changes on the database worker,
 * sendOps() sends them in order, and a second worker job stores the refusals and clears the queue
 * together. A failure that may pass leaves as an exception and the queue stays untouched.
 * resendSetAside() runs the stored refusals through the same sending step. After each wait the
 * code checks the database's lifetime token, because closing the file may have ended everything it
 * refers to.
 */
#include "sync/sync_upload_connector.h"

#include "shared/app_log.h"
#include "shared/invalid_argument_error.h"
#include "sync/sync_database.h"
#include "sync/sync_local_writer.h"
#include "sync/sync_schema.h"
#include "sync/sync_session.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QDateTime>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

namespace tarsin {

struct SyncQueuedOp
{
    // The row's id in the table it was read from: ps_crud for an upload, sync_set_aside for a
    // resend.
    std::int64_t crudId = 0;
    QString op;
    QString table;
    QString id;
    nlohmann::ordered_json data;
    // The queue entry's text unchanged; it is stored with a refusal so that a resend can parse it
    // again.
    QString rawData;
    // The row as the sync file holds it now, all columns: a put or a patch sends it whole, so
    // that the server never holds a mixture of two versions.
    std::optional<nlohmann::ordered_json> current;
};

namespace {

using QueuedOp = SyncQueuedOp;

struct DeleteLaterSyncUploadConnector
{
    void operator()(QObject *object) const
    {
        // Deletion waits for the event loop, since the reply may still be in the middle of
        // emitting its signals.
        if (object != nullptr)
            object->deleteLater();
    }
};

QString opText(const std::string &op)
{
    if (op == "PUT")
        return QStringLiteral("put");
    if (op == "PATCH")
        return QStringLiteral("patch");
    if (op == "DELETE")
        return QStringLiteral("delete");
    // An unknown operation is passed on in lower case; sendOps() refuses it, so it ends up set
    // aside rather than lost.
    return QString::fromStdString(op).toLower();
}

// Keeps only the entries named by the table's constant column list.
nlohmann::ordered_json knownColumns(const SyncTable &table, const nlohmann::ordered_json &data)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (!data.is_object())
        return out;
    // Walking the column list rather than the data gives the output the table's column order and
    // drops names the table does not have.
    for (const SyncColumn &column : syncTableColumns(table)) {
        auto it = data.find(column.name);
        if (it != data.end())
            out[column.name] = *it;
    }
    return out;
}

nlohmann::ordered_json jsonOfSyncUploadConnector(const SqlValue &value)
{
    if (const auto *n = std::get_if<std::int64_t>(&value))
        return *n;
    if (const auto *d = std::get_if<double>(&value))
        return *d;
    if (const auto *t = std::get_if<QString>(&value))
        return t->toStdString();
    // SQL null and any other kind of value become JSON null.
    return nullptr;
}

// Reads the time as a number or as digits in a string. A missing, null or unreadable time counts
// as 0.
std::int64_t versionTime(const nlohmann::ordered_json &row)
{
    const auto it = row.find("updated_at_ms");
    if (it == row.end())
        return 0;
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).toLongLong();
    return 0;
}

QString versionDevice(const nlohmann::ordered_json &row)
{
    const auto it = row.find(kVersionDeviceColumn);
    return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                              : QString();
}

// A refused edit of a row the server already held: the sync file holds the server's version
// again by now, so the refused one, when newer, is laid over it to be sent again; otherwise
// "Send again" would send the server its own row and the edit would never leave.
void layRefusedVersionOver(nlohmann::ordered_json &current, const nlohmann::ordered_json &refused)
{
    if (!refused.is_object() || !refused.contains("updated_at_ms"))
        return;
    // The refused edit stays out unless the current row ranks as older by time and device.
    if (!isOlderVersion(versionTime(current), versionDevice(current), versionTime(refused),
                        versionDevice(refused)))
        return;
    // Only the columns named in the refused edit are replaced, its time and device among them if
    // present. If it holds a new price and time, the row gets those two and keeps its other
    // columns.
    for (const auto &[key, value] : refused.items())
        current[key] = value;
}

std::optional<nlohmann::ordered_json> currentRow(SyncDatabase &db, const QString &table,
                                                 const QString &id)
{
    const SyncTable *known = findSyncTable(table);
    // A table outside the mirrored set has no current row here, and sendOps() refuses its changes
    // anyway.
    if (known == nullptr || !isMirroredSyncTable(table))
        return std::nullopt;
    // The table name comes from the constant list.
    const auto row =
        db.queryOne(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(known->name) +
                        QStringLiteral(" WHERE id = ?"),
                    {id});
    if (!row)
        return std::nullopt;
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const SyncColumn &column : syncTableColumns(*known)) {
        // A column the file does not have is left out, not sent as null, so the upsert does not
        // name it.
        if (const SqlValue *v = row->find(column.name))
            out[column.name] = jsonOfSyncUploadConnector(*v);
    }
    return out;
}

// The JSON body of an upsert: uuid first, then the table's own column names.
QString requestBody(const SyncTable &table, const QueuedOp &op)
{
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    values["uuid"] = op.id.toStdString();
    // The whole current row is preferred over the queued columns; those are used when the row is
    // no longer in the file. Several queued edits of one row therefore all send its latest state.
    const nlohmann::ordered_json known = knownColumns(table, op.current ? *op.current : op.data);
    for (auto it = known.begin(); it != known.end(); ++it)
        values[it.key()] = it.value();
    return QString::fromStdString(values.dump());
}

// A refusal that says nothing about the row: the backend lacks a column or a table of this
// version, or the sign-in does not reach the shop. Setting rows aside for it would set aside
// the whole book, so the upload stops instead and the changes wait.
std::optional<QString> sessionRefusal(const SyncRestError &error, const QueuedOp &op,
                                      const std::optional<QString> &token)
{
    // These codes report an unknown column or table, so every row of that table would meet the
    // same answer.
    const QString &code = error.code();
    if (code == QLatin1String("PGRST204") || code == QLatin1String("PGRST205") ||
        code == QLatin1String("42703") || code == QLatin1String("42P01"))
        return QStringLiteral("The cloud backend is missing a table or column of this version "
                              "of Tarsin; changes wait until it is updated. (") +
               QString::fromUtf8(error.what()) + QLatin1Char(')');
    // Permission was denied. This can concern one row or the whole sign-in, so the token's shop is
    // compared with the row's shop to tell which.
    if (code == QLatin1String("42501")) {
        const std::optional<QString> claim =
            token ? orgIdFromSession(SyncSession{*token, QString(), QString(), QString()})
                  : std::nullopt;
        // Empty for a delete and for a row gone from the file; then only a missing claim in the
        // token counts against the session.
        const QString rowOrg =
            op.current && op.current->contains("org_id") && (*op.current)["org_id"].is_string()
                ? QString::fromStdString((*op.current)["org_id"].get<std::string>())
                : QString();
        // Token for shop A and row of shop A: none is returned, and the caller sets the row aside.
        // Token for A and row of B, or no shop in the token: the session is at fault and the
        // upload stops.
        if (!claim || claim->isEmpty() || (!rowOrg.isEmpty() && *claim != rowOrg))
            return QStringLiteral("The sign-in does not name this shop; sign in again to send "
                                  "changes. (") +
                   QString::fromUtf8(error.what()) + QLatin1Char(')');
    }
    return std::nullopt;
}

} // namespace

bool isLoopbackUrl(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // A host name that is not a literal address gives a null address and so does not count as
    // loopback; no name is looked up.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void checkSyncEndpointUrl(const QUrl &endpoint, const QString &what)
{
    const QString scheme = endpoint.scheme();
    const bool secure = scheme == QLatin1String("https");
    // Plain http is accepted for this machine alone, since the access token travels in the
    // request's headers.
    const bool loopback = scheme == QLatin1String("http") && isLoopbackUrl(endpoint);
    if (!endpoint.isValid() || endpoint.host().isEmpty() || !(secure || loopback)) {
        throw InvalidArgumentError(QStringLiteral("endpoint"), endpoint.toString(),
                                   what + QStringLiteral(" endpoint must be a valid URL"));
    }
}

std::optional<SyncCredentials> loadSyncCredentials(const QUrl &endpoint, SyncTokenSource &tokens)
{
    const std::optional<QString> token = tokens.currentSyncAccessToken();
    // Signed out is reported before the endpoint is checked, so a bad endpoint throws only when
    // there is a token to send.
    if (!token || token->isEmpty())
        return std::nullopt;
    SyncCredentials credentials{endpoint, *token, tokens.currentSyncUserId()};
    checkSyncEndpointUrl(credentials.endpoint);
    return credentials;
}

bool isFatalUploadError(const std::exception &failure)
{
    const auto *rest = dynamic_cast<const SyncRestError *>(&failure);
    // Network failures arrive as other exception types and are not fatal: the same change may go
    // through later.
    if (rest == nullptr)
        return false;
    const QString &code = rest->code();
    // Class 23 is SQL's integrity constraint violations. The code is tested besides the status
    // because a duplicate key, 23505, comes with status 409, which the status test below would let
    // pass as temporary.
    if (code.startsWith(QLatin1String("23")) || code == QLatin1String("42501"))
        return true;
    return rest->status() == 400 || rest->status() == 422;
}

// Accepts lower-case hexadecimal in 8-4-4-4-12 form; upper case, braces or missing hyphens fail,
// and sendOps() then sets the change aside without a request.
bool isCanonicalUuid(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern.match(text).hasMatch();
}

SyncRestWriter::SyncRestWriter(QUrl backend, QString clientKey, SyncTokenSource &tokens)
    : m_backend(std::move(backend))
    , m_clientKey(std::move(clientKey))
    , m_tokens(tokens)
{
    // Throws for an unusable backend address, so a writer that exists has passed this check.
    checkSyncEndpointUrl(m_backend, QStringLiteral("Backend"));
}

SyncRestWriter::~SyncRestWriter() = default;

namespace {

QUrl tableUrl(const QUrl &backend, const QString &table, const QUrlQuery &query)
{
    QUrl url = backend;
    QString path = url.path();
    // Adds the slash only where it is lacking: both "/base" and "/base/" lead to "/base/rest/v1/"
    // and the table name.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("rest/v1/") + table);
    url.setQuery(query);
    return url;
}

// Builds the filter that limits an update or a delete to one uuid. Without it the request would
// address every row the sign-in can reach.
QUrlQuery byUuid(const QString &id)
{
    QUrlQuery query;
    // QUrlQuery encodes the delimiters; '%' is encoded first so that the value cannot carry
    // its own escapes.
    QString value = QStringLiteral("eq.") + id;
    value.replace(QLatin1Char('%'), QLatin1String("%25"));
    query.addQueryItem(QStringLiteral("uuid"), value);
    return query;
}

} // namespace

QCoro::Task<void> SyncRestWriter::restUpsertByUuid(QString table, QString values)
{
    QUrlQuery query;
    // Rows are keyed by shop and uuid on the backend.
    query.addQueryItem(QStringLiteral("on_conflict"), QStringLiteral("org_id,uuid"));
    const QUrl url = tableUrl(m_backend, table, query);
    auto request = send(QByteArrayLiteral("POST"), url, values.toUtf8(), true);
    co_await request;
}

QCoro::Task<void> SyncRestWriter::restUpdateByUuid(QString table, QString id, QString values)
{
    const QUrl url = tableUrl(m_backend, table, byUuid(id));
    auto request = send(QByteArrayLiteral("PATCH"), url, values.toUtf8(), false);
    co_await request;
}

QCoro::Task<void> SyncRestWriter::restDeleteByUuid(QString table, QString id)
{
    const QUrl url = tableUrl(m_backend, table, byUuid(id));
    auto request = send(QByteArrayLiteral("DELETE"), url, QByteArray(), false);
    co_await request;
}

QCoro::Task<void> SyncRestWriter::send(QByteArray method, QUrl url, QByteArray body, bool upsert)
{
    // At most two rounds: the second happens only after an expired token was refreshed, and it
    // builds the request anew because the headers carry the token.
    for (int attempt = 0;; ++attempt) {
        // Read in each round, so the second one picks up the refreshed token.
        const std::optional<QString> token = m_tokens.currentSyncAccessToken();
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("apikey", m_clientKey.toUtf8());
        if (token && !token->isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        // Together with on_conflict this makes the POST update a row that exists already, so
        // sending the same change twice does not end in a duplicate key error.
        if (upsert)
            request.setRawHeader("Prefer", "resolution=merge-duplicates");
        request.setTransferTimeout(10000);
        // A guarded pointer, because the reply can be deleted while the coroutine waits.
        QPointer<QNetworkReply> reply = m_requests.track(
            syncNetwork().sendCustomRequest(request, method, body.isEmpty() ? QByteArray() : body));
        co_await reply.data();
        // Status 0 with an empty code is not fatal, so an abandoned request leaves its change
        // queued.
        if (!reply)
            throw SyncRestError(0, QString(), QStringLiteral("request abandoned"));
        const std::unique_ptr<QNetworkReply, DeleteLaterSyncUploadConnector> owned(reply.data());
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without an HTTP status no answer came. The plain runtime_error keeps this apart from a
        // refusal, so the row is not set aside for a broken connection.
        if (!statusAttribute.isValid())
            throw std::runtime_error(reply->errorString().toStdString());
        const int status = statusAttribute.toInt();
        if (status >= 200 && status < 300)
            co_return;
        const QByteArray answer = reply->readAll();
        // Parsing does not throw: a proxy's HTML page gives a discarded value, and the status and
        // raw text set below stand.
        const auto json = nlohmann::json::parse(answer.toStdString(), nullptr, false);
        QString code = QString::number(status);
        QString message = QString::fromUtf8(answer);
        if (json.is_object()) {
            // The body's code is more exact than the status: a 409 whose body says 23505 is
            // reported as 23505, a 502 without JSON as "502".
            if (json.contains("code") && json["code"].is_string())
                code = QString::fromStdString(json["code"].get<std::string>());
            if (json.contains("message") && json["message"].is_string())
                message = QString::fromStdString(json["message"].get<std::string>());
        }
        const bool expired =
            status == 401 || code == QLatin1String("PGRST301") || code == QLatin1String("PGRST303");
        // A second refusal of the token, or a refresh that brought nothing new, falls through to
        // the throw, so the loop cannot go on for ever.
        if (expired && attempt == 0) {
            auto step1 = m_tokens.refreshSyncSession();
            const bool refreshed = co_await step1;
            if (refreshed)
                continue;
        }
        throw SyncRestError(status, code,
                            QStringLiteral("HTTP %1 (%2): %3").arg(status).arg(code, message));
    }
}

QString DeadLetteredOp::toString() const
{
    return QStringLiteral("DeadLetteredOp(") + op + QLatin1Char(' ') + table + QLatin1Char('/') +
           id + QStringLiteral(" — permanently rejected: ") + error + QLatin1Char(')');
}

void logDeadLetteredOp(const DeadLetteredOp &op)
{
    appLog(QStringLiteral("sync upload DEAD-LETTERED: ") + op.toString());
}

void ensureSetAsideTable(SyncDatabase &db)
{
    // AUTOINCREMENT keeps ids from being used again, so a row added later has a higher id than
    // those read before; resendSetAside() relies on this when it deletes by id.
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS sync_set_aside (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "op TEXT NOT NULL, table_name TEXT NOT NULL, row_id TEXT NOT NULL, data TEXT, "
        "reason TEXT NOT NULL, set_aside_at INTEGER NOT NULL)"));
}

SyncUploadConnector::SyncUploadConnector(SyncRestWriter &writer,
                                         std::function<void(const DeadLetteredOp &)> deadLetter)
    : m_writer(writer)
    , m_deadLetter(std::move(deadLetter))
{
}

QCoro::Task<bool> SyncUploadConnector::uploadQueuedChanges(SyncDatabase &db)
{
    // The queue is read and cleared on the sync file's worker; only the requests run here.
    // Closing the file ends the work: the connector goes with it.
    const std::weak_ptr<const void> alive = db.lifetime();
    auto reading = db.run([](SyncDatabase &worker) {
        auto ops = std::make_shared<std::vector<QueuedOp>>();
        // The oldest entry decides which transaction goes next. If entries 1 and 2 belong to
        // transaction 5 and entry 3 to transaction 6, this call takes 1 and 2 and the next call
        // takes 3.
        const auto first =
            worker.queryOne(QStringLiteral("SELECT id, tx_id FROM ps_crud ORDER BY id LIMIT 1"));
        if (!first)
            return std::shared_ptr<const std::vector<QueuedOp>>(ops);
        std::vector<SqlRow> rows;
        // An entry without a transaction goes alone; comparing tx_id with null in SQL would match
        // no row.
        if (isNull(first->value("tx_id"))) {
            rows = worker.query(QStringLiteral("SELECT id, data FROM ps_crud WHERE id = ?"),
                                {first->intValue("id")});
        } else {
            rows = worker.query(
                QStringLiteral("SELECT id, data FROM ps_crud WHERE tx_id = ? ORDER BY id"),
                {first->intValue("tx_id")});
        }
        for (const SqlRow &row : rows) {
            QueuedOp op;
            op.crudId = row.intValue("id");
            op.rawData = row.text("data");
            const auto parsed =
                nlohmann::ordered_json::parse(op.rawData.toStdString(), nullptr, false);
            // An unreadable entry stays in the batch with an empty operation. sendOps() refuses it
            // and it is set aside; skipping it here would drop it when the queue is cleared.
            if (parsed.is_object()) {
                op.op = opText(parsed.value("op", std::string()));
                op.table = QString::fromStdString(parsed.value("type", std::string()));
                op.id = QString::fromStdString(parsed.value("id", std::string()));
                op.data = parsed.value("data", nlohmann::ordered_json::object());
                // A delete needs only the uuid. For the rest the row is read in the same worker
                // job as the queue.
                if (op.op != QLatin1String("delete"))
                    op.current = currentRow(worker, op.table, op.id);
            }
            ops->push_back(std::move(op));
        }
        return std::shared_ptr<const std::vector<QueuedOp>>(ops);
    });
    std::shared_ptr<const std::vector<QueuedOp>> queued = co_await reading;
    reading = {}; // its copy of the batch must not be the last, freed on the UI thread
    if (alive.expired() || queued->empty())
        co_return false;
    const std::vector<QueuedOp> &ops = *queued;

    auto sending = sendOps(ops, alive);
    // sendOps() holds the batch by reference across its waits, so queued must keep it alive until
    // this returns.
    const std::optional<SetAsideList> sent = co_await sending;
    // The file was closed on the way. Nothing is cleared, so the whole batch is sent again another
    // time, including what had already gone through.
    if (!sent)
        co_return false;
    const SetAsideList &setAside = *sent;

    // Taken before queued is moved into the job below; after that ops must not be used here.
    const std::int64_t lastId = ops.back().crudId;
    // The batch goes with the job: freed on the worker, not here.
    auto clearing = db.run([setAside, lastId, batch = std::move(queued)](SyncDatabase &worker) {
        ensureSetAsideTable(worker);
        // One transaction, so a refused change is either still queued or set aside. Two separate
        // steps could lose it or record it twice if the program stopped between them.
        worker.transaction([&] {
            const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
            for (const auto &[dead, raw] : setAside) {
                worker.execute(
                    QStringLiteral("INSERT INTO sync_set_aside (op, table_name, row_id, data, "
                                   "reason, set_aside_at) VALUES (?, ?, ?, ?, ?, ?)"),
                    {dead.op, dead.table, dead.id, raw, dead.error, now});
            }
            // Clears sent and refused changes alike. Entries with a higher id stay for the next
            // call.
            worker.execute(QStringLiteral("DELETE FROM ps_crud WHERE id <= ?"), {lastId});
        });
    });
    co_await clearing;
    if (alive.expired())
        co_return false;
    // Reported after the commit, so a callback that looks at the set-aside table finds the change
    // there.
    for (const auto &entry : setAside) {
        if (m_deadLetter)
            m_deadLetter(entry.first);
    }
    // True means that a batch left the queue, even if every change in it was refused; uploadAll()
    // goes on to the next one.
    co_return true;
}

QCoro::Task<std::optional<SetAsideList>>
SyncUploadConnector::sendOps(const std::vector<SyncQueuedOp> &ops, std::weak_ptr<const void> alive)
{
    // Collects refusals while the rest of the batch goes on, so one bad row does not block those
    // after it. The order is kept, as a later change may build on an earlier one.
    SetAsideList setAside;
    for (const QueuedOp &op : ops) {
        // The engine closed during the last request: its writer is gone with it.
        if (alive.expired())
            co_return std::nullopt;
        const SyncTable *table = findSyncTable(op.table);
        // An empty text means not refused. These checks need no request, and a non-empty refusal
        // also keeps the null table pointer from being used below.
        QString refusal;
        if (table == nullptr || !isMirroredSyncTable(op.table))
            refusal = QStringLiteral("not a mirrored sync table");
        else if (!isCanonicalUuid(op.id))
            refusal = QStringLiteral("row id is not a canonical uuid");
        else if (op.op != QLatin1String("put") && op.op != QLatin1String("patch") &&
                 op.op != QLatin1String("delete"))
            refusal = QStringLiteral("unknown operation");
        if (refusal.isEmpty()) {
            const QString tableName = QString::fromLatin1(table->name);
            try {
                // Built outside the awaits: GCC 12 mishandles temporaries inside them.
                const QString body = requestBody(*table, op);
                if (op.op == QLatin1String("delete")) {
                    auto request = m_writer.restDeleteByUuid(tableName, op.id);
                    co_await request;
                } else if (op.current || op.op == QLatin1String("put")) {
                    // A patch of a row gone from the sync file (purged since) has nothing
                    // left to send.
                    auto request = m_writer.restUpsertByUuid(tableName, body);
                    co_await request;
                }
            } catch (const SyncRestError &failure) {
                // This must come before the fatal test, which counts 42501 as a refusal of the
                // row. In the other order a wrong sign-in would set changes aside one after
                // another.
                if (const auto session = sessionRefusal(failure, op, m_writer.currentToken()))
                    throw SyncSessionRefusedError(*session);
                // Rethrown so that the batch stays queued. Changes sent before this one are
                // repeated next time, which the upsert and the delete by uuid allow.
                if (!isFatalUploadError(failure))
                    throw;
                refusal = QString::fromUtf8(failure.what());
            }
        }
        if (!refusal.isEmpty())
            setAside.push_back({DeadLetteredOp{op.op, op.table, op.id, refusal}, op.rawData});
    }

    co_return setAside;
}

QCoro::Task<int> SyncUploadConnector::resendSetAside(SyncDatabase &db)
{
    const std::weak_ptr<const void> alive = db.lifetime();
    auto reading = db.run([](SyncDatabase &worker) {
        ensureSetAsideTable(worker);
        auto ops = std::make_shared<std::vector<QueuedOp>>();
        // A received row the book could not take is read again by the next pull.
        ensurePulledChangesTable(worker);
        // The copy and the delete are one step, so a received row stays listed in one of the two
        // tables. It happens before any sending and stands even if the sending fails.
        worker.transaction([&] {
            worker.execute(QStringLiteral(
                "INSERT INTO sync_pulled_changes (table_name, id) SELECT table_name, row_id FROM "
                "sync_set_aside WHERE op = 'receive'"));
            worker.execute(QStringLiteral("DELETE FROM sync_set_aside WHERE op = 'receive'"));
        });
        // In id order, so the changes go out in the order they were set aside, and the last one
        // has the highest id.
        for (const SqlRow &row : worker.query(QStringLiteral(
                 "SELECT id, op, table_name, row_id, data FROM sync_set_aside ORDER BY id"))) {
            QueuedOp op;
            op.crudId = row.intValue("id");
            op.op = row.text("op");
            op.table = row.text("table_name");
            op.id = row.text("row_id");
            op.rawData = row.text("data");
            const auto parsed =
                nlohmann::ordered_json::parse(op.rawData.toStdString(), nullptr, false);
            if (parsed.is_object())
                op.data = parsed.value("data", nlohmann::ordered_json::object());
            if (op.op != QLatin1String("delete")) {
                op.current = currentRow(worker, op.table, op.id);
                // If the row is gone from the file there is nothing to lay over: a put then sends
                // its stored columns, and a patch sends nothing and counts as done.
                if (op.current)
                    layRefusedVersionOver(*op.current, op.data);
            }
            ops->push_back(std::move(op));
        }
        return std::shared_ptr<const std::vector<QueuedOp>>(ops);
    });
    std::shared_ptr<const std::vector<QueuedOp>> queued = co_await reading;
    reading = {};
    if (alive.expired() || queued->empty())
        co_return 0;
    auto sending = sendOps(*queued, alive);
    const std::optional<SetAsideList> sent = co_await sending;
    if (!sent)
        co_return 0;
    // Read before the batch is moved into the job below.
    const std::int64_t lastId = queued->back().crudId;
    auto writing =
        db.run([setAside = *sent, lastId, batch = std::move(queued)](SyncDatabase &worker) {
            // Refused rows are deleted and inserted again, with the new reason and time. If the
            // program stops before the commit, the old rows remain.
            worker.transaction([&] {
                // Changes set aside while the requests ran have higher ids and are not touched.
                worker.execute(QStringLiteral("DELETE FROM sync_set_aside WHERE id <= ? AND op <> "
                                              "'receive'"),
                               {lastId});
                const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
                for (const auto &[dead, raw] : setAside) {
                    worker.execute(
                        QStringLiteral("INSERT INTO sync_set_aside (op, table_name, row_id, data, "
                                       "reason, set_aside_at) VALUES (?, ?, ?, ?, ?, ?)"),
                        {dead.op, dead.table, dead.id, raw, dead.error, now});
                }
            });
            // Changes no longer set aside: with 5 tried and 2 refused again, the result is 3.
            return static_cast<int>(batch->size() - setAside.size());
        });
    const int resent = co_await writing;
    co_return resent;
}

void ensurePulledChangesTable(SyncDatabase &db)
{
    // There is no unique constraint, so the same row may be listed more than once; seq keeps the
    // order of arrival.
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS sync_pulled_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
        "table_name TEXT NOT NULL, id TEXT NOT NULL)"));
}

std::vector<SetAsideChange> setAsideChanges(SyncDatabase &db)
{
    // Created first, so that a new file gives an empty list and not an SQL error.
    ensureSetAsideTable(db);
    std::vector<SetAsideChange> out;
    for (const SqlRow &row : db.query(QStringLiteral(
             "SELECT id, op, table_name, row_id, reason, set_aside_at FROM sync_set_aside "
             "ORDER BY id"))) {
        out.push_back({row.intValue("id"), row.text("op"), row.text("table_name"),
                       row.text("row_id"), row.text("reason"), row.intValue("set_aside_at")});
    }
    return out;
}

std::int64_t setAsideCount(SyncDatabase &db)
{
    ensureSetAsideTable(db);
    // The result of queryOne is used unchecked because count(*) yields a row even for an empty
    // table. Received rows the book could not take are counted too.
    return db.queryOne(QStringLiteral("SELECT count(*) AS n FROM sync_set_aside"))->intValue("n");
}

QCoro::Task<void> SyncUploadConnector::uploadAll(SyncDatabase &db)
{
    const std::weak_ptr<const void> alive = db.lifetime();
    // Sends one transaction at a time until the queue is empty or the file is closed. An exception
    // ends the loop: batches already cleared stay cleared, the current and later ones stay queued.
    while (true) {
        auto next = uploadQueuedChanges(db);
        const bool uploaded = co_await next;
        // The lifetime is checked again because db must not be used once the file is closed.
        if (!uploaded || alive.expired())
            co_return;
    }
}

} // namespace tarsin
