/*
 * Serves one canned HTTP response over a local TCP socket. Each connection gathers bytes until the
 * headers are complete, records them, then answers after the set delay and closes.
 */
#include "support/loopback_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTimer>

namespace tarsin::test {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 304:
        return "Not Modified";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        // A status not listed still gets a phrase: 503 is sent as "503 Status".
        return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // One buffer per connection, since a request may arrive in several pieces.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n"))
                    return;
                ++m_requests;
                m_lastRequest = buffer->left(buffer->indexOf("\r\n\r\n"));
                buffer->clear();
                // The client may hang up during the delay, which deletes the socket; the guarded
                // pointer is then null and no answer is tried.
                QPointer<QTcpSocket> alive(socket);
                // The delay is read now but the rest of the response when the timer fires, so a
                // setResponse() in between changes the answer.
                QTimer::singleShot(m_response.delayMillis, this, [this, alive] {
                    if (alive)
                        answer(alive);
                });
            });
        }
    });
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server.serverPort());
    url.setPath(path);
    return url;
}

void LoopbackHttpServer::answer(QTcpSocket *socket)
{
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(m_response.status) + ' ' +
                       reasonPhrase(m_response.status) + "\r\n";
    bool hasType = false;
    for (const auto &[name, value] : m_response.headers) {
        hasType = hasType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        reply += name + ": " + value + "\r\n";
    }
    if (!hasType)
        reply += "Content-Type: application/json\r\n";
    // A 304 carries no body, whatever was given.
    const QByteArray body = m_response.status == 304 ? QByteArray() : m_response.body;
    // Counted from the body chosen above, so a 304 announces 0.
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += body;
    socket->write(reply);
    // Closes only once the pending bytes are written.
    socket->disconnectFromHost();
}

} // namespace tarsin::test
