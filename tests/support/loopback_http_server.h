#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace tarsin::test {

// A small HTTP server on 127.0.0.1 for the clients of hosted services: every request gets the
// same canned answer (status, headers, body), optionally after a delay. It runs on the
// test's event loop.
class LoopbackHttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackHttpServer)

public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMillis = 0;
    };

    explicit LoopbackHttpServer(QObject *parent = nullptr);

    void setResponse(Response response) { m_response = std::move(response); }
    // The address of `path` on this server, e.g. url("/version.json").
    QUrl url(const QString &path) const;

    int requestCount() const { return m_requests; }
    // The request line and headers of the latest request.
    const QByteArray &lastRequest() const { return m_lastRequest; }

private:
    void answer(QTcpSocket *socket);

    QTcpServer m_server;
    Response m_response;
    int m_requests = 0;
    QByteArray m_lastRequest;
};

} // namespace tarsin::test
