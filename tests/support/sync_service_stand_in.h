#pragma once

#include "support/stand_in_http.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tarsin::test {

// A loopback stand-in of the hosted backend's REST tables and of the sync service, sharing
// one in-memory store. Every REST write appends to one oplog bucket; each connected stream
// gets a checkpoint (with the bucket checksum), the data lines since its position and a
// checkpoint_complete, and again after every later write or write checkpoint. Faults can be
// asked for: 500 answers, dropped streams, slow lines, a checkpoint with a wrong checksum,
// refused rows.
class SyncServiceStandIn final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncServiceStandIn)

public:
    explicit SyncServiceStandIn(QObject *parent = nullptr);
    ~SyncServiceStandIn() override;

    QUrl url() const; // both the backend and the sync endpoint

    // The user's shop. A write reaches it only when the token's org_id claim names it: rows of
    // another shop, and any row under a token without that claim, are refused as the
    // backend's row-level rules refuse them.
    void acceptToken(const QString &token, const QString &userId,
                     const QString &orgId = QStringLiteral("org-1"));
    void revokeToken(const QString &token);

    // The store: rows keyed by shop and uuid, as on the backend (columns without uuid). The
    // first overload finds the uuid in any shop.
    std::optional<nlohmann::ordered_json> row(const QString &table, const QString &uuid) const;
    std::optional<nlohmann::ordered_json> row(const QString &table, const QString &uuid,
                                              const QString &orgId) const;
    // Every row of the table, with its uuid.
    std::vector<nlohmann::ordered_json> rows(const QString &table) const;

    // One REST write by the backend's rules (the key, the version check, the refusals), as the
    // request of a user whose token names `tokenOrg`: its HTTP status and error code.
    struct UploadOutcome
    {
        int status = 0;
        QString code;
        QString message;
    };
    UploadOutcome applyWrite(const QString &tokenOrg, const QByteArray &method,
                             const QString &table, const QUrl &url,
                             const nlohmann::ordered_json &body);
    int rowCount(const QString &table) const;
    // Writes as a REST upsert would, without a request.
    void seedRow(const QString &table, const QString &uuid, const nlohmann::ordered_json &row);
    // A row whose data is exactly `data` (which need not be a JSON object), streamed only: the
    // store keeps nothing of it.
    void seedRawRow(const QString &table, const QString &uuid, const std::string &data);
    // Many rows at once, announced to the streams once.
    void seedRows(const QString &table,
                  const std::vector<std::pair<QString, nlohmann::ordered_json>> &rows);
    std::int64_t lastOpId() const { return static_cast<std::int64_t>(m_ops.size()); }

    // Faults.
    void refuseRow(const QString &uuid, int status, const QString &code); // status 0: no more
    void failRestWrites(int count, int status);
    void failStreams(int count, int status);
    void dropStreamsAfterLines(int lines); // each new stream closes after that many lines
    void setLineDelayMillis(int millis) { m_lineDelay = millis; }
    void corruptNextCheckpoint() { m_corruptNext = true; }
    void dropAllStreams();

    int restWrites() const { return m_restWrites; }
    int streamRequests() const { return m_streamRequests; }
    const QList<QByteArray> &restRequestLines() const { return m_restLines; }
    const QList<nlohmann::ordered_json> &restBodies() const { return m_restBodies; }
    int openStreams() const;

private:
    struct Op
    {
        std::int64_t id = 0;
        bool remove = false; // a raw seeded row is a put
        QString table;
        QString uuid;
        std::string data;
        std::uint32_t checksum = 0;
    };
    struct Stream
    {
        QPointer<QTcpSocket> socket;
        QString userId;
        std::int64_t sent = 0;
        int linesLeft = -1;
        QList<QByteArray> queue;
        bool writing = false;
    };
    using Request = StandInRequest;

    void handle(QTcpSocket *socket, const Request &request);
    void handleRest(QTcpSocket *socket, const Request &request, const QString &tokenOrg);
    void appendOp(bool remove, const QString &table, const QString &uuid, const QString &orgId);
    static QString storeKey(const QString &orgId, const QString &uuid);
    void announce();
    void sendUpdates(Stream &stream);
    void enqueue(Stream &stream, const QByteArray &line);
    void pump(Stream *stream);

    QTcpServer m_server;
    QHash<QString, QString> m_tokens; // token to user id
    QHash<QString, QString> m_orgs;   // user id to the shop its token names
    std::map<QString, std::map<QString, nlohmann::ordered_json>> m_store;
    std::vector<Op> m_ops;
    std::uint32_t m_checksum = 0;
    QHash<QString, std::int64_t> m_writeCheckpoints; // user id to the last one issued
    std::vector<std::unique_ptr<Stream>> m_streams;
    QHash<QString, QPair<int, QString>> m_refusals;
    int m_failRest = 0;
    int m_failRestStatus = 500;
    int m_failStreams = 0;
    int m_failStreamStatus = 500;
    int m_dropAfter = -1;
    int m_lineDelay = 0;
    bool m_corruptNext = false;
    int m_restWrites = 0;
    int m_streamRequests = 0;
    QList<QByteArray> m_restLines;
    QList<nlohmann::ordered_json> m_restBodies;
};

} // namespace tarsin::test
