/*
 * Answers REST writes and sync streams over loopback HTTP from a single store and operation log. A
 * request first passes the token check in handle, which then branches by path. An accepted REST
 * write changes m_store, appends an operation to m_ops and, once its answer is written, wakes the
 * streams. Each stream remembers the last operation id it was given, so sendUpdates frames just
 * the operations after it between a checkpoint and its completion. Lines leave through a queue per
 * stream, where the slow-line and dropped-stream faults act. The store must change before the
 * operation is logged, because the log copies the row from it.
 */
#include "support/sync_service_stand_in.h"

#include "support/stand_in_http.h"
#include "sync/sync_local_writer.h"
#include "sync/sync_schema.h"
#include "sync/sync_session.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QTimer>
#include <QUrlQuery>

#include <set>

namespace tarsin::test {

namespace {

// Takes the first four bytes of a SHA-1 over id, table, uuid and data, most significant first: a
// digest starting 01 02 03 04 gives 0x01020304. The id is part of the hash, so the same row
// written twice gets a different input each time.
std::uint32_t opChecksum(std::int64_t id, const QString &table, const QString &uuid,
                         const std::string &data)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(id));
    hash.addData(table.toUtf8());
    hash.addData(uuid.toUtf8());
    hash.addData(QByteArray::fromStdString(data));
    const QByteArray digest = hash.result();
    // The cast to unsigned char comes first because a plain char may be signed: a byte FF would
    // otherwise widen to FFFFFFFF and overwrite the other three bytes.
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(digest[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(digest[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(digest[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(digest[3]));
}

// dump() without an indent puts no line breaks in its output and escapes those inside strings, so
// the added newline ends exactly one record.
QByteArray lineSyncServiceStandIn(const nlohmann::json &value)
{
    return QByteArray::fromStdString(value.dump()) + '\n';
}

} // namespace

SyncServiceStandIn::SyncServiceStandIn(QObject *parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free port; url() reads it back from the server.
    m_server.listen(QHostAddress::LocalHost, 0);
    serveStandInRequests(m_server, this, [this](QTcpSocket *socket, const StandInRequest &read) {
        handle(socket, read);
    });
}

SyncServiceStandIn::~SyncServiceStandIn()
{
    dropAllStreams();
}

QUrl SyncServiceStandIn::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server.serverPort());
    return url;
}

void SyncServiceStandIn::acceptToken(const QString &token, const QString &userId,
                                     const QString &orgId)
{
    // The shop is kept per user, not per token: accepting a second token for the same user with
    // another shop changes the shop for the first token too.
    m_tokens.insert(token, userId);
    m_orgs.insert(userId, orgId);
}

// The token is looked up when a request arrives, so later requests get 401 while a stream that is
// already open keeps receiving updates.
void SyncServiceStandIn::revokeToken(const QString &token)
{
    m_tokens.remove(token);
}

std::optional<nlohmann::ordered_json> SyncServiceStandIn::row(const QString &table,
                                                              const QString &uuid) const
{
    auto t = m_store.find(table);
    if (t == m_store.end())
        return std::nullopt;
    // Keys have the form shop/uuid. The slash in the suffix keeps uuid "1" from matching
    // "org-1/21". If several shops hold the uuid, the one whose key sorts first wins.
    for (const auto &[key, stored] : t->second) {
        if (key.endsWith(QLatin1Char('/') + uuid))
            return stored;
    }
    return std::nullopt;
}

std::optional<nlohmann::ordered_json>
SyncServiceStandIn::row(const QString &table, const QString &uuid, const QString &orgId) const
{
    auto t = m_store.find(table);
    if (t == m_store.end())
        return std::nullopt;
    auto r = t->second.find(storeKey(orgId, uuid));
    if (r == t->second.end())
        return std::nullopt;
    return r->second;
}

std::vector<nlohmann::ordered_json> SyncServiceStandIn::rows(const QString &table) const
{
    std::vector<nlohmann::ordered_json> out;
    auto t = m_store.find(table);
    if (t == m_store.end())
        return out;
    for (const auto &[key, stored] : t->second) {
        nlohmann::ordered_json row = stored;
        // The uuid lives in the key alone, so it is cut out after the first slash and put on the
        // copy: "org-1/u7" gives "u7". A shop id must therefore contain no slash.
        row["uuid"] = key.mid(key.indexOf(QLatin1Char('/')) + 1).toStdString();
        out.push_back(std::move(row));
    }
    return out;
}

int SyncServiceStandIn::rowCount(const QString &table) const
{
    auto t = m_store.find(table);
    return t == m_store.end() ? 0 : static_cast<int>(t->second.size());
}

void SyncServiceStandIn::seedRow(const QString &table, const QString &uuid,
                                 const nlohmann::ordered_json &row)
{
    seedRows(table, {{uuid, row}});
}

// Merges the given columns into what is stored, without the version, column and refusal checks of
// applyWrite. A row without a string org_id goes under the empty shop, with a key such as "/u7".
// The streams are told before this returns, whereas a REST write tells them from the event loop.
void SyncServiceStandIn::seedRows(
    const QString &table, const std::vector<std::pair<QString, nlohmann::ordered_json>> &rows)
{
    for (const auto &[uuid, row] : rows) {
        const QString org = row.contains("org_id") && row["org_id"].is_string()
                                ? QString::fromStdString(row["org_id"].get<std::string>())
                                : QString();
        auto &stored = m_store[table][storeKey(org, uuid)];
        if (!stored.is_object())
            stored = nlohmann::ordered_json::object();
        for (const auto &[key, value] : row.items())
            stored[key] = value;
        appendOp(false, table, uuid, org);
    }
    announce();
}

void SyncServiceStandIn::refuseRow(const QString &uuid, int status, const QString &code)
{
    if (status == 0)
        m_refusals.remove(uuid);
    else
        m_refusals.insert(uuid, {status, code});
}

// The count falls by one for each REST request to a known table, whatever its method; requests
// answered 401 or 404 leave it alone.
void SyncServiceStandIn::failRestWrites(int count, int status)
{
    m_failRest = count;
    m_failRestStatus = status;
}

void SyncServiceStandIn::failStreams(int count, int status)
{
    m_failStreams = count;
    m_failStreamStatus = status;
}

void SyncServiceStandIn::dropStreamsAfterLines(int lines)
{
    // Copied into a stream when it opens, so streams already open keep their own limit. A negative
    // number means no limit, and 0 closes the stream before its first line.
    m_dropAfter = lines;
}

void SyncServiceStandIn::dropAllStreams()
{
    for (auto &stream : m_streams) {
        if (stream->socket)
            stream->socket->abort();
    }
    // This frees the Stream objects while a delayed pump may still hold a pointer to one; its
    // timer looks the pointer up in m_streams before using it.
    m_streams.clear();
}

// Streams whose client has gone stay in m_streams until dropAllStreams, so the size of the list is
// not the answer; the socket's state is checked for each.
int SyncServiceStandIn::openStreams() const
{
    int open = 0;
    for (const auto &stream : m_streams)
        open += stream->socket && stream->socket->state() == QAbstractSocket::ConnectedState;
    return open;
}

void SyncServiceStandIn::handle(QTcpSocket *socket, const Request &request)
{
    const QByteArray auth = request.headers.value("authorization");
    // The token is what follows the first space: in "Bearer abc" the space is at 6 and the token
    // is "abc". Without a header the token is empty and is looked up like any other.
    const qsizetype space = auth.indexOf(' ');
    const QString token = QString::fromUtf8(space > 0 ? auth.mid(space + 1) : QByteArray());
    const QString path = request.url.path();
    if (!m_tokens.contains(token)) {
        answerJson(socket, 401, R"({"code":"PGRST301","message":"JWT expired"})");
        return;
    }
    const QString userId = m_tokens.value(token);
    if (path.startsWith(QLatin1String("/rest/v1/"))) {
        // As the backend's row rules: a shop is reached only when the token's org_id claim
        // names the shop its user belongs to.
        const std::optional<QString> claim =
            orgIdFromSession(SyncSession{token, QString(), QString(), QString()});
        // A missing or different claim passes on an empty shop, with which applyWrite accepts no
        // POST and looks for PATCH and DELETE rows under the empty shop only.
        const QString member = m_orgs.value(userId);
        handleRest(socket, request, claim && *claim == member ? member : QString());
        return;
    }
    if (path == QLatin1String("/write-checkpoint2.json")) {
        // Ids count up per user from 1 and go out as strings. The number reaches the client a
        // second time in the next checkpoint on that user's streams.
        const std::int64_t id = m_writeCheckpoints.value(userId, 0) + 1;
        m_writeCheckpoints.insert(userId, id);
        nlohmann::json body = {{"data", {{"write_checkpoint", std::to_string(id)}}}};
        answerJson(socket, 200, QByteArray::fromStdString(body.dump()));
        // Run from the event loop so that the answer above is written before the streams hear of
        // the new checkpoint.
        QTimer::singleShot(0, this, [this] { announce(); });
        return;
    }
    if (path == QLatin1String("/sync/stream")) {
        // Counted before the fault is applied, so attempts answered with the failure status are
        // included.
        ++m_streamRequests;
        if (m_failStreams > 0) {
            --m_failStreams;
            answerJson(socket, m_failStreamStatus, R"({"error":"service unavailable"})");
            return;
        }
        auto stream = std::make_unique<Stream>();
        stream->socket = socket;
        stream->userId = userId;
        stream->linesLeft = m_dropAfter;
        // With exceptions off, a malformed body yields a discarded value that is no object. The
        // position then stays 0 and the stream starts from the first operation.
        const auto body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
        if (body.is_object() && body.contains("buckets")) {
            for (const auto &bucket : body["buckets"]) {
                // The position is the last operation the client has: "after" of "42" makes 43 the
                // first one sent. It must be a decimal string, since std::stoll throws on text
                // that is no number.
                if (bucket.value("name", std::string()) == "org")
                    stream->sent = std::stoll(bucket.value("after", std::string("0")));
            }
        }
        // There is no Content-Length: the body lasts until the connection closes, which lets later
        // updates be appended to the same answer.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\n"
                      "Connection: close\r\n\r\n");
        // Taken before the move because the pointer is empty afterwards. The Stream itself stays
        // where it is on the heap, even when the vector grows.
        Stream &ref = *stream;
        m_streams.push_back(std::move(stream));
        sendUpdates(ref);
        return;
    }
    answerJson(socket, 404, R"({"error":"not found"})");
}

namespace {

// A missing or non-integer time counts as 0, so such a row loses to one with a positive time.
std::int64_t versionTime(const nlohmann::ordered_json &row)
{
    auto it = row.find("updated_at_ms");
    return it != row.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

std::string versionDevice(const nlohmann::ordered_json &row)
{
    auto it = row.find(kVersionDeviceColumn);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The backend refuses a version more than a day ahead of its own clock (the true one, not the
// devices' moved clocks).
bool isFutureVersion(const nlohmann::ordered_json &row)
{
    return versionTime(row) > QDateTime::currentMSecsSinceEpoch() + kFutureVersionLimitMs;
}

const char *const kFutureVersionMessage =
    "the row's version is more than a day ahead of the server's clock";

// The backend's rule: a write whose version (time, then device id) is not newer than the
// stored one changes nothing.
bool isNewerVersion(const nlohmann::ordered_json &incoming, const nlohmann::ordered_json &stored)
{
    const std::int64_t a = versionTime(incoming);
    // A stored version from too far ahead (kept from before the rule) counts as the oldest.
    const std::int64_t b = isFutureVersion(stored) ? 0 : versionTime(stored);
    // At equal times the greater device id wins: 100 from "b" replaces 100 from "a", but not the
    // reverse. An identical version is not newer, so a repeated upload changes nothing.
    return a > b || (a == b && versionDevice(incoming) > versionDevice(stored));
}

} // namespace

// The same uuid in two shops makes two separate rows, "org-1/u7" and "org-2/u7".
QString SyncServiceStandIn::storeKey(const QString &orgId, const QString &uuid)
{
    return orgId + QLatin1Char('/') + uuid;
}

void SyncServiceStandIn::handleRest(QTcpSocket *socket, const Request &request,
                                    const QString &tokenOrg)
{
    // Count, request line and body are recorded before the outcome is decided, so refused writes
    // show up too. An unreadable body is recorded as null, which keeps the two lists in step by
    // index.
    ++m_restWrites;
    m_restLines.append(request.method + ' ' + request.url.toEncoded());
    const auto body = nlohmann::ordered_json::parse(request.body.toStdString(), nullptr, false);
    m_restBodies.append(body.is_discarded() ? nlohmann::ordered_json() : body);
    // "/rest/v1/" is nine characters long; the rest of the path is the table name.
    const QString table = request.url.path().mid(9);
    const SyncTable *known = findSyncTable(table);
    if (known == nullptr || !isMirroredSyncTable(table)) {
        answerJson(socket, 404, R"({"code":"42P01","message":"relation does not exist"})");
        return;
    }
    // Fails before applyWrite, so the store and the log are untouched and a retry meets the same
    // state.
    if (m_failRest > 0) {
        --m_failRest;
        answerJson(socket, m_failRestStatus, R"({"message":"server trouble"})");
        return;
    }
    const UploadOutcome outcome = applyWrite(tokenOrg, request.method, table, request.url, body);
    if (outcome.status >= 300) {
        nlohmann::json err = {{"code", outcome.code.toStdString()},
                              {"message", outcome.message.toStdString()}};
        answerJson(socket, outcome.status, QByteArray::fromStdString(err.dump()));
        return;
    }
    answerJson(socket, outcome.status, QByteArray());
    // Also runs when the write changed nothing; the streams then get a checkpoint without data
    // lines.
    QTimer::singleShot(0, this, [this] { announce(); });
}

// POST is an upsert; other methods pick a row with a uuid=eq. filter. The order of the checks
// decides which error a write with several faults gets. A POST needs a table that findSyncTable
// knows, which handleRest has checked. Nothing is announced here: a direct caller's operation
// waits in the log until the next announcement.
SyncServiceStandIn::UploadOutcome
SyncServiceStandIn::applyWrite(const QString &tokenOrg, const QByteArray &method,
                               const QString &table, const QUrl &url,
                               const nlohmann::ordered_json &object)
{
    const SyncTable *known = findSyncTable(table);
    const QUrlQuery query(url);
    if (method == "POST") {
        if (query.queryItemValue(QStringLiteral("on_conflict")) != QLatin1String("org_id,uuid"))
            return {400, QStringLiteral("42P10"),
                    QStringLiteral("no unique constraint matches the on_conflict columns")};
        if (!object.is_object() || !object.contains("uuid") || !object["uuid"].is_string())
            return {400, QStringLiteral("22P02"), QStringLiteral("bad body")};
        std::set<std::string> columns = {"uuid"};
        for (const SyncColumn &column : syncTableColumns(*known))
            columns.insert(column.name);
        // One unknown column refuses the whole write, before anything is stored.
        for (const auto &[key, value] : object.items()) {
            if (!columns.contains(key))
                return {400, QStringLiteral("PGRST204"),
                        QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                            .arg(QString::fromStdString(key), table)};
        }
        const QString uuid = QString::fromStdString(object["uuid"].get<std::string>());
        if (uuid.isEmpty())
            return {400, QStringLiteral("23514"), QStringLiteral("uuid must not be empty")};
        // Refusals go by uuid alone, in whatever table or shop, and come before the shop and
        // version checks. They last until refuseRow is called with status 0.
        if (auto refusal = m_refusals.find(uuid); refusal != m_refusals.end())
            return {refusal->first, refusal->second, QStringLiteral("refused")};
        const QString rowOrg = object.contains("org_id") && object["org_id"].is_string()
                                   ? QString::fromStdString(object["org_id"].get<std::string>())
                                   : QString();
        if (rowOrg.isEmpty())
            return {400, QStringLiteral("23502"),
                    QStringLiteral("null value in column \"org_id\" violates not-null constraint")};
        // Row-level rules: only the token's own shop, and only with a shop in the token.
        if (tokenOrg.isEmpty() || rowOrg != tokenOrg)
            return {403, QStringLiteral("42501"),
                    QStringLiteral("new row violates row-level security policy for table \"%1\"")
                        .arg(table)};
        if (isFutureVersion(object))
            return {400, QStringLiteral("23514"), QString::fromLatin1(kFutureVersionMessage)};
        auto &rows = m_store[table];
        const QString key = storeKey(rowOrg, uuid);
        auto it = rows.find(key);
        if (it != rows.end() && !isNewerVersion(object, it->second))
            return {201, {}, {}}; // an older or the same version: the stored row stays
        // A new key starts as JSON null and is made an object first. Columns are then merged, so a
        // column the request leaves out keeps its stored value.
        auto &stored = rows[key];
        if (!stored.is_object())
            stored = nlohmann::ordered_json::object();
        for (const auto &[name, value] : object.items()) {
            if (name != "uuid")
                stored[name] = value;
        }
        appendOp(false, table, uuid, rowOrg);
        return {201, {}, {}};
    }
    const QString filter = query.queryItemValue(QStringLiteral("uuid"), QUrl::FullyDecoded);
    if (!filter.startsWith(QLatin1String("eq.")))
        return {400, QStringLiteral("PGRST100"), QStringLiteral("bad filter")};
    // Drops the three characters of "eq.", so "eq.u7" looks for "u7".
    const QString uuid = filter.mid(3);
    if (auto refusal = m_refusals.find(uuid); refusal != m_refusals.end())
        return {refusal->first, refusal->second, QStringLiteral("refused")};
    // Rows of other shops are out of reach: the filter simply finds nothing.
    auto &rows = m_store[table];
    auto it = rows.find(storeKey(tokenOrg, uuid));
    // Checked before the row's existence matters, so a PATCH too far ahead gets 400 even when it
    // matches no row.
    if (method == "PATCH" && object.is_object() && isFutureVersion(object))
        return {400, QStringLiteral("23514"), QString::fromLatin1(kFutureVersionMessage)};
    if (method == "PATCH" && it != rows.end()) {
        // A PATCH without updated_at_ms counts as time 0, so it does not change a row with a valid
        // positive time.
        if (object.is_object() && isNewerVersion(object, it->second)) {
            for (const auto &[key, value] : object.items())
                it->second[key] = value;
            appendOp(false, table, uuid, tokenOrg);
        }
    } else if (method == "DELETE" && it != rows.end()) {
        // A delete carries no version and is applied whatever the stored one is.
        rows.erase(it);
        appendOp(true, table, uuid, tokenOrg);
    }
    // The same 204 covers an applied change, an outdated PATCH and a filter that found no row, so
    // the status does not tell them apart.
    return {204, {}, {}};
}

// Ids run from 1 without gaps and nothing is taken out of the log, so operation n sits at index n
// - 1, which sendUpdates relies on.
void SyncServiceStandIn::appendOp(bool remove, const QString &table, const QString &uuid,
                                  const QString &orgId)
{
    Op op;
    op.id = static_cast<std::int64_t>(m_ops.size()) + 1;
    op.remove = remove;
    op.table = table;
    op.uuid = uuid;
    // A snapshot of the row as text: later writes to it add their own operations and leave this
    // one as it was. A removal has no data, and its checksum covers empty text.
    if (!remove)
        op.data = m_store[table][storeKey(orgId, uuid)].dump();
    op.checksum = opChecksum(op.id, table, uuid, op.data);
    // The bucket checksum is the sum of the operations' checksums and wraps at 32 bits: FFFFFFFF
    // plus 2 gives 1.
    m_checksum += op.checksum;
    m_ops.push_back(std::move(op));
}

void SyncServiceStandIn::seedRawRow(const QString &table, const QString &uuid,
                                    const std::string &data)
{
    // remove keeps its default of false, so this goes out as a PUT. Neither row() nor rows() will
    // find it.
    Op op;
    op.id = static_cast<std::int64_t>(m_ops.size()) + 1;
    op.table = table;
    op.uuid = uuid;
    op.data = data;
    op.checksum = opChecksum(op.id, table, uuid, op.data);
    m_checksum += op.checksum;
    m_ops.push_back(std::move(op));
    announce();
}

void SyncServiceStandIn::announce()
{
    for (auto &stream : m_streams) {
        if (stream->socket)
            sendUpdates(*stream);
    }
}

// Sends the operations after stream.sent: with sent at 2 and the last id 5, operations 3, 4 and 5
// go out. When there are none, the checkpoint and its completion are still sent.
void SyncServiceStandIn::sendUpdates(Stream &stream)
{
    const std::int64_t last = lastOpId();
    std::uint32_t checksum = m_checksum;
    // Works once and on a copy: with several streams only the first one served sees the wrong sum,
    // and the next checkpoint is right again.
    if (m_corruptNext) {
        m_corruptNext = false;
        checksum += 1;
    }
    nlohmann::json checkpoint = {{"last_op_id", std::to_string(last)},
                                 {"buckets",
                                  {{{"bucket", "org"},
                                    {"checksum", checksum},
                                    {"priority", 3},
                                    {"count", static_cast<std::int64_t>(m_ops.size())}}}}};
    if (m_writeCheckpoints.contains(stream.userId))
        checkpoint["write_checkpoint"] = std::to_string(m_writeCheckpoints.value(stream.userId));
    enqueue(stream, lineSyncServiceStandIn({{"checkpoint", checkpoint}}));
    nlohmann::json batch = nlohmann::json::array();
    for (std::int64_t id = stream.sent + 1; id <= last; ++id) {
        const Op &op = m_ops[static_cast<std::size_t>(id - 1)];
        nlohmann::json entry = {{"op_id", std::to_string(op.id)},
                                {"op", op.remove ? "REMOVE" : "PUT"},
                                {"object_type", op.table.toStdString()},
                                {"object_id", op.uuid.toStdString()},
                                {"checksum", op.checksum}};
        if (!op.remove)
            entry["data"] = op.data;
        batch.push_back(std::move(entry));
        // A batch goes out at 1000 entries or at the last operation, so 2500 operations make lines
        // of 1000, 1000 and 500. Each such line counts towards a stream's line limit.
        if (batch.size() == 1000 || id == last) {
            enqueue(stream,
                    lineSyncServiceStandIn({{"data", {{"bucket", "org"}, {"data", batch}}}}));
            batch = nlohmann::json::array();
        }
    }
    // Moves on although lines may still be queued, so an announcement during a slow send does not
    // queue the same operations again.
    stream.sent = last;
    enqueue(stream, lineSyncServiceStandIn(
                        {{"checkpoint_complete", {{"last_op_id", std::to_string(last)}}}}));
}

void SyncServiceStandIn::enqueue(Stream &stream, const QByteArray &text)
{
    stream.queue.append(text);
    // While a pump waits between delayed lines, the text just joins the queue and the waiting
    // timer sends it in order.
    if (!stream.writing)
        pump(&stream);
}

void SyncServiceStandIn::pump(Stream *stream)
{
    stream->writing = true;
    while (!stream->queue.isEmpty()) {
        if (!stream->socket) {
            stream->queue.clear();
            break;
        }
        // Checked before a write, so a limit of 2 sends two lines and closes when a third is due.
        // Without a limit the count stays at -1 and never gets here.
        if (stream->linesLeft == 0) {
            stream->socket->abort();
            stream->queue.clear();
            break;
        }
        stream->socket->write(stream->queue.takeFirst());
        // Out at once, as a service streams what it has read: the next lines are made while
        // the client takes these, not all of them before it sees the first.
        stream->socket->flush();
        if (stream->linesLeft > 0)
            --stream->linesLeft;
        if (m_lineDelay > 0 && !stream->queue.isEmpty()) {
            QPointer<QTcpSocket> alive = stream->socket;
            // The stream may be freed during the delay, so its pointer is only compared with the
            // entries of m_streams until a match shows that it still exists.
            QTimer::singleShot(m_lineDelay, this, [this, stream, alive] {
                for (auto &s : m_streams) {
                    if (s.get() == stream && alive) {
                        pump(stream);
                        return;
                    }
                }
            });
            // Leaves writing set, which keeps enqueue from starting a second pump beside the
            // timer.
            return;
        }
    }
    stream->writing = false;
}

} // namespace tarsin::test
