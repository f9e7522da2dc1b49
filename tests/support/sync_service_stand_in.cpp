#include "support/sync_service_stand_in.h"

#include "support/stand_in_http.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTimer>
#include <QUrlQuery>

namespace tarsin::test {

namespace {

const QSet<QString> &restTables()
{
    static const QSet<QString> tables = {
        QStringLiteral("company_profile"), QStringLiteral("parties"),
        QStringLiteral("items"),           QStringLiteral("invoices"),
        QStringLiteral("invoice_lines"),   QStringLiteral("business_payments"),
        QStringLiteral("stock_movements"), QStringLiteral("expense_categories"),
        QStringLiteral("expenses"),        QStringLiteral("documents"),
        QStringLiteral("document_lines"),  QStringLiteral("document_charges"),
        QStringLiteral("document_links"),  QStringLiteral("invoice_charges"),
        QStringLiteral("fy_closures")};
    return tables;
}

std::uint32_t opChecksum(std::int64_t id, const QString &table, const QString &uuid,
                         const std::string &data)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(id));
    hash.addData(table.toUtf8());
    hash.addData(uuid.toUtf8());
    hash.addData(QByteArray::fromStdString(data));
    const QByteArray digest = hash.result();
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(digest[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(digest[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(digest[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(digest[3]));
}

QByteArray line(const nlohmann::json &value)
{
    return QByteArray::fromStdString(value.dump()) + '\n';
}

} // namespace

SyncServiceStandIn::SyncServiceStandIn(QObject *parent)
    : QObject(parent)
{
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

void SyncServiceStandIn::acceptToken(const QString &token, const QString &userId)
{
    m_tokens.insert(token, userId);
}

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
    auto r = t->second.find(uuid);
    if (r == t->second.end())
        return std::nullopt;
    return r->second;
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

void SyncServiceStandIn::seedRows(
    const QString &table, const std::vector<std::pair<QString, nlohmann::ordered_json>> &rows)
{
    for (const auto &[uuid, row] : rows) {
        auto &stored = m_store[table][uuid];
        if (!stored.is_object())
            stored = nlohmann::ordered_json::object();
        for (const auto &[key, value] : row.items())
            stored[key] = value;
        appendOp(false, table, uuid);
    }
    announce();
}

void SyncServiceStandIn::refuseRow(const QString &uuid, int status, const QString &code)
{
    m_refusals.insert(uuid, {status, code});
}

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
    m_dropAfter = lines;
}

void SyncServiceStandIn::dropAllStreams()
{
    for (auto &stream : m_streams) {
        if (stream->socket)
            stream->socket->abort();
    }
    m_streams.clear();
}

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
    const qsizetype space = auth.indexOf(' ');
    const QString token = QString::fromUtf8(space > 0 ? auth.mid(space + 1) : QByteArray());
    const QString path = request.url.path();
    if (!m_tokens.contains(token)) {
        answerJson(socket, 401, R"({"code":"PGRST301","message":"JWT expired"})");
        return;
    }
    const QString userId = m_tokens.value(token);
    if (path.startsWith(QLatin1String("/rest/v1/"))) {
        handleRest(socket, request, userId);
        return;
    }
    if (path == QLatin1String("/write-checkpoint2.json")) {
        const std::int64_t id = m_writeCheckpoints.value(userId, 0) + 1;
        m_writeCheckpoints.insert(userId, id);
        nlohmann::json body = {{"data", {{"write_checkpoint", std::to_string(id)}}}};
        answerJson(socket, 200, QByteArray::fromStdString(body.dump()));
        QTimer::singleShot(0, this, [this] { announce(); });
        return;
    }
    if (path == QLatin1String("/sync/stream")) {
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
        const auto body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
        if (body.is_object() && body.contains("buckets")) {
            for (const auto &bucket : body["buckets"]) {
                if (bucket.value("name", std::string()) == "org")
                    stream->sent = std::stoll(bucket.value("after", std::string("0")));
            }
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\n"
                      "Connection: close\r\n\r\n");
        Stream &ref = *stream;
        m_streams.push_back(std::move(stream));
        sendUpdates(ref);
        return;
    }
    answerJson(socket, 404, R"({"error":"not found"})");
}

void SyncServiceStandIn::handleRest(QTcpSocket *socket, const Request &request,
                                    const QString &userId)
{
    Q_UNUSED(userId);
    ++m_restWrites;
    m_restLines.append(request.method + ' ' + request.url.toEncoded());
    const auto body = nlohmann::ordered_json::parse(request.body.toStdString(), nullptr, false);
    m_restBodies.append(body.is_discarded() ? nlohmann::ordered_json() : body);
    const QString table = request.url.path().mid(9);
    if (!restTables().contains(table)) {
        answerJson(socket, 404, R"({"code":"42P01","message":"relation does not exist"})");
        return;
    }
    if (m_failRest > 0) {
        --m_failRest;
        answerJson(socket, m_failRestStatus, R"({"message":"server trouble"})");
        return;
    }
    const QUrlQuery query(request.url);
    QString uuid;
    if (request.method == "POST") {
        const auto object =
            nlohmann::ordered_json::parse(request.body.toStdString(), nullptr, false);
        if (!object.is_object() || !object.contains("uuid") || !object["uuid"].is_string()) {
            answerJson(socket, 400, R"({"code":"22P02","message":"bad body"})");
            return;
        }
        uuid = QString::fromStdString(object["uuid"].get<std::string>());
        if (auto refusal = m_refusals.find(uuid); refusal != m_refusals.end()) {
            nlohmann::json err = {{"code", refusal->second.toStdString()}, {"message", "refused"}};
            answerJson(socket, refusal->first, QByteArray::fromStdString(err.dump()));
            return;
        }
        auto &stored = m_store[table][uuid];
        if (!stored.is_object())
            stored = nlohmann::ordered_json::object();
        for (const auto &[key, value] : object.items()) {
            if (key != "uuid")
                stored[key] = value;
        }
        appendOp(false, table, uuid);
    } else {
        const QString filter = query.queryItemValue(QStringLiteral("uuid"), QUrl::FullyDecoded);
        if (!filter.startsWith(QLatin1String("eq."))) {
            answerJson(socket, 400, R"({"code":"PGRST100","message":"bad filter"})");
            return;
        }
        uuid = filter.mid(3);
        if (auto refusal = m_refusals.find(uuid); refusal != m_refusals.end()) {
            nlohmann::json err = {{"code", refusal->second.toStdString()}, {"message", "refused"}};
            answerJson(socket, refusal->first, QByteArray::fromStdString(err.dump()));
            return;
        }
        auto &rows = m_store[table];
        auto it = rows.find(uuid);
        if (request.method == "PATCH" && it != rows.end()) {
            const auto object =
                nlohmann::ordered_json::parse(request.body.toStdString(), nullptr, false);
            if (object.is_object()) {
                for (const auto &[key, value] : object.items())
                    it->second[key] = value;
            }
            appendOp(false, table, uuid);
        } else if (request.method == "DELETE" && it != rows.end()) {
            rows.erase(it);
            appendOp(true, table, uuid);
        }
    }
    answerJson(socket, request.method == "POST" ? 201 : 204, QByteArray());
    QTimer::singleShot(0, this, [this] { announce(); });
}

void SyncServiceStandIn::appendOp(bool remove, const QString &table, const QString &uuid)
{
    Op op;
    op.id = static_cast<std::int64_t>(m_ops.size()) + 1;
    op.remove = remove;
    op.table = table;
    op.uuid = uuid;
    if (!remove)
        op.data = m_store[table][uuid].dump();
    op.checksum = opChecksum(op.id, table, uuid, op.data);
    m_checksum += op.checksum;
    m_ops.push_back(std::move(op));
}

void SyncServiceStandIn::announce()
{
    for (auto &stream : m_streams) {
        if (stream->socket)
            sendUpdates(*stream);
    }
}

void SyncServiceStandIn::sendUpdates(Stream &stream)
{
    const std::int64_t last = lastOpId();
    std::uint32_t checksum = m_checksum;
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
    enqueue(stream, line({{"checkpoint", checkpoint}}));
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
        if (batch.size() == 1000 || id == last) {
            enqueue(stream, line({{"data", {{"bucket", "org"}, {"data", batch}}}}));
            batch = nlohmann::json::array();
        }
    }
    stream.sent = last;
    enqueue(stream, line({{"checkpoint_complete", {{"last_op_id", std::to_string(last)}}}}));
}

void SyncServiceStandIn::enqueue(Stream &stream, const QByteArray &text)
{
    stream.queue.append(text);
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
        if (stream->linesLeft == 0) {
            stream->socket->abort();
            stream->queue.clear();
            break;
        }
        stream->socket->write(stream->queue.takeFirst());
        if (stream->linesLeft > 0)
            --stream->linesLeft;
        if (m_lineDelay > 0 && !stream->queue.isEmpty()) {
            QPointer<QTcpSocket> alive = stream->socket;
            QTimer::singleShot(m_lineDelay, this, [this, stream, alive] {
                for (auto &s : m_streams) {
                    if (s.get() == stream && alive) {
                        pump(stream);
                        return;
                    }
                }
            });
            return;
        }
    }
    stream->writing = false;
}

} // namespace tarsin::test
